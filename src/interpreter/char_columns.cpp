#include "interpreter/char_columns.h"

#include "include/qv_types.h"
#include "base/alloc.h"
#include "base/bitsets.h"

#include <cstdint>
#include <limits>

namespace qv {

namespace {

// A division is one byte: the partition command gives at most MAX_NUM_DIVS
// divisions, and marks one beyond them before it refuses the extra one.
static_assert(MAX_NUM_DIVS + 1 <= std::numeric_limits<std::uint8_t>::max());

// A zero-filled column over length characters; empty until made.
template <typename T>
struct Column {
    ScratchBlock<T> cells;
    int length = 0;

    // The old cells go first, so that they are not held twice.
    bool Make(std::size_t count, int numChar) {
        Drop();
        cells = ScratchBlock<T>(count);
        if (!cells) return false;
        length = numChar;
        return true;
    }
    void Drop() {
        cells = ScratchBlock<T>();
        length = 0;
    }
    bool Holds(int j) const { return cells && j >= 0 && j < length; }
};

Column<int> charSetColumns[MAX_NUM_CHARSETS];
Column<std::uint8_t> partitionColumns[MAX_NUM_PARTITIONS];

bool IsCharSetIndex(int k) { return k >= 0 && k < MAX_NUM_CHARSETS; }
bool IsPartitionIndex(int p) { return p >= 0 && p < MAX_NUM_PARTITIONS; }

}  // namespace

std::size_t CharSetBytes(int numChar) {
    return static_cast<std::size_t>(BitSetWords(numChar > 0 ? numChar : 0)) * sizeof(int);
}

std::size_t PartitionIdBytes(int numChar) {
    return static_cast<std::size_t>(numChar > 0 ? numChar : 0) * sizeof(std::uint8_t);
}

int CharSet(int j, int k) {
    if (!IsCharSetIndex(k) || !charSetColumns[k].Holds(j)) return 0;
    return Bit(j, charSetColumns[k].cells.get());
}

bool NewCharSet(int k, int numChar) {
    if (!IsCharSetIndex(k)) return false;
    return charSetColumns[k].Make(CharSetBytes(numChar) / sizeof(int), numChar);
}

void AddToCharSet(int j, int k) {
    if (IsCharSetIndex(k) && charSetColumns[k].Holds(j)) SetBit(j, charSetColumns[k].cells.get());
}

int PartitionId(int j, int p) {
    if (!IsPartitionIndex(p) || !partitionColumns[p].Holds(j)) return 0;
    return partitionColumns[p].cells.get()[j];
}

bool NewPartitionIds(int p, int numChar) {
    if (!IsPartitionIndex(p)) return false;
    return partitionColumns[p].Make(PartitionIdBytes(numChar), numChar);
}

void SetPartitionId(int j, int p, int division) {
    if (IsPartitionIndex(p) && partitionColumns[p].Holds(j))
        partitionColumns[p].cells.get()[j] = static_cast<std::uint8_t>(division);
}

void FreePartitionIds(int p) {
    if (IsPartitionIndex(p)) partitionColumns[p].Drop();
}

void FreeCharColumns() {
    for (Column<int>& c : charSetColumns) c.Drop();
    for (Column<std::uint8_t>& c : partitionColumns) c.Drop();
}

}  // namespace qv

// The scratch vectors and matrices of the numerical routines.
#include "numerics/scratch.h"

#include "support/opaque.h"

#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>

namespace qv {
namespace {

// Fills the cells, so that a later vector over the same stack or heap
// memory shows whether it clears its cells.
template <class V>
void Scribble(V& v, int n) {
    for (int k = 0; k < n; k++) v[static_cast<std::size_t>(k)] = 7.5;
}

bool Inside(const void* p, const void* object, std::size_t size) {
    const auto a = reinterpret_cast<std::uintptr_t>(p), o = reinterpret_cast<std::uintptr_t>(object);
    return a >= o && a < o + size;
}

TEST(ScratchVector, SmallOnTheStackLargeOnTheHeapBothZeroFilled) {
    struct Case {
        int n;
        bool inlineCells;
    };
    const Case cases[] = {{0, true}, {1, true}, {8, true}, {9, false}, {500, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        for (int round = 0; round < 2; round++) {
            ScratchVector<QvlFlt, 8> v(c.n, "Error: no scratch.\n");
            EXPECT_EQ(Inside(v.data(), &v, sizeof v), c.inlineCells);
            for (int k = 0; k < (c.n > 0 ? c.n : 1); k++) ASSERT_EQ(v[static_cast<std::size_t>(k)], 0.0) << k;
            Scribble(v, c.n);
        }
    }
}

TEST(ScratchMatrix, RowsPointIntoZeroFilledCells) {
    for (int n : {3, 20}) {
        ScratchMatrix<QvlFlt, 4> m(n, "Error: no scratch.\n");
        QvlFlt** rows = m.rows();
        for (int i = 0; i < n; i++) {
            if (i > 0) {
                EXPECT_EQ(rows[i] - rows[i - 1], n);
            }
            for (int j = 0; j < n; j++) EXPECT_EQ(rows[i][j], 0.0);
        }
    }
}

struct Huge {
    char bytes[1 << 20];
};

// INT_MAX cells of a megabyte each: more than any address space.
void AskForMoreThanAnyAddressSpace() {
    ScratchVector<Huge, 1> v(INT32_MAX, "Error: no scratch.\n");
    qvtest::Opaque(v.data());
}

TEST(ScratchVectorDeathTest, ExhaustedMemoryEndsTheProgram) {
    EXPECT_EXIT(AskForMoreThanAnyAddressSpace(), testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace qv

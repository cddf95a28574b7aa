// The size of the character records: the bytes a character costs from the
// dimensions command on, the columns of the set memberships and partition
// divisions, and the failures when memory runs out (under an address-space
// limit): the failing block is named, what was taken is given back, and the
// program goes on.
#include "include/mem_allocs.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/namelist.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"

#include "support/capture.h"
#include "support/command_line.h"
#include "support/program_reset.h"

#include <cstddef>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define QV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_TEST_ASAN 1
#endif
#endif

#if defined(QV_TEST_ASAN)
// The allocator interface of the sanitizer runtime (not every compiler ships
// its header).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

using namespace qv;

static_assert(sizeof(CharInfo) <= 16, "a character record holds no room for sets or partitions");

// Bytes the heap has handed out and not taken back; false when the heap
// cannot tell.
bool HeapBytesInUse(std::size_t* bytes) {
#if defined(QV_TEST_ASAN)
    *bytes = __sanitizer_get_current_allocated_bytes();
    return true;
#elif defined(__GLIBC__)
    const struct mallinfo2 m = mallinfo2();
    *bytes = m.uordblks + m.hblkhd;
    return true;
#else
    (void)bytes;
    return false;
#endif
}

// Bytes of address space the process holds.
std::size_t AddressSpaceInUse() {
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    return static_cast<std::size_t>(pages) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Bounds the address space of the test process to what it holds now plus
// room, until the object goes. The address sanitizer reserves terabytes of
// address space, so under it there is no such bound.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(std::size_t room) {
        ::getrlimit(RLIMIT_AS, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = static_cast<rlim_t>(AddressSpaceInUse() + room);
        set_ = ::setrlimit(RLIMIT_AS, &limit) == 0;
    }
    ~AddressSpaceLimit() {
        if (set_) ::setrlimit(RLIMIT_AS, &saved_);
    }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;
    bool isSet() const { return set_; }

private:
    rlimit saved_{};
    bool set_ = false;
};

constexpr std::size_t kMegabyte = std::size_t{1} << 20;

class CharRecords : public ::testing::Test {
protected:
    void SetUp() override { echoQV = 0; }
    void TearDown() override { qvtest::ResetProgram(); }

    // AllocMatrix for ntax and nchar, with what it printed.
    static int Allocate(int ntax, int nchar, std::string* out) {
        numTaxa = ntax;
        numChar = nchar;
        echoQV = 1;
        qvtest::StdoutCapture capture;
        const int rc = AllocMatrix();
        *out = capture.Text();
        echoQV = 0;
        return rc;
    }

    // One line as typed at the prompt.
    static int Run(const std::string& line, std::string* out) {
        const qvtest::LineRun r = qvtest::RunCommandLine(line, true);
        *out = r.out;
        return r.status;
    }

    // A matrix of nchar DNA characters for two taxa, as after a data block.
    static void LoadDna(int nchar) {
        std::string out;
        ASSERT_EQ(Allocate(2, nchar, &out), NO_ERROR) << out;
        for (int j = 0; j < nchar; j++) {
            charInfo[j].charType = DNA;
            SetPartitionId(j, 0, 1);
        }
        int count = 0;
        for (const char* name : {"t1", "t2"}) ASSERT_EQ(AddToString(name, taxaNames, &count), NO_ERROR);
        count = 0;
        ASSERT_EQ(AddToString("Default", partitionNames, &count), NO_ERROR);
        numDefinedPartitions = 1;
        dataType = DNA;
        numCurrentDivisions = 1;
        defMatrix = 1;
    }

    static void ExpectNoDataHeld() {
        for (int slot :
             {ALLOC_MATRIX, ALLOC_CHARINFO, ALLOC_TAXAINFO, ALLOC_PARTITIONNAMES, ALLOC_CHARSETNAMES, ALLOC_TMPSET,
              ALLOC_TAXANAMES, ALLOC_TAXASETNAMES, ALLOC_CONSTRAINTNAMES, ALLOC_TRANSFROM, ALLOC_TRANSTO})
            EXPECT_EQ(memAllocs[slot], 0) << slot;
        EXPECT_EQ(matrix, nullptr);
        EXPECT_EQ(charInfo, nullptr);
        EXPECT_EQ(tempSet, nullptr);
    }
};

// From the dimensions command on, a character of four taxa costs its four
// cells of the matrix, its record, its division in the partition "Default"
// and its entry of the scratch set; each set or partition defined later
// adds a bit or a byte.
TEST_F(CharRecords, ACharacterOfFourTaxaCostsFewBytes) {
    constexpr int kChars = 1000000;
    std::size_t before = 0;
    if (!HeapBytesInUse(&before)) GTEST_SKIP() << "the heap does not report its use here";
    std::string out;
    ASSERT_EQ(Allocate(4, kChars, &out), NO_ERROR) << out;
    std::size_t allocated = 0;
    ASSERT_TRUE(HeapBytesInUse(&allocated));
    const double perChar = static_cast<double>(allocated - before) / kChars;
    RecordProperty("bytesPerCharacter", std::to_string(perChar));
    // The matrix cells alone take 16 bytes: the measure sees the blocks.
    EXPECT_GE(perChar, 4.0 * sizeof(int) + sizeof(CharInfo));
    EXPECT_LT(perChar, 64.0);

    ASSERT_TRUE(NewCharSet(0, kChars));
    ASSERT_TRUE(NewPartitionIds(1, kChars));
    std::size_t withColumns = 0;
    ASSERT_TRUE(HeapBytesInUse(&withColumns));
    EXPECT_LT(static_cast<double>(withColumns - allocated) / kChars, 1.0 + 1.0 / 8 + 0.01);
}

TEST_F(CharRecords, ColumnsReadZeroUntilMadeAndHoldWhatIsSet) {
    LoadDna(40);
    struct Probe {
        int j;
        int index;
    };
    // Outside the characters, outside the sets and partitions, and a column
    // not made: nothing is held, nothing is written.
    for (const Probe& p : {Probe{-1, 0}, Probe{40, 0}, Probe{0, -1}, Probe{0, MAX_NUM_CHARSETS}, Probe{5, 3}}) {
        SCOPED_TRACE(testing::Message() << p.j << " " << p.index);
        AddToCharSet(p.j, p.index);
        EXPECT_EQ(CharSet(p.j, p.index), 0);
    }
    for (const Probe& p : {Probe{-1, 0}, Probe{40, 0}, Probe{0, -1}, Probe{0, MAX_NUM_PARTITIONS}, Probe{5, 3}}) {
        SCOPED_TRACE(testing::Message() << p.j << " " << p.index);
        SetPartitionId(p.j, p.index, 7);
        if (p.index != 0) {
            EXPECT_EQ(PartitionId(p.j, p.index), 0);
        }
    }
    EXPECT_EQ(PartitionId(39, 0), 1);

    // Every division a partition can give fits its byte.
    ASSERT_TRUE(NewPartitionIds(MAX_NUM_PARTITIONS - 1, numChar));
    for (int d : {0, 1, 2, MAX_NUM_DIVS, MAX_NUM_DIVS + 1}) {
        SetPartitionId(d % numChar, MAX_NUM_PARTITIONS - 1, d);
        EXPECT_EQ(PartitionId(d % numChar, MAX_NUM_PARTITIONS - 1), d);
    }
    // Bits on both sides of a word boundary, and the last character.
    ASSERT_TRUE(NewCharSet(MAX_NUM_CHARSETS - 1, numChar));
    for (int j : {0, 31, 32, 39}) AddToCharSet(j, MAX_NUM_CHARSETS - 1);
    std::vector<int> members;
    for (int j = 0; j < numChar; j++)
        if (CharSet(j, MAX_NUM_CHARSETS - 1) == 1) members.push_back(j);
    EXPECT_EQ(members, (std::vector<int>{0, 31, 32, 39}));
}

// A set made again, and every set after the data are released, starts
// empty: no member of an earlier set survives in it.
TEST_F(CharRecords, NewSetsStartEmpty) {
    LoadDna(40);
    ASSERT_TRUE(NewCharSet(0, numChar));
    AddToCharSet(3, 0);
    ASSERT_TRUE(NewPartitionIds(1, numChar));
    SetPartitionId(3, 1, 2);
    ASSERT_TRUE(NewCharSet(0, numChar));
    EXPECT_EQ(CharSet(3, 0), 0);

    ASSERT_TRUE(NewCharSet(1, numChar));
    AddToCharSet(39, 1);
    FreeMatrix();
    LoadDna(80);
    for (int j : {3, 39, 79}) {
        EXPECT_EQ(CharSet(j, 0), 0) << j;
        EXPECT_EQ(CharSet(j, 1), 0) << j;
        EXPECT_EQ(PartitionId(j, 1), 0) << j;
    }
    std::string out;
    ASSERT_EQ(Run("charset late = 80;", &out), NO_ERROR) << out;
    EXPECT_EQ(CharSet(79, 0), 1);
    EXPECT_EQ(CharSet(39, 0), 0);
}

// Each block of AllocMatrix in turn is the first that does not fit: it is
// named with its size, the whole allocation fails, every block taken before
// it is given back, and a later allocation works.
TEST_F(CharRecords, AnAllocationThatDoesNotFitGivesBackWhatItTook) {
#if defined(QV_TEST_ASAN)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit";
#else
    // One taxon: matrix 191 MiB, records 763 MiB, divisions 48 MiB, scratch
    // set 191 MiB.
    constexpr int kChars = 50000000;
    struct Case {
        const char* block;
        std::size_t room;  // address space left before AllocMatrix
        const char* message;
    };
    const Case cases[] = {
        {"matrix", 100 * kMegabyte, "   Problem allocating matrix (200000000)\n"},
        {"records", 500 * kMegabyte, "   Problem allocating charInfo (800000000)\n"},
        {"default divisions", 980 * kMegabyte, "   Problem allocating charInfo (50000000)\n"},
        {"scratch set", 1100 * kMegabyte, "   Problem allocating tempSet (200000000)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        std::size_t before = 0;
        const bool heapKnown = HeapBytesInUse(&before);
        std::string out;
        {
            AddressSpaceLimit limit(c.room);
            ASSERT_TRUE(limit.isSet());
            EXPECT_EQ(Allocate(1, kChars, &out), ERROR);
        }
        EXPECT_NE(out.find(std::string(c.message) + "   Problem allocating matrix\n"), std::string::npos) << out;
        ExpectNoDataHeld();
        std::size_t after = 0;
        if (heapKnown && HeapBytesInUse(&after)) {
            EXPECT_LT(after, before + kMegabyte);
        }
    }
    std::string out;
    ASSERT_EQ(Allocate(4, 1000, &out), NO_ERROR) << out;
#endif
}

// A set or partition whose column does not fit is refused with its size and
// leaves no name behind; with the memory back, the same command works.
TEST_F(CharRecords, ASetOrPartitionThatDoesNotFitIsRefused) {
#if defined(QV_TEST_ASAN)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit";
#else
    constexpr int kChars = 5000000;
    LoadDna(kChars);
    struct Case {
        const char* command;
        const char* message;
        int* count;
    };
    const Case cases[] = {
        {"charset big = 1-10;", "   Problem allocating charSet (625004)\n", &numCharSets},
        {"partition halves = 2: 1-2500000, 2500001-.;", "   Problem allocating partitionId (5000000)\n",
         &numDefinedPartitions},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const int count = *c.count;
        std::string out;
        int rc = NO_ERROR;
        {
            AddressSpaceLimit limit(256 * 1024);
            ASSERT_TRUE(limit.isSet());
            rc = Run(c.command, &out);
        }
        EXPECT_EQ(rc, ERROR) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(*c.count, count);
        ASSERT_EQ(Run(c.command, &out), NO_ERROR) << out;
        EXPECT_EQ(*c.count, count + 1);
    }
    EXPECT_EQ(CharSet(9, 0), 1);
    EXPECT_EQ(CharSet(10, 0), 0);
    EXPECT_EQ(PartitionId(2499999, 1), 1);
    EXPECT_EQ(PartitionId(2500000, 1), 2);
#endif
}

}  // namespace

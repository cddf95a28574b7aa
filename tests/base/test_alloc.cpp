// Zero-filled blocks.
#include "base/alloc.h"

#include "support/opaque.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <utility>

namespace qv {
namespace {

struct Record {
    int id;
    double value;
    Record* next;
};

TEST(ZeroedBlock, IsZeroFilledAndNeverEmpty) {
    // Scribble over freed memory first, so that a block that is not cleared
    // is likely to show it.
    for (int round = 0; round < 3; round++) {
        void* dirty = std::malloc(4096);
        std::memset(dirty, 0xAB, 4096);
        std::free(dirty);

        Record* records = ZeroedBlock<Record>(100);
        ASSERT_NE(records, nullptr);
        for (int k = 0; k < 100; k++) {
            EXPECT_EQ(records[k].id, 0);
            EXPECT_EQ(records[k].value, 0.0);
            EXPECT_EQ(records[k].next, nullptr);
        }
        std::free(records);
    }
    // An empty block is one element, so that it is not taken for a failure.
    int* none = ZeroedBlock<int>(0);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none[0], 0);
    std::free(none);
    unsigned char* bytes = static_cast<unsigned char*>(SafeMalloc(0));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[0], 0);
    std::free(bytes);
}

TEST(ZeroedBlock, ExhaustedMemoryGivesNull) {
    // More elements than any address space holds (read at run time, so that
    // the compiler does not judge the call itself).
    volatile std::size_t huge = SIZE_MAX / 4;
    EXPECT_EQ(ZeroedBlock<double>(huge), nullptr);
    EXPECT_EQ(SafeMalloc(huge * 4), nullptr);
    ScratchBlock<double> block(huge);
    EXPECT_EQ(qvtest::Opaque(block.get()), nullptr);
    EXPECT_FALSE(block);
}

TEST(ScratchBlock, OwnsItsBlockAndHandsItOnWhenMoved) {
    ScratchBlock<int> empty;
    EXPECT_FALSE(empty);
    EXPECT_EQ(empty.get(), nullptr);

    ScratchBlock<int> a(8);
    ASSERT_TRUE(a);
    for (int k = 0; k < 8; k++) EXPECT_EQ(a.get()[k], 0);
    int* cells = a.get();
    cells[3] = 42;

    ScratchBlock<int> b(std::move(a));
    EXPECT_EQ(b.get(), cells);
    EXPECT_EQ(a.get(), nullptr);  // NOLINT(bugprone-use-after-move): the source is left empty

    ScratchBlock<int> c(2);
    c = std::move(b);  // c's own block is freed, b's taken over
    EXPECT_EQ(c.get(), cells);
    EXPECT_EQ(c.get()[3], 42);
    EXPECT_EQ(b.get(), nullptr);  // NOLINT(bugprone-use-after-move)
}

}  // namespace
}  // namespace qv

// The link table reset and the count of divisions chosen by Applyto.
#include "interpreter/data.h"
#include "model/model.h"

#include "support/program_reset.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(InitializeLinks, LinksEveryKindAcrossAllDivisions) {
    for (int k = 0; k < NUM_LINKED; k++) {
        for (int d = 0; d < MAX_NUM_DIVS; d++) linkTable[k][d] = k * 1000 + d + 1;
    }
    linkNum = 42;
    EXPECT_EQ(InitializeLinks(), NO_ERROR);
    EXPECT_EQ(linkNum, 0);
    for (int k = 0; k < NUM_LINKED; k++) {
        for (int d = 0; d < MAX_NUM_DIVS; d++) {
            ASSERT_EQ(linkTable[k][d], 0) << "kind " << k << " division " << d;
        }
    }
    // a second reset on a clean table is just as good
    EXPECT_EQ(InitializeLinks(), NO_ERROR);
    EXPECT_EQ(linkTable[PARAM_GROWTH][MAX_NUM_DIVS - 1], 0);
}

TEST(NumActiveParts, CountsMarksAmongTheCurrentDivisions) {
    qvtest::ScopedValue divisions(numCurrentDivisions);
    for (int& a : activeParts) a = 0;

    numCurrentDivisions = 5;
    EXPECT_EQ(NumActiveParts(), 0);  // no Applyto in the command

    activeParts[0] = 1;
    activeParts[2] = 1;
    activeParts[4] = 1;
    activeParts[5] = 1;  // behind the last division: not counted
    activeParts[MAX_NUM_DIVS - 1] = 1;
    EXPECT_EQ(NumActiveParts(), 3);

    numCurrentDivisions = 3;
    EXPECT_EQ(NumActiveParts(), 2);

    numCurrentDivisions = 0;
    EXPECT_EQ(NumActiveParts(), 0);

    numCurrentDivisions = MAX_NUM_DIVS;
    EXPECT_EQ(NumActiveParts(), 5);

    for (int& a : activeParts) a = 0;
}

}  // namespace
}  // namespace qv

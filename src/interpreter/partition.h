// Partitions of the characters into divisions, and how a partition gives
// the model records of its divisions their data types.
#pragma once

#include "interpreter/state.h"

namespace qv {

// For partition index p (from 0): gives model record d - 1 of every
// division d the data type of the division's characters (the last
// character of a division decides), its number of states and, for
// standard and restriction divisions, their default coding. Returns the
// number of divisions (the largest division number); the caller stores it
// in numCurrentDivisions.
int SetPartitionInfo(int p);

// The number of distinct division numbers (among 1 to MAX_NUM_DIVS) that
// the characters have in partition k (from 1).
int GetNumPartDivisions(int k);

// NO_ERROR when every character has a division in "Default" from 1 to
// numPartitions; else a message naming the first character that has not,
// and ERROR.
int CheckInitialPartitions();

}  // namespace qv

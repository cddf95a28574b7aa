// The set memberships and divisions of the characters: the charSet and
// partitionId fields of the character records, kept as one column per
// defined character set (a bit per character) and per defined partition (a
// byte per character). A column is made when its set or partition is
// defined, so a character costs nothing for the sets and partitions that do
// not exist. A column that was never made reads 0 for every character.
#pragma once

#include <cstddef>

namespace qv {

// Element k of charSet of character j: 1 when the character belongs to
// character set k + 1, else 0.
int CharSet(int j, int k);
// Makes character set k + 1 empty over numChar characters, dropping what it
// held; false (with nothing held) when memory is exhausted.
bool NewCharSet(int k, int numChar);
// Puts character j into character set k + 1.
void AddToCharSet(int j, int k);

// Element p of partitionId of character j: the division (from 1) of the
// character in defined partition p + 1 (p = 0 is the partition "Default"),
// or 0.
int PartitionId(int j, int p);
// Makes the column of partition p + 1 over numChar characters, every
// division 0; false (with nothing held) when memory is exhausted.
bool NewPartitionIds(int p, int numChar);
// Sets the division of character j in partition p + 1 (from 0 to
// MAX_NUM_DIVS + 1); nothing happens when the column was not made.
void SetPartitionId(int j, int p, int division);
// Drops the column of partition p + 1: every character reads 0 again.
void FreePartitionIds(int p);

// Bytes of one column over numChar characters.
std::size_t CharSetBytes(int numChar);
std::size_t PartitionIdBytes(int numChar);

// Drops every column.
void FreeCharColumns();

}  // namespace qv

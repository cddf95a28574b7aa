// State codes of the data matrix: the conversion of state symbols into
// codes for every data type, the tests on codes, and the letters that print
// codes and state indices.
//
// A discrete cell is a bit set of the possible states (bit k: state k), or
// MISSING or GAP. A continuous cell holds the value times 1000, truncated
// toward zero.
#pragma once

#include "include/qv_types.h"

namespace qv {

// Multiplier between a continuous value and its stored integer.
inline constexpr QvlFlt CONTINUOUS_SCALE = 1000.0;

// The code of symbol ch for data type type. NO_ERROR with *code set, or
// ERROR after a message (*code = -1 for an unrecognised symbol; nothing
// stored for a type without symbols). CONTINUOUS prints that it cannot
// check continuous characters and returns NO_ERROR without storing.
int CharacterCode(char ch, int* code, int type);

// Per-type conversions of one symbol; -1 for an unrecognised symbol, no
// message. The gap and missing symbols of the matrix are honoured.
int NucID(char c);
int ProtID(char c);
int QVResID(char c);
int StandID(char c);

// Index of the highest state of code plus one; 0 for CONTINUOUS or code 0.
int CharacterNumber(int code, int type);
// Number of set bits of x.
int NBits(int x);
// 1 when code counts as missing data for the type (see the table in the
// source), else 0.
int IsMissing(int code, int type);
// 1 when a discrete code holds more than one state, else 0.
int IsAmbig(int code, int type);

// Letters of codes, for printing.
char WhichNuc(int code);
char WhichAA(int code);
char WhichStand(int code);
char WhichRes(int code);
QvlFlt WhichCont(int x);

// Letters of state indices (from 0); '?' outside the type's states.
char StateCode_NUC4(int i);
char StateCode_AA(int i);
char StateCode_Std(int i);

}  // namespace qv

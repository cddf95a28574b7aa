// The command table and the parameter table of the command language.
#pragma once

namespace qv {

using CmdFxn = int (*)();
using ParmFxn = int (*)(char* parmName, char* tkn);

struct CommandEntry {
    int number;        // 0 to 52; 999 in the closing row
    const char* name;  // as listed and matched; nullptr in the closing row
    int special;       // 1: following tokens go to the first parameter row as values
    CmdFxn handler;    // run at the closing ";"; nullptr for "#" and Begin
    short numParms;
    short parmList[41];       // rows of paramTable in search order; -1 first when none
    int expect;               // token-kind bits accepted right after the name
    const char* description;  // one-line description shown by help
    int cmdUse;               // 0 prompt / own block, 1 NEXUS data or trees block
    int shown;                // 1: listed by help and manual
};

struct ParamEntry {
    const char* name;       // "Xxxxxxxxxx" in a wildcard row
    const char* valueList;  // each value followed by "|"; "" when free
    ParmFxn handler;
};

inline constexpr int NUMCOMMANDS = 53;  // rows before the closing row
inline constexpr int NUMPARAMS = 173;   // filled rows of paramTable
inline constexpr int PARAM_TABLE_SIZE = 200;
inline constexpr const char* WILDCARD_PARAM = "Xxxxxxxxxx";

// The rows of the command table, closing row last (NUMCOMMANDS + 1 rows);
// set by SetUpParms.
extern CommandEntry* commands;
extern ParamEntry paramTable[PARAM_TABLE_SIZE];

// The bit of a token kind: 1 << kind.
int Expecting(int kind);
// Writes the words for a set of token-kind bits (each with a leading blank).
// out must hold at least 200 characters.
void WhatVariableExp(int bits, char* out);

}  // namespace qv

// What the subsystems above the data do when the data change. The program
// connects these at start-up; a hook left empty does nothing, so the data
// commands work alone (as in their unit tests).
#pragma once

namespace qv {

struct DataHooks {
    // After the matrix has been freed: every settings record starts afresh.
    int (*resetProgram)() = nullptr;
    // The divisions of the partition in force have changed: division d (from
    // 1 to numDivs) holds characters of type divisionType[d].
    void (*divisionsSet)(int numDivs, const int* divisionType) = nullptr;
    // A matrix has been read in full.
    void (*matrixRead)() = nullptr;
    // The user tree (held under ALLOC_USERTREE) is to be released with the
    // data; the hook clears the slot.
    void (*freeUserTree)() = nullptr;
    // The outgroup has been set: an unrooted user tree moves its root tip.
    void (*outgroupChanged)() = nullptr;
};

extern DataHooks dataHooks;

}  // namespace qv

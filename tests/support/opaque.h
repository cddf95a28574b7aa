// Hands a pointer to code the optimiser cannot see into. A block that a test
// only checks for null and frees is otherwise a pair that clang may drop
// altogether, taking the allocation as successful; once the pointer has
// escaped, the allocation is made and its result is the one tested.
#pragma once

namespace qvtest {

template <class T>
T* Opaque(T* p) {
    asm volatile("" : : "r"(p) : "memory");
    return p;
}

}  // namespace qvtest

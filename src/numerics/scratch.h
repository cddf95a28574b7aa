// Scratch storage of the numerical routines: vectors and square matrices that
// live on the stack when they are small and on the heap otherwise, so that the
// routines called for every proposal do not allocate, and the fatal exit used
// when memory runs out.
#pragma once

#include "include/qv_types.h"
#include "base/alloc.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace qv {

// Prints spacer, three blanks and text, then ends the program with status 1.
[[noreturn]] void EndProgramAfterMessage(const char* text);

// Grows v to at least size elements; ends the program after text when memory
// is exhausted.
template <class T>
void GrowScratch(std::vector<T>& v, std::size_t size, const char* text) {
    if (v.size() >= size) return;
    try {
        v.resize(size);
    } catch (...) {
        EndProgramAfterMessage(text);
    }
}

// A vector of n cells, zero-filled: on the stack up to InlineSize cells, else
// a zero-filled block from the heap; ends the program after failureText when
// memory is exhausted.
template <class T, std::size_t InlineSize>
class ScratchVector {
public:
    ScratchVector(int n, const char* failureText) {
        const std::size_t size = n > 0 ? static_cast<std::size_t>(n) : 1;
        if (size <= InlineSize) {
            data_ = inline_.data();
            std::fill_n(data_, size, T{});
        } else {
            heap_ = ScratchBlock<T>(size);
            if (!heap_) EndProgramAfterMessage(failureText);
            data_ = heap_.get();
        }
    }
    ScratchVector(const ScratchVector&) = delete;
    ScratchVector& operator=(const ScratchVector&) = delete;
    T* data() { return data_; }
    T& operator[](std::size_t i) { return data_[i]; }

private:
    std::array<T, InlineSize> inline_;
    ScratchBlock<T> heap_;
    T* data_ = nullptr;
};

// An n x n matrix in the row-pointer layout of the square matrices, zero-filled.
template <class T, int InlineDim>
class ScratchMatrix {
public:
    ScratchMatrix(int n, const char* failureText) : cells_(n > 0 ? n * n : 1, failureText), rowPtrs_(n, failureText) {
        for (int i = 0; i < n; i++) rowPtrs_[i] = cells_.data() + static_cast<std::size_t>(i) * n;
    }
    T** rows() { return rowPtrs_.data(); }

private:
    ScratchVector<T, static_cast<std::size_t>(InlineDim) * InlineDim> cells_;
    ScratchVector<T*, static_cast<std::size_t>(InlineDim)> rowPtrs_;
};

// Square matrices up to this dimension need no heap in the matrix routines.
inline constexpr int SCRATCH_INLINE_DIM = 16;
// Vectors up to this length need no heap (the largest rate matrices are 64 x 64).
inline constexpr std::size_t SCRATCH_INLINE_LEN = 64;

}  // namespace qv

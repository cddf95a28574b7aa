// A zero-filled scratch block from SafeMalloc that frees itself when it goes
// out of scope (the temporary storage of the tree builders).
#pragma once

#include "base/print.h"

#include <cstddef>
#include <cstdlib>

namespace qv {

template <typename T>
class ScratchBlock {
public:
    explicit ScratchBlock(std::size_t count) : data_(static_cast<T*>(SafeMalloc(count * sizeof(T)))) {}
    ScratchBlock(const ScratchBlock&) = delete;
    ScratchBlock& operator=(const ScratchBlock&) = delete;
    ~ScratchBlock() { std::free(data_); }
    T* get() const { return data_; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    T* data_;
};

}  // namespace qv

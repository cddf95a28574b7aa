// Zero-filled blocks from the C heap: the one allocation helper behind the
// storage of the data, the run, the likelihoods and the summaries. The
// callers keep what they do on top of it: their messages, the exit of the
// numerical routines and the registration of their slots in memAllocs.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <type_traits>

namespace qv {

// A zero-filled block of count elements of T (at least one, so that an empty
// block is not mistaken for a failed allocation), or nullptr when memory is
// exhausted. Released with std::free.
template <typename T>
T* ZeroedBlock(std::size_t count) {
    static_assert(std::is_trivially_copyable_v<T>, "a zero-filled block holds plain values");
    return static_cast<T*>(std::calloc(count > 0 ? count : 1, sizeof(T)));
}

// A zero-filled block of size bytes (at least one), or nullptr when memory
// is exhausted. Released with std::free.
inline void* SafeMalloc(std::size_t size) { return ZeroedBlock<unsigned char>(size); }

// A zero-filled block of count elements that frees itself when it goes out
// of scope (the temporary storage of the tree builders, the heap side of the
// scratch of the numerical routines). get() is null when memory was
// exhausted, and for a default-constructed block.
template <typename T>
class ScratchBlock {
public:
    ScratchBlock() = default;
    explicit ScratchBlock(std::size_t count) : data_(ZeroedBlock<T>(count)) {}
    ScratchBlock(const ScratchBlock&) = delete;
    ScratchBlock& operator=(const ScratchBlock&) = delete;
    ScratchBlock(ScratchBlock&& other) noexcept : data_(other.data_) { other.data_ = nullptr; }
    ScratchBlock& operator=(ScratchBlock&& other) noexcept {
        if (this != &other) {
            std::free(data_);
            data_ = other.data_;
            other.data_ = nullptr;
        }
        return *this;
    }
    ~ScratchBlock() { std::free(data_); }
    T* get() const { return data_; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    T* data_ = nullptr;
};

}  // namespace qv

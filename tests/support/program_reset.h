// The program as at start-up for the unit tests: one reset that releases
// whatever a test built and puts every setting and global back, and a
// scoped change of one variable for a test that needs a global changed for
// a while.
#pragma once

#include <type_traits>
#include <utility>

namespace qvtest {

// Releases every block a test may have built (the run, the likelihood
// storage, the trees and moves, the summaries, the open files and the data
// block), then starts the program again as the unit-test programs start it:
// afterwards every setting and global is as it was before the first test.
// Every unit test starts from it, and a fixture ends with it.
void ResetProgram();

// Gives a variable a value (or leaves it) and puts the old value back when
// the object goes.
template <typename T>
class ScopedValue {
public:
    explicit ScopedValue(T& var) : var_(var), saved_(var) {}
    ScopedValue(T& var, std::remove_cv_t<T> value) : ScopedValue(var) { var_ = std::move(value); }
    ~ScopedValue() { var_ = std::move(saved_); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& var_;
    T saved_;
};

}  // namespace qvtest

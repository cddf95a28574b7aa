// The reset of a layer's globals to their initial values (see the state.h of
// each layer).
#pragma once

#include <type_traits>

namespace qv {

// Every element of an array (of any rank) value-initialised, as a global
// array without an initialiser starts.
template <typename T>
void ResetToInitial(T& var) {
    if constexpr (std::is_array_v<T>) {
        for (auto& element : var) ResetToInitial(element);
    } else {
        var = T{};
    }
}

}  // namespace qv

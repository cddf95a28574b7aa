// Numerics state: the mutable globals of the layer, declared here (or, where a
// module header defines their type or size, beside it) and defined in
// state.cpp with their initial values; ResetNumericsState() puts them all back.
#pragma once

namespace qv {

// The caches of the gamma draws are declared beside their types
// (numerics/random.h).

// Every global of the layer back at its initial value.
void ResetNumericsState();

}  // namespace qv

// Numerics state: every mutable global of the layer, declared here and defined
// in state.cpp with its initial value; ResetNumericsState() puts them all back.
#pragma once


namespace qv {

// Every global above back at its initial value.
void ResetNumericsState();

}  // namespace qv

// What the likelihood of a restriction-site or standard division refuses at
// run set-up, after the dummy patterns of its coding were added and the
// characters that contradict the coding dropped.
#pragma once

namespace qv {

// NO_ERROR, or ERROR after one line naming division d (from 0) when:
// - every character was dropped by the coding (only dummies are left);
// - a standard division coded Informative has characters of more than two
//   states (the correction holds for binary characters only);
// - a standard character has a type the kernels have no model for (Dollo)
//   or a number of states they cannot hold.
int CheckLikelihoodCoding(int d);

}  // namespace qv

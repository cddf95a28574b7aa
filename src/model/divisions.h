// How the divisions of the data give the model records their data types.
#pragma once

namespace qv {

// Gives model record d - 1 of every division d (from 1 to numDivs) the data
// type divisionType[d], its number of states and, for standard and
// restriction divisions, their default coding.
void SetDivisionModels(int numDivs, const int* divisionType);

// After a matrix is read: the default coding of the standard and
// restriction divisions of the "Default" partition.
void SetDivisionCodings();

}  // namespace qv

// The sections of the sump report: the plots, the marginal likelihoods and
// the parameter tables, each printed to the screen and, when one is open, to
// the report file.
#pragma once

#include "summary/sump_read.h"

namespace qv {

int PrintSumpPlots(const SumpFiles& s);
// Sorts the "lnL" columns in place: it runs after the plots.
int PrintSumpMarginalLikelihoods(const SumpFiles& s);
int PrintSumpTables(const SumpFiles& s);

}  // namespace qv

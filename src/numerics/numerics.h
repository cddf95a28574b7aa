// The numerical library: dense matrices and linear algebra, eigen systems and
// transition probabilities, special functions and distributions, rate
// categories, and random numbers.
#pragma once

#include "numerics/beta_distribution.h"
#include "numerics/complex_numbers.h"
#include "numerics/eigen.h"
#include "numerics/linear_algebra.h"
#include "numerics/matrices.h"
#include "numerics/matrix_exponential.h"
#include "numerics/normal_distributions.h"
#include "numerics/random.h"
#include "numerics/rate_categories.h"
#include "numerics/special_functions.h"

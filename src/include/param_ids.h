// Parameter ids of a run: each id combines the kind of a parameter with the
// form of its prior. The move-type table names the ids each move can change.
#pragma once

namespace qv {

// Transition/transversion ratio.
inline constexpr int TRATIO_BETA = 1;
inline constexpr int TRATIO_FIXED = 2;

// Substitution rates.
inline constexpr int REVMAT_DIRICHLET = 3;
inline constexpr int REVMAT_FIXED = 4;

// Single omega (nonsynonymous/synonymous rate ratio).
inline constexpr int OMEGA_DIRICHLET = 5;
inline constexpr int OMEGA_FIXED = 6;

// State frequencies of standard data (symmetric Dirichlet); the _MS forms are
// used when some division of the parameter has multistate characters.
inline constexpr int SYMPI_UNIFORM = 7;
inline constexpr int SYMPI_UNIFORM_MS = 8;
inline constexpr int SYMPI_EXPONENTIAL = 9;
inline constexpr int SYMPI_EXPONENTIAL_MS = 10;
inline constexpr int SYMPI_FIXED = 11;
inline constexpr int SYMPI_FIXED_MS = 12;
inline constexpr int SYMPI_EQUAL = 13;

// State frequencies of the other data types.
inline constexpr int PI_DIRICHLET = 14;
inline constexpr int PI_FIXED = 15;
inline constexpr int PI_EMPIRICAL = 16;
inline constexpr int PI_EQUAL = 17;
inline constexpr int PI_AAMODEL = 18;

// Gamma shape.
inline constexpr int SHAPE_UNIFORM = 19;
inline constexpr int SHAPE_EXPONENTIAL = 20;
inline constexpr int SHAPE_FIXED = 21;

// Proportion of invariable sites.
inline constexpr int PINVAR_UNIFORM = 22;
inline constexpr int PINVAR_FIXED = 23;

// Correlation of the autocorrelated gamma model.
inline constexpr int CORREL_UNIFORM = 24;
inline constexpr int CORREL_FIXED = 25;

// Covarion switch rates.
inline constexpr int SWITCH_UNIFORM = 26;
inline constexpr int SWITCH_EXPONENTIAL = 27;
inline constexpr int SWITCH_FIXED = 28;

// Rate multipliers of the divisions.
inline constexpr int RATEMULT_DIRICHLET = 29;
inline constexpr int RATEMULT_FIXED = 30;

// Provisional topology ids, given while the run parameters are built and
// replaced by the final ids below once the trees exist.
inline constexpr int TOPOLOGY_PROVISIONAL_NONCLOCK_UNIFORM = 31;
inline constexpr int TOPOLOGY_PROVISIONAL_NONCLOCK_CONSTRAINED = 32;
inline constexpr int TOPOLOGY_PROVISIONAL_CLOCK_UNIFORM = 33;
inline constexpr int TOPOLOGY_PROVISIONAL_CLOCK_CONSTRAINED = 34;
inline constexpr int TOPOLOGY_PROVISIONAL_CALIBRATED_UNIFORM = 35;
inline constexpr int TOPOLOGY_PROVISIONAL_CALIBRATED_CONSTRAINED = 36;

// Final topology ids; each _HETERO form (one more) is used when the topology
// carries two or more branch-length parameters.
inline constexpr int TOPOLOGY_NONCLOCK_UNIFORM = 37;
inline constexpr int TOPOLOGY_NONCLOCK_UNIFORM_HETERO = 38;
inline constexpr int TOPOLOGY_NONCLOCK_CONSTRAINED = 39;
inline constexpr int TOPOLOGY_NONCLOCK_CONSTRAINED_HETERO = 40;
inline constexpr int TOPOLOGY_CLOCK_UNIFORM = 41;
inline constexpr int TOPOLOGY_CLOCK_UNIFORM_HETERO = 42;
inline constexpr int TOPOLOGY_CLOCK_CONSTRAINED = 43;
inline constexpr int TOPOLOGY_CLOCK_CONSTRAINED_HETERO = 44;
inline constexpr int TOPOLOGY_CALIBRATED_UNIFORM = 45;
inline constexpr int TOPOLOGY_CALIBRATED_UNIFORM_HETERO = 46;
inline constexpr int TOPOLOGY_CALIBRATED_CONSTRAINED = 47;
inline constexpr int TOPOLOGY_CALIBRATED_CONSTRAINED_HETERO = 48;

// Topologies of divisions under the parsimony model.
inline constexpr int TOPOLOGY_PARSIMONY_UNIFORM = 49;
inline constexpr int TOPOLOGY_PARSIMONY_CONSTRAINED = 50;

// Branch lengths.
inline constexpr int BRLENS_CLOCK_UNIFORM = 51;
inline constexpr int BRLENS_CLOCK_COALESCENCE = 52;
inline constexpr int BRLENS_CLOCK_BIRTHDEATH = 53;
inline constexpr int BRLENS_CALIBRATED_UNIFORM = 54;
inline constexpr int BRLENS_CALIBRATED_COALESCENCE = 55;
inline constexpr int BRLENS_CALIBRATED_BIRTHDEATH = 56;
inline constexpr int BRLENS_UNIFORM = 57;
inline constexpr int BRLENS_EXPONENTIAL = 58;
inline constexpr int BRLENS_PARSIMONY = 59;

// Speciation rate.
inline constexpr int SPECIATION_UNIFORM = 60;
inline constexpr int SPECIATION_EXPONENTIAL = 61;
inline constexpr int SPECIATION_FIXED = 62;

// Extinction rate.
inline constexpr int EXTINCTION_UNIFORM = 63;
inline constexpr int EXTINCTION_EXPONENTIAL = 64;
inline constexpr int EXTINCTION_FIXED = 65;

// Coalescence parameter theta.
inline constexpr int THETA_UNIFORM = 66;
inline constexpr int THETA_EXPONENTIAL = 67;
inline constexpr int THETA_FIXED = 68;

// Amino-acid model.
inline constexpr int AAMODEL_FIXED = 69;
inline constexpr int AAMODEL_MIXED = 70;

// Population growth rate.
inline constexpr int GROWTH_UNIFORM = 71;
inline constexpr int GROWTH_EXPONENTIAL = 72;
inline constexpr int GROWTH_FIXED = 73;
inline constexpr int GROWTH_NORMAL = 74;

// Omega families of the codon models; the id is the base plus an offset:
//   Ny98: 6 * (purifying omega not Beta) + 2 * (positive omega: U 0, E 1, F 2)
//         + (class frequencies fixed), 0 .. 11;
//   M3:   2 * (omegas fixed) + (class frequencies fixed), 0 .. 3;
//   M10:  6 * (beta prior: U 0, E 1, F 2) + 2 * (gamma prior: U 0, E 1, F 2)
//         + (class frequencies fixed), 0 .. 17.
inline constexpr int OMEGA_NY98 = 75;
inline constexpr int OMEGA_M3 = 87;
inline constexpr int OMEGA_M10 = 91;
inline constexpr int NUM_OMEGA_NY98_IDS = 12;
inline constexpr int NUM_OMEGA_M3_IDS = 4;
inline constexpr int NUM_OMEGA_M10_IDS = 18;

}  // namespace qv

// Preparation of the fixed amino-acid models: the published tables become,
// at compile time, rate matrices of mean rate 1 with normalised frequencies.
#include "model/aa_models.h"

#include "include/model_settings.h"
#include "model/aa_model_tables.h"

#include <cstring>

namespace qv {

namespace {

// A fixed model prepared from its published tables.
struct PreparedAaModel {
    // Row i, column j is the rate from amino acid i to j; the diagonal is negative.
    QvlFlt matrix[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS];
    QvlFlt pi[NUM_AMINO_ACIDS];
};

// Both triangles from the published lower triangle (0 on the diagonal, so
// the matrix is symmetrical) and normalised frequencies; then q_ij = c a_ij
// pi_j with c giving mean rate 1, and the diagonal makes every row sum to 0.
constexpr PreparedAaModel Prepare(const QvlFlt (&exchangeabilities)[NUM_AA_PAIRS],
                                  const QvlFlt (&frequencies)[NUM_AMINO_ACIDS]) {
    // The braces zero every entry; before C++20 a constexpr function may not declare an
    // uninitialised variable.
    PreparedAaModel m{};
    QvlFlt(&q)[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS] = m.matrix;
    QvlFlt(&pi)[NUM_AMINO_ACIDS] = m.pi;
    for (int i = 0; i < NUM_AMINO_ACIDS; i++) {
        pi[i] = frequencies[i];
        // AaPairIndex is asked for (i, j) and (j, i) alike and has to return the same position for
        // both, otherwise the matrix loses its symmetry. The diagonal has no published entry, so
        // it is never looked up.
        for (int j = 0; j < NUM_AMINO_ACIDS; j++) q[i][j] = i == j ? 0.0 : exchangeabilities[AaPairIndex(i, j)];
    }
    // Published frequencies are rounded and may add up to, say, 1.001. They are normalised before
    // they enter the rates, so that the matrix and pi agree.
    QvlFlt sum = 0.0;
    for (int i = 0; i < NUM_AMINO_ACIDS; i++) sum += pi[i];
    for (int i = 0; i < NUM_AMINO_ACIDS; i++) pi[i] /= sum;
    // Weighting by the target's frequency makes pi_i q_ij equal pi_j q_ji, which keeps the process
    // time reversible with pi as its stationary distribution.
    for (int i = 0; i < NUM_AMINO_ACIDS; i++)
        for (int j = 0; j < NUM_AMINO_ACIDS; j++) q[i][j] *= pi[j];
    // The expected number of changes per unit of time at stationarity, taking both directions of
    // each pair. With two states, frequencies 0.5 and exchangeability 1, both rates are 0.5 and
    // this gives 0.25 + 0.25 = 0.5; dividing by it raises the rates to 1 and the mean to 1.
    QvlFlt rate = 0.0;
    for (int i = 0; i < NUM_AMINO_ACIDS; i++)
        for (int j = i + 1; j < NUM_AMINO_ACIDS; j++) rate += pi[i] * q[i][j] + pi[j] * q[j][i];
    for (int i = 0; i < NUM_AMINO_ACIDS; i++)
        for (int j = 0; j < NUM_AMINO_ACIDS; j++) q[i][j] *= 1.0 / rate;
    // Done last, from the scaled rates, so the diagonal matches the final off-diagonal entries.
    // Until here it was 0 and had no part in the mean rate.
    for (int i = 0; i < NUM_AMINO_ACIDS; i++) {
        QvlFlt row = 0.0;
        for (int j = 0; j < NUM_AMINO_ACIDS; j++)
            if (j != i) row += q[i][j];
        q[i][i] = -row;
    }
    return m;
}

// Both arguments must come from the same model: all exchangeability tables share one type, as do
// all frequency tables, so the compiler accepts a mixed pair.
constexpr PreparedAaModel kJonesPrepared = Prepare(kJonesExchange, kJonesFreqs);
constexpr PreparedAaModel kDayhoffPrepared = Prepare(kDayhoffExchange, kDayhoffFreqs);
constexpr PreparedAaModel kMtrev24Prepared = Prepare(kMtrev24Exchange, kMtrev24Freqs);
constexpr PreparedAaModel kMtmamPrepared = Prepare(kMtmamExchange, kMtmamFreqs);
constexpr PreparedAaModel kRtrevPrepared = Prepare(kRtrevExchange, kRtrevFreqs);
constexpr PreparedAaModel kWagPrepared = Prepare(kWagExchange, kWagFreqs);
constexpr PreparedAaModel kCprevPrepared = Prepare(kCprevExchange, kCprevFreqs);
constexpr PreparedAaModel kVtPrepared = Prepare(kVtExchange, kVtFreqs);
constexpr PreparedAaModel kBlosumPrepared = Prepare(kBlosumExchange, kBlosumFreqs);

}  // namespace

// The public names are references into the prepared objects, not copies, so a matrix here and the
// one in fixedAaModels are the same storage.
const QvlFlt (&aaJones)[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS] = kJonesPrepared.matrix;
const QvlFlt (&aaDayhoff)[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS] = kDayhoffPrepared.matrix;
const QvlFlt (&aaMtrev24)[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS] = kMtrev24Prepared.matrix;
const QvlFlt (&aaMtmam)[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS] = kMtmamPrepared.matrix;
const QvlFlt (&aartREV)[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS] = kRtrevPrepared.matrix;
const QvlFlt (&aaWAG)[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS] = kWagPrepared.matrix;
const QvlFlt (&aacpREV)[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS] = kCprevPrepared.matrix;
const QvlFlt (&aaVt)[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS] = kVtPrepared.matrix;
const QvlFlt (&aaBlosum)[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS] = kBlosumPrepared.matrix;
// Normalised frequencies, which can differ slightly from the published ones; they are the ones the
// matrices were built with.
const QvlFlt (&jonesPi)[NUM_AMINO_ACIDS] = kJonesPrepared.pi;
const QvlFlt (&dayhoffPi)[NUM_AMINO_ACIDS] = kDayhoffPrepared.pi;
const QvlFlt (&mtrev24Pi)[NUM_AMINO_ACIDS] = kMtrev24Prepared.pi;
const QvlFlt (&mtmamPi)[NUM_AMINO_ACIDS] = kMtmamPrepared.pi;
const QvlFlt (&rtrevPi)[NUM_AMINO_ACIDS] = kRtrevPrepared.pi;
const QvlFlt (&wagPi)[NUM_AMINO_ACIDS] = kWagPrepared.pi;
const QvlFlt (&cprevPi)[NUM_AMINO_ACIDS] = kCprevPrepared.pi;
const QvlFlt (&vtPi)[NUM_AMINO_ACIDS] = kVtPrepared.pi;
const QvlFlt (&blosPi)[NUM_AMINO_ACIDS] = kBlosumPrepared.pi;

// Each row ties an id and a keyword to the published tables and to the prepared results. Both
// lookups below scan it, so a model without a row cannot be found, and the order of the rows does
// not matter to them.
const FixedAaModel fixedAaModels[NUM_FIXED_AA_MODELS] = {
    {AA_JONES, "Jones", kJonesExchange, kJonesFreqs, kJonesPrepared.matrix, kJonesPrepared.pi},
    {AA_DAYHOFF, "Dayhoff", kDayhoffExchange, kDayhoffFreqs, kDayhoffPrepared.matrix, kDayhoffPrepared.pi},
    {AA_MTREV, "Mtrev", kMtrev24Exchange, kMtrev24Freqs, kMtrev24Prepared.matrix, kMtrev24Prepared.pi},
    {AA_MTMAM, "Mtmam", kMtmamExchange, kMtmamFreqs, kMtmamPrepared.matrix, kMtmamPrepared.pi},
    {AA_RTREV, "Rtrev", kRtrevExchange, kRtrevFreqs, kRtrevPrepared.matrix, kRtrevPrepared.pi},
    {AA_WAG, "Wag", kWagExchange, kWagFreqs, kWagPrepared.matrix, kWagPrepared.pi},
    {AA_CPREV, "Cprev", kCprevExchange, kCprevFreqs, kCprevPrepared.matrix, kCprevPrepared.pi},
    {AA_VT, "Vt", kVtExchange, kVtFreqs, kVtPrepared.matrix, kVtPrepared.pi},
    {AA_BLOSUM, "Blosum", kBlosumExchange, kBlosumFreqs, kBlosumPrepared.matrix, kBlosumPrepared.pi},
};

// The match is exact, including case: "Wag" is found but "WAG" is not. The result points into
// static storage and must not be freed; an unknown keyword gives nullptr.
const QvlFlt* FixedAaFrequencies(const char* keyword) {
    for (const FixedAaModel& model : fixedAaModels)
        if (std::strcmp(model.keyword, keyword) == 0) return model.pi;
    return nullptr;
}

// Callers have to expect nullptr for an id without fixed tables.
const QvlFlt* FixedAaFrequenciesById(int aaModelId) {
    for (const FixedAaModel& model : fixedAaModels)
        if (model.id == aaModelId) return model.pi;
    return nullptr;
}

// Writes NUM_AMINO_ACIDS values to f. The Poisson model has equal frequencies, and an id missing
// from the table ends up with the same equal values instead of an error.
void AaMixtureFrequencies(int m, QvlFlt* f) {
    const QvlFlt* pi = m == AA_POISSON ? nullptr : FixedAaFrequenciesById(m);
    for (int i = 0; i < NUM_AMINO_ACIDS; i++) f[i] = pi == nullptr ? 1.0 / NUM_AMINO_ACIDS : pi[i];
}

}  // namespace qv

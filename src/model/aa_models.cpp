// Preparation of the fixed amino-acid models: the published tables become
// rate matrices of mean rate 1 with normalised frequencies.
#include "model/aa_models.h"

#include "include/model_settings.h"
#include "base/print.h"
#include "base/settings.h"
#include "model/aa_model_tables.h"

#include <cmath>
#include <cstring>

namespace qv {

QvlFlt aaJones[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS];
QvlFlt aaDayhoff[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS];
QvlFlt aaMtrev24[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS];
QvlFlt aaMtmam[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS];
QvlFlt aaWAG[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS];
QvlFlt aartREV[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS];
QvlFlt aacpREV[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS];
QvlFlt aaVt[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS];
QvlFlt aaBlosum[NUM_AMINO_ACIDS][NUM_AMINO_ACIDS];
QvlFlt jonesPi[NUM_AMINO_ACIDS];
QvlFlt dayhoffPi[NUM_AMINO_ACIDS];
QvlFlt mtrev24Pi[NUM_AMINO_ACIDS];
QvlFlt mtmamPi[NUM_AMINO_ACIDS];
QvlFlt wagPi[NUM_AMINO_ACIDS];
QvlFlt rtrevPi[NUM_AMINO_ACIDS];
QvlFlt cprevPi[NUM_AMINO_ACIDS];
QvlFlt vtPi[NUM_AMINO_ACIDS];
QvlFlt blosPi[NUM_AMINO_ACIDS];

const FixedAaModel fixedAaModels[NUM_FIXED_AA_MODELS] = {
    {AA_JONES, "Jones", "Jones", kJonesExchange, kJonesFreqs, aaJones, jonesPi},
    {AA_DAYHOFF, "Dayhoff", "Dayhoff", kDayhoffExchange, kDayhoffFreqs, aaDayhoff, dayhoffPi},
    {AA_MTREV, "Mtrev", "mtrev24", kMtrev24Exchange, kMtrev24Freqs, aaMtrev24, mtrev24Pi},
    {AA_MTMAM, "Mtmam", "mtmam", kMtmamExchange, kMtmamFreqs, aaMtmam, mtmamPi},
    {AA_RTREV, "Rtrev", "aartREV", kRtrevExchange, kRtrevFreqs, aartREV, rtrevPi},
    {AA_WAG, "Wag", "aaWAG", kWagExchange, kWagFreqs, aaWAG, wagPi},
    {AA_CPREV, "Cprev", "cpREV", kCprevExchange, kCprevFreqs, aacpREV, cprevPi},
    {AA_VT, "Vt", "Vt", kVtExchange, kVtFreqs, aaVt, vtPi},
    {AA_BLOSUM, "Blosum", "Blosum", kBlosumExchange, kBlosumFreqs, aaBlosum, blosPi},
};

namespace {

// Both triangles from the published lower triangle, 0 on the diagonal.
void FillTables(const FixedAaModel& model) {
    for (int i = 0; i < NUM_AMINO_ACIDS; i++) {
        model.pi[i] = model.frequencies[i];
        for (int j = 0; j < NUM_AMINO_ACIDS; j++)
            model.matrix[i][j] = i == j ? 0.0 : model.exchangeabilities[AaPairIndex(i, j)];
    }
}

bool IsSymmetrical(const FixedAaModel& model) {
    for (int i = 0; i < NUM_AMINO_ACIDS; i++)
        for (int j = i + 1; j < NUM_AMINO_ACIDS; j++)
            if (std::fabs(model.matrix[i][j] - model.matrix[j][i]) > 0.001) return false;
    return true;
}

// Normalised frequencies; q_ij = c a_ij pi_j with c giving mean rate 1; the
// diagonal makes every row sum to 0.
void MakeRateMatrix(const FixedAaModel& model) {
    QvlFlt(*q)[NUM_AMINO_ACIDS] = model.matrix;
    QvlFlt* pi = model.pi;
    QvlFlt sum = 0.0;
    for (int i = 0; i < NUM_AMINO_ACIDS; i++) sum += pi[i];
    for (int i = 0; i < NUM_AMINO_ACIDS; i++) pi[i] /= sum;
    for (int i = 0; i < NUM_AMINO_ACIDS; i++)
        for (int j = 0; j < NUM_AMINO_ACIDS; j++) q[i][j] *= pi[j];
    QvlFlt rate = 0.0;
    for (int i = 0; i < NUM_AMINO_ACIDS; i++)
        for (int j = i + 1; j < NUM_AMINO_ACIDS; j++) rate += pi[i] * q[i][j] + pi[j] * q[j][i];
    for (int i = 0; i < NUM_AMINO_ACIDS; i++)
        for (int j = 0; j < NUM_AMINO_ACIDS; j++) q[i][j] *= 1.0 / rate;
    for (int i = 0; i < NUM_AMINO_ACIDS; i++) {
        QvlFlt row = 0.0;
        for (int j = 0; j < NUM_AMINO_ACIDS; j++)
            if (j != i) row += q[i][j];
        q[i][i] = -row;
    }
}

}  // namespace

int AaPairIndex(int i, int j) {
    if (i < j) {
        const int t = i;
        i = j;
        j = t;
    }
    return i * (i - 1) / 2 + j;
}

int SetAARates() {
    for (const FixedAaModel& model : fixedAaModels) FillTables(model);
    for (const FixedAaModel& model : fixedAaModels)
        if (!IsSymmetrical(model)) {
            QuorvelPrint("%s   ERROR: %s model is not symmetrical.\n", spacer, model.checkName);
            return ERROR;
        }
    for (const FixedAaModel& model : fixedAaModels) MakeRateMatrix(model);
    return NO_ERROR;
}

const QvlFlt* FixedAaFrequencies(const char* keyword) {
    for (const FixedAaModel& model : fixedAaModels)
        if (std::strcmp(model.keyword, keyword) == 0) return model.pi;
    return nullptr;
}

const QvlFlt* FixedAaFrequenciesById(int aaModelId) {
    for (const FixedAaModel& model : fixedAaModels)
        if (model.id == aaModelId) return model.pi;
    return nullptr;
}

void AaMixtureFrequencies(int m, QvlFlt* f) {
    const QvlFlt* pi = m == AA_POISSON ? nullptr : FixedAaFrequenciesById(m);
    for (int i = 0; i < NUM_AMINO_ACIDS; i++) f[i] = pi == nullptr ? 1.0 / NUM_AMINO_ACIDS : pi[i];
}

}  // namespace qv

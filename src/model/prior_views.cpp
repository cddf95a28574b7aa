// Views of the priors in a model record.
#include "model/prior_views.h"

#include "model/model_helpers.h"

namespace qv {

// The result points into view.forms, so it is usable only while that PriorView exists. The second
// bound keeps the scan inside the array should numForms exceed MAX_PRIOR_FORMS.
const PriorForm* FindPriorForm(const PriorView& view, const char* name) {
    for (int i = 0; i < view.numForms && i < MAX_PRIOR_FORMS; i++)
        if (Is(view.forms[i].name, name)) return &view.forms[i];
    return nullptr;
}

// An empty group agrees: with n = 0 the loop never runs and neither pointer is read, which is what
// lets a form without numbers carry nullptr.
bool ValuesAgree(const QvlFlt* a, const QvlFlt* b, int n) {
    for (int i = 0; i < n; i++)
        if (!AreNearlyEqual(a[i], b[i])) return false;
    return true;
}

// Only the numbers of the current form count: two records whose tratiopr is Fixed with the same
// tratioFix agree even when their tratioBeta values differ.
bool PriorAgrees(const PriorView& a, const PriorView& b) {
    if (!Is(a.form, b.form)) return false;
    const PriorForm* fa = FindPriorForm(a, a.form);
    const PriorForm* fb = FindPriorForm(b, b.form);
    // Equal form words are not enough. GrowthPrior does not list Normal, for example, so two
    // Normal growth priors end here as different, whatever their numbers.
    if (fa == nullptr || fb == nullptr) return false;
    // The count of the first view serves both sides, so both views must come from the same
    // builder, called with the same count.
    return ValuesAgree(fa->values, fb->values, fa->count);
}

// The view points at the numbers inside m instead of copying them, so m must outlive it. The
// closing 2 is numForms and has to match the entries listed, because FindPriorForm looks no
// further.
PriorView TratioPrior(const ModelParams& m) {
    return {m.tratioPr, {{"Beta", m.tratioBeta, 2}, {"Fixed", &m.tratioFix, 1}}, 2};
}

PriorView RevmatPrior(const ModelParams& m) {
    return {m.revmatPr, {{"Dirichlet", m.revmatDir, 6}, {"Fixed", m.revmatFix, 6}}, 2};
}

PriorView AaRevmatPrior(const ModelParams& m) {
    return {m.aaRevmatPr, {{"Dirichlet", m.aaRevmatDir, NUM_AA_REVMAT}, {"Fixed", m.aaRevmatFix, NUM_AA_REVMAT}}, 2};
}

PriorView OmegaPrior(const ModelParams& m) {
    return {m.omegaPr, {{"Dirichlet", m.omegaDir, 2}, {"Fixed", &m.omegaFix, 1}}, 2};
}

PriorView Ny98Omega1Prior(const ModelParams& m) {
    return {m.ny98omega1Pr, {{"Beta", m.ny98omega1Beta, 2}, {"Fixed", &m.ny98omega1Fix, 1}}, 2};
}

PriorView Ny98Omega3Prior(const ModelParams& m) {
    return {m.ny98omega3Pr,
            {{"Uniform", m.ny98omega3Uni, 2}, {"Exponential", &m.ny98omega3Exp, 1}, {"Fixed", &m.ny98omega3Fix, 1}},
            3};
}

// Exponential has no numbers here, so two such priors agree on the form word alone; Fixed compares
// three values.
PriorView M3OmegaPrior(const ModelParams& m) {
    return {m.m3omegaPr, {{"Exponential", nullptr, 0}, {"Fixed", m.m3omegaFix, 3}}, 2};
}

// Here count sets how much of the arrays is compared: with 2, a difference in the third frequency
// goes unnoticed.
PriorView CodonCatFreqsPrior(const ModelParams& m, int count) {
    return {m.codonCatFreqsPr, {{"Dirichlet", m.codonCatFreqsDir, count}, {"Fixed", m.codonCatFreqsFix, count}}, 2};
}

PriorView SymDiriHyperPrior(const ModelParams& m) {
    return {
        m.symdirihyperPr,
        {{"Uniform", m.symdirihyperUni, 2}, {"Exponential", &m.symdirihyperExp, 1}, {"Fixed", &m.symdirihyperFix, 1}},
        3};
}

PriorView ShapePrior(const ModelParams& m) {
    return {m.shapePr, {{"Uniform", m.shapeUni, 2}, {"Exponential", &m.shapeExp, 1}, {"Fixed", &m.shapeFix, 1}}, 3};
}

PriorView PinvarPrior(const ModelParams& m) {
    return {m.pinvarPr, {{"Uniform", m.pinvarUni, 2}, {"Fixed", &m.pinvarFix, 1}}, 2};
}

PriorView RateCorrPrior(const ModelParams& m) {
    return {m.ratecorrPr, {{"Uniform", m.ratecorrUni, 2}, {"Fixed", &m.ratecorrFix, 1}}, 2};
}

// Unlike the other Fixed forms beside a Uniform, this one holds two numbers, hence the array and
// no address-of.
PriorView CovSwitchPrior(const ModelParams& m) {
    return {m.covswitchPr,
            {{"Uniform", m.covswitchUni, 2}, {"Exponential", &m.covswitchExp, 1}, {"Fixed", m.covswitchFix, 2}},
            3};
}

PriorView BrownCorrPrior(const ModelParams& m) {
    return {m.browncorrPr, {{"Uniform", m.browncorrUni, 2}, {"Fixed", &m.browncorrFix, 1}}, 2};
}

// These four entries fill PriorView::forms; a fifth form needs a larger MAX_PRIOR_FORMS first.
PriorView BrownScalePrior(const ModelParams& m) {
    return {m.brownscalePr,
            {{"Uniform", m.brownscaleUni, 2},
             {"Fixed", &m.brownscaleFix, 1},
             {"Gamma", m.brownscaleGamma, 2},
             {"Gammamean", &m.brownscaleGammaMean, 1}},
            4};
}

PriorView SpeciationPrior(const ModelParams& m) {
    return {m.speciationPr,
            {{"Uniform", m.speciationUni, 2}, {"Exponential", &m.speciationExp, 1}, {"Fixed", &m.speciationFix, 1}},
            3};
}

PriorView ExtinctionPrior(const ModelParams& m) {
    return {m.extinctionPr,
            {{"Uniform", m.extinctionUni, 2}, {"Exponential", &m.extinctionExp, 1}, {"Fixed", &m.extinctionFix, 1}},
            3};
}

PriorView ThetaPrior(const ModelParams& m) {
    return {m.thetaPr, {{"Uniform", m.thetaUni, 2}, {"Exponential", &m.thetaExp, 1}, {"Fixed", &m.thetaFix, 1}}, 3};
}

PriorView GrowthPrior(const ModelParams& m) {
    return {m.growthPr, {{"Uniform", m.growthUni, 2}, {"Exponential", &m.growthExp, 1}, {"Fixed", &m.growthFix, 1}}, 3};
}

}  // namespace qv

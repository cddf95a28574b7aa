// Views of the priors in a model record: the form of a prior and, for each
// form it can take, where the numbers of that form are. The parameter
// sharing compares priors through them and the parameter list prints them.
#pragma once

#include "include/model_params.h"

namespace qv {

struct PriorForm {
    const char* name;      // "Uniform", "Exponential", "Fixed", "Beta", ...
    const QvlFlt* values;  // the numbers of the form in the record
    int count;
};

inline constexpr int MAX_PRIOR_FORMS = 4;

struct PriorView {
    const char* form;                  // the form field of the record
    PriorForm forms[MAX_PRIOR_FORMS];  // the forms whose numbers define the prior
    int numForms;
};

// The entry of the named form, or nullptr when the view does not list it.
const PriorForm* FindPriorForm(const PriorView& view, const char* name);

// Two priors agree when they have the same form, the form is one of the
// view's forms, and the numbers of that form agree within the tolerance.
bool PriorAgrees(const PriorView& a, const PriorView& b);

// n numbers agree element by element within the tolerance.
bool ValuesAgree(const QvlFlt* a, const QvlFlt* b, int n);

// The priors of a record.
PriorView TratioPrior(const ModelParams& m);
PriorView RevmatPrior(const ModelParams& m);
PriorView AaRevmatPrior(const ModelParams& m);
PriorView OmegaPrior(const ModelParams& m);
PriorView Ny98Omega1Prior(const ModelParams& m);
PriorView Ny98Omega3Prior(const ModelParams& m);
PriorView M3OmegaPrior(const ModelParams& m);
// The category frequencies of the omega models; count numbers of each form
// (three classes for Ny98 and M3, two for M10).
PriorView CodonCatFreqsPrior(const ModelParams& m, int count);
PriorView SymDiriHyperPrior(const ModelParams& m);
PriorView ShapePrior(const ModelParams& m);
PriorView PinvarPrior(const ModelParams& m);
PriorView RateCorrPrior(const ModelParams& m);
PriorView CovSwitchPrior(const ModelParams& m);
PriorView BrownCorrPrior(const ModelParams& m);
PriorView BrownScalePrior(const ModelParams& m);
PriorView SpeciationPrior(const ModelParams& m);
PriorView ExtinctionPrior(const ModelParams& m);
PriorView ThetaPrior(const ModelParams& m);
// Uniform, Exponential and Fixed; the Normal form is not among them.
PriorView GrowthPrior(const ModelParams& m);

}  // namespace qv

// The command line of qv-bench lnl.
#include "lnl_options.h"

#include "base/print.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace bench {

namespace {

using qv::QuorvelPrint;
using qv::QvlFlt;

// The amino-acid models by their aamodel keywords, as `prset aamodelpr`
// names them; the option takes them in lower case.
struct AaModel {
    // Compared exactly with the --model value, so upper case does not match.
    const char* option;
    // Pasted into the prset command and also printed as the model name.
    const char* keyword;
    bool ownFrequencies;  // Equalin and GTR estimate their frequencies
};

// The name gtr is also a nucleotide model; the data type, known only once the data file is read,
// decides which of the two is meant.
const AaModel kAaModels[] = {
    {"poisson", "Poisson", false}, {"jones", "Jones", false},    {"dayhoff", "Dayhoff", false},
    {"mtrev", "Mtrev", false},     {"mtmam", "Mtmam", false},    {"wag", "Wag", false},
    {"rtrev", "Rtrev", false},     {"cprev", "Cprev", false},    {"vt", "Vt", false},
    {"blosum", "Blosum", false},   {"equalin", "Equalin", true}, {"gtr", "Gtr", true},
};

// The result points into the static table, so nobody frees it; null means that the name is no
// amino-acid model.
const AaModel* FindAaModel(const std::string& name) {
    for (const AaModel& m : kAaModels)
        if (name == m.option) return &m;
    return nullptr;
}

bool IsNucleotideModel(const std::string& model) {
    return model == "jc" || model == "f81" || model == "hky" || model == "gtr" || model == "codon";
}

// Positive finite numbers separated by commas, as they are.
bool ParseNumberList(const char* text, std::vector<QvlFlt>* out);

bool IsNucleotideData(int dataType) { return dataType == qv::DNA || dataType == qv::RNA; }

bool IsBinaryOrStandardModel(const std::string& model) { return model == "binary" || model == "mk"; }

// An accepted word goes unchanged into the lset coding command, so these must be spellings that
// the program's parser takes.
bool IsCoding(const std::string& c) {
    return c == "all" || c == "variable" || c == "noabsencesites" || c == "nopresencesites" || c == "informative";
}

// The whole text has to be one number: "2x" stops at the x and an empty text converts nothing, so
// both fail. Infinity, NaN and values that overflow fail the finite test. *v is written even when
// the result is false, so callers must not use it then.
bool ParseNumber(const char* text, QvlFlt* v) {
    char* end = nullptr;
    *v = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(*v);
}

// Positive finite numbers separated by commas, normalised to sum 1; count
// 0 takes any number of them.
bool ParsePositiveList(const char* text, std::size_t count, std::vector<QvlFlt>* out) {
    // Collected locally, so *out keeps its old value when the text is refused.
    std::vector<QvlFlt> f;
    std::stringstream s(text);
    std::string item;
    // An empty item between two commas, as in "1,,2", reaches ParseNumber as an empty text and is
    // refused there.
    while (std::getline(s, item, ',')) {
        QvlFlt v = 0.0;
        if (!ParseNumber(item.c_str(), &v) || v <= 0.0) return false;
        f.push_back(v);
    }
    // A trailing comma leaves no empty item to refuse.
    if (f.empty() || (count != 0 && f.size() != count) || std::string(text).back() == ',') return false;
    // Finite items can still add up to infinity, and dividing by that would turn them all into
    // zeros, so the sum is tested as well.
    QvlFlt sum = 0.0;
    for (QvlFlt v : f) sum += v;
    if (!std::isfinite(sum)) return false;
    // The items are weights: 1,1,2 becomes 0.25, 0.25, 0.5.
    for (QvlFlt& v : f) v /= sum;
    *out = f;
    return true;
}

// Differs from ParsePositiveList in leaving the scale alone, because omegas are values in their
// own right and not shares of a whole.
bool ParseNumberList(const char* text, std::vector<QvlFlt>* out) {
    std::vector<QvlFlt> f;
    std::stringstream s(text);
    std::string item;
    while (std::getline(s, item, ',')) {
        QvlFlt v = 0.0;
        if (!ParseNumber(item.c_str(), &v) || v <= 0.0) return false;
        f.push_back(v);
    }
    // An empty text yields no items, so the first test ends the check before back() is asked of an
    // empty string.
    if (f.empty() || std::string(text).back() == ',') return false;
    *out = f;
    return true;
}

// Goes through ParseNumber, so "1e3" counts as 1000 while 2.5 fails the floor test. The range is
// tested before the cast; lo and hi must therefore lie within int.
bool IsWholeNumber(const char* text, QvlFlt lo, QvlFlt hi, int* out) {
    QvlFlt x = 0.0;
    if (!ParseNumber(text, &x) || x < lo || x > hi || x != std::floor(x)) return false;
    *out = static_cast<int>(x);
    return true;
}

std::string Quoted(const char* text) { return std::string("\"") + text + "\""; }

// The omega options belong to the codon model, and fit its variant.
bool CheckCodonOptions(const LnlOptions& o, std::string* error) {
    // A default object shows which options were changed. An option given with its default value
    // looks the same as one not given, and passes.
    const LnlOptions defaults;
    const bool codonOptions = o.omegas != defaults.omegas || !o.omegaVar.empty() ||
                              o.omegaFreqs != defaults.omegaFreqs || o.codonFreqs != defaults.codonFreqs;
    // For the other models this is the whole check: it fails if a codon option was changed, and
    // sets the message only then.
    if (o.model != "codon") {
        if (codonOptions) *error = "--omega, --omegavar, --omegafreqs and --codonfreqs belong to --model codon";
        return !codonOptions;
    }
    if (!o.freqs.empty() || !o.rates.empty()) {
        *error = "the codon model takes --codonfreqs, and no --freqs or --rates";
        return false;
    }
    // Without a variant there is a single omega class, so class frequencies have nothing to apply
    // to.
    if (o.omegaVar.empty()) {
        if (o.omegas.size() != 1 || o.omegaFreqs != defaults.omegaFreqs) {
            *error = "one omega without --omegavar; three omegas and --omegafreqs with --omegavar m3 or ny98";
            return false;
        }
        return true;
    }
    // The size is tested first because the later tests index three elements. Equal neighbours
    // pass: 0.5,0.5,2 is accepted and 0.5,0.4,2 is not.
    if (o.omegas.size() != 3 || o.omegas[0] > o.omegas[1] || o.omegas[1] > o.omegas[2]) {
        *error = "--omegavar takes three omegas in increasing order with --omega W1,W2,W3";
        return false;
    }
    // The comparison with 1 is exact, which a typed 1 or 1.0 meets. The order checked above
    // already puts the third omega at 1 or more, so 0.2,1,3 passes.
    if (o.omegaVar == "ny98" && (o.omegas[1] != 1.0 || o.omegas[0] >= 1.0)) {
        *error = "ny98: the second omega is 1 and the first below it";
        return false;
    }
    if (o.ncat > 1 || o.pinvar > 0.0) {
        *error = "the omega classes take the place of rate categories: no --ncat or --pinvar";
        return false;
    }
    return true;
}

}  // namespace

bool IsAminoAcidModel(const std::string& model) { return FindAaModel(model) != nullptr; }

// The strings are print formats, with lead filling the first %s; a literal percent sign added to
// them would have to be doubled.
void PrintLnlUsage(const char* lead) {
    QuorvelPrint("%sqv-bench lnl DATA.nex TREE.nwk [--model M] [--kappa K] [--rates AC,AG,AT,CG,CT,GT]\n", lead);
    QuorvelPrint("                [--freqs F1,F2,...] [--alpha A] [--ncat N] [--pinvar P] [--adgamma RHO]\n");
    QuorvelPrint("                [--coding C] [--reps N] [--verbose]\n");
    QuorvelPrint("                [--omega W[,W2,W3]] [--omegavar m3|ny98] [--omegafreqs P1,P2,P3]\n");
    QuorvelPrint("                [--codonfreqs equal|empirical]\n");
    QuorvelPrint("  Models of nucleotide data: jc, f81, hky (kappa), gtr (six exchangeabilities),\n");
    QuorvelPrint("  codon (kappa and omega; with --omegavar three omega classes, increasing, the\n");
    QuorvelPrint("  second 1 under ny98, of the --omegafreqs frequencies, equal by default; codon\n");
    QuorvelPrint("  frequencies equal, or empirical: the products of the nucleotide frequencies).\n");
    QuorvelPrint("  Models of amino-acid data: poisson, jones, dayhoff, mtrev, mtmam, wag, rtrev, cprev,\n");
    QuorvelPrint("  vt, blosum (fixed rates and frequencies), equalin and gtr (estimated frequencies;\n");
    QuorvelPrint("  gtr with all 190 exchangeabilities equal, as a run starts).\n");
    QuorvelPrint("  Restriction data: binary (--freqs P0,P1); standard data: mk (equal frequencies, each\n");
    QuorvelPrint("  character with its own number of states); both with --coding all, variable,\n");
    QuorvelPrint("  noabsencesites, nopresencesites or informative (binary characters only).\n");
    QuorvelPrint("  --freqs: 4 frequencies for nucleotides, 20 for amino-acid equalin and gtr.\n");
    QuorvelPrint("  Defaults: hky, kappa 2, exchangeabilities 1, equal frequencies, one rate category\n");
    QuorvelPrint("  (alpha 0.5 when ncat > 1), no invariable sites, 100 evaluations. --verbose shows\n");
    QuorvelPrint("  the program's own messages while the run is built.\n");
    QuorvelPrint("  --adgamma RHO: autocorrelated gamma rates (--ncat 2 or more) with correlation RHO\n");
    QuorvelPrint("  in [-1, 1]; also times the forward recursion alone, as after a move of RHO.\n");
}

// False with an empty *error asks the caller for the usage text; false with a message asks for
// that message. Options may come in any order and a repeated one overwrites the earlier value, so
// rules that join several options or need the data type wait for CheckLnlModel. On failure *o may
// be partly filled.
bool ParseLnlOptions(int argc, char** argv, LnlOptions* o, std::string* error) {
    error->clear();
    // argv[0] is the mode name, so the two file names need three entries.
    if (argc < 3) return false;
    o->data = argv[1];
    o->tree = argv[2];
    for (int i = 3; i < argc; i++) {
        const std::string a = argv[i];
        // The one option without a value, handled before the code below takes the next word as a
        // value.
        if (a == "--verbose") {
            o->verbose = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        // The next word is taken whatever it looks like, so --adgamma -0.5 reads a negative number
        // and not another option.
        const char* v = argv[++i];
        if (a == "--model") {
            o->model = v;
            if (!IsNucleotideModel(o->model) && !IsAminoAcidModel(o->model) && !IsBinaryOrStandardModel(o->model)) {
                *error = "unknown model " + Quoted(v) +
                         " (nucleotides: jc, f81, hky, gtr, codon; amino acids: poisson, jones, dayhoff, mtrev, "
                         "mtmam, wag, rtrev, cprev, vt, blosum, equalin, gtr; restriction sites: binary; standard: mk)";
                return false;
            }
        } else if (a == "--coding") {
            o->coding = v;
            if (!IsCoding(o->coding)) {
                *error =
                    "--coding takes all, variable, noabsencesites, nopresencesites or informative, not " + Quoted(v);
                return false;
            }
        } else if (a == "--kappa") {
            if (!ParseNumber(v, &o->kappa) || o->kappa <= 0.0) {
                *error = "--kappa takes a positive number, not " + Quoted(v);
                return false;
            }
        } else if (a == "--rates") {
            // Normalised on the way in: six equal numbers become 1/6 each, the same as
            // SetParameters uses when no rates are given.
            if (!ParsePositiveList(v, 6, &o->rates)) {
                *error = "--rates takes six positive numbers AC,AG,AT,CG,CT,GT separated by commas, not " + Quoted(v);
                return false;
            }
        } else if (a == "--freqs") {
            // Any count passes here, since the right one depends on data not yet read;
            // CheckLnlModel compares it with 2, 4 or 20.
            if (!ParsePositiveList(v, 0, &o->freqs)) {
                *error = "--freqs takes positive numbers separated by commas, not " + Quoted(v);
                return false;
            }
        } else if (a == "--alpha") {
            if (!ParseNumber(v, &o->alpha) || o->alpha <= 0.0) {
                *error = "--alpha takes a positive number, not " + Quoted(v);
                return false;
            }
        } else if (a == "--ncat") {
            if (!IsWholeNumber(v, 1.0, 20.0, &o->ncat)) {
                *error = "--ncat takes a whole number from 1 to 20, not " + Quoted(v);
                return false;
            }
        } else if (a == "--pinvar") {
            // Zero stands for no invariable sites, and 1 is excluded because it would leave no
            // site free to vary.
            if (!ParseNumber(v, &o->pinvar) || o->pinvar < 0.0 || o->pinvar >= 1.0) {
                *error = "--pinvar takes a number from 0 to below 1, not " + Quoted(v);
                return false;
            }
        } else if (a == "--adgamma") {
            if (!ParseNumber(v, &o->rho) || o->rho < -1.0 || o->rho > 1.0) {
                *error = "--adgamma takes a correlation from -1 to 1, not " + Quoted(v);
                return false;
            }
            // A separate flag is needed because a correlation of 0 is a valid request and cannot
            // mark the option as absent.
            o->adgamma = true;
        } else if (a == "--omega") {
            // Whether one omega or three is right depends on --omegavar, which may come later, so
            // CheckCodonOptions settles it.
            if (!ParseNumberList(v, &o->omegas) || (o->omegas.size() != 1 && o->omegas.size() != 3)) {
                *error = "--omega takes one positive number, or three separated by commas, not " + Quoted(v);
                return false;
            }
        } else if (a == "--omegavar") {
            o->omegaVar = v;
            if (o->omegaVar != "m3" && o->omegaVar != "ny98") {
                *error = "--omegavar takes m3 or ny98, not " + Quoted(v);
                return false;
            }
        } else if (a == "--omegafreqs") {
            if (!ParsePositiveList(v, 3, &o->omegaFreqs)) {
                *error = "--omegafreqs takes three positive numbers separated by commas, not " + Quoted(v);
                return false;
            }
        } else if (a == "--codonfreqs") {
            o->codonFreqs = v;
            if (o->codonFreqs != "equal" && o->codonFreqs != "empirical") {
                *error = "--codonfreqs takes equal or empirical, not " + Quoted(v);
                return false;
            }
        } else if (a == "--reps") {
            // The upper limit stays within a 32-bit int.
            if (!IsWholeNumber(v, 1.0, 1.0e9, &o->reps)) {
                *error = "--reps takes a whole number from 1 to 1000000000, not " + Quoted(v);
                return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

// Must succeed before LnlModelCommands, LnlModelName or SetParameters is used: the first two
// dereference the FindAaModel result for protein data without a null test, and the last copies the
// frequencies without checking their count. It runs after the data file is read, as dataType comes
// from there.
bool CheckLnlModel(const LnlOptions& o, int dataType, std::string* error) {
    const AaModel* aa = FindAaModel(o.model);
    // Autocorrelation links the rate categories of neighbouring sites, so it needs at least two of
    // them. This test comes before the data type is looked at.
    if (o.adgamma && (o.ncat < 2 || o.pinvar > 0.0)) {
        *error = "--adgamma needs --ncat 2 or more and no --pinvar";
        return false;
    }
    const bool restriction = dataType == qv::RESTRICTION, standard = dataType == qv::STANDARD;
    // These data types have a single model each, so this branch settles them completely and the
    // code below deals with the others.
    if (restriction || standard) {
        const char* want = restriction ? "binary" : "mk";
        if (o.model != want) {
            *error = "\"" + o.data + "\" holds " + (restriction ? "restriction sites" : "standard characters") +
                     " (model: " + want + ")";
            return false;
        }
        if (!o.rates.empty() || o.pinvar > 0.0 || o.adgamma) {
            *error = std::string("--rates, --pinvar and --adgamma are not options of the ") + want + " model";
            return false;
        }
        if (standard && !o.freqs.empty()) {
            *error = "--freqs: the mk model has equal frequencies";
            return false;
        }
        // An empty list is fine, as SetParameters then uses 0.5 and 0.5.
        if (restriction && !o.freqs.empty() && o.freqs.size() != 2) {
            *error = "--freqs takes 2 frequencies P0,P1";
            return false;
        }
        return true;
    }
    if (o.coding != "all") {
        *error = "--coding is an option of restriction and standard data";
        return false;
    }
    // Placed before the nucleotide and protein branches, whose messages would call binary or mk an
    // amino-acid or nucleotide model.
    if (IsBinaryOrStandardModel(o.model)) {
        *error = "the model " + o.model + " is a model of " +
                 (o.model == "binary" ? "restriction sites" : "standard characters") + ", and \"" + o.data +
                 "\" holds other data";
        return false;
    }
    if (IsNucleotideData(dataType)) {
        if (!IsNucleotideModel(o.model)) {
            *error = "the model " + o.model + " is a model of amino-acid data, and \"" + o.data +
                     "\" holds nucleotides (models: jc, f81, hky, gtr)";
            return false;
        }
        if (!o.rates.empty() && o.model != "gtr") {
            *error = "--rates gives the exchangeabilities of the gtr model, not of " + o.model;
            return false;
        }
        // The count must match because SetParameters copies the whole list into the model's
        // frequency array.
        if (!o.freqs.empty() && o.freqs.size() != 4) {
            *error = "--freqs takes 4 nucleotide frequencies A,C,G,T";
            return false;
        }
        return CheckCodonOptions(o, error);
    }
    // The name gtr gets through here as well as in the nucleotide branch, since both lists hold
    // it.
    if (dataType == qv::PROTEIN) {
        if (aa == nullptr) {
            *error = "the model " + o.model + " is a model of nucleotide data, and \"" + o.data +
                     "\" holds amino acids (models: poisson, jones, dayhoff, mtrev, mtmam, wag, rtrev, cprev, vt, "
                     "blosum, equalin, gtr)";
            return false;
        }
        if (!o.rates.empty()) {
            *error = "--rates gives the six nucleotide exchangeabilities; amino-acid gtr starts with all 190 equal";
            return false;
        }
        // Models with fixed frequencies refuse the option outright, before its length is
        // considered.
        if (!o.freqs.empty() && !aa->ownFrequencies) {
            *error = std::string("--freqs: the ") + aa->keyword + " model brings its own frequencies";
            return false;
        }
        if (!o.freqs.empty() && o.freqs.size() != 20) {
            *error = "--freqs takes 20 amino-acid frequencies, in the order A R N D C Q E G H I L K M F P S T W Y V";
            return false;
        }
        // The model cannot be codon at this point, so the call just refuses codon options that
        // were changed.
        return CheckCodonOptions(o, error);
    }
    *error = "\"" + o.data + "\" holds neither nucleotide nor amino-acid data";
    return false;
}

// The caller runs the commands in this order and stops at the first one refused.
std::vector<std::string> LnlModelCommands(const LnlOptions& o, int dataType) {
    // One run with one chain, because SetParameters fills chain 0 alone.
    std::vector<std::string> c = {"mcmcp nruns=1 nchains=1;"};
    if (IsNucleotideData(dataType) && o.model == "codon") {
        // nst=2 gives the codon model its kappa. With m3 the command reads "lset nucmodel=codon
        // nst=2 omegavar=m3;", and without a variant the last setting is left out.
        c.push_back("lset nucmodel=codon nst=2" + (o.omegaVar.empty() ? std::string() : " omegavar=" + o.omegaVar) +
                    ";");
        c.push_back("prset statefreqpr=fixed(" + o.codonFreqs + ");");
    } else if (IsNucleotideData(dataType)) {
        // jc and f81 share nst=1 and differ in the frequencies, which the next line fixes as equal
        // for jc.
        c.push_back(o.model == "gtr" ? "lset nst=6;" : o.model == "hky" ? "lset nst=2;" : "lset nst=1;");
        if (o.model == "jc") c.push_back("prset statefreqpr=fixed(equal);");
    } else if (dataType == qv::RESTRICTION || dataType == qv::STANDARD) {
        c.push_back("lset coding=" + o.coding + ";");
    } else {
        // The option wag becomes "prset aamodelpr=fixed(Wag);".
        c.push_back(std::string("prset aamodelpr=fixed(") + FindAaModel(o.model)->keyword + ");");
    }
    // Four categories with pinvar 0.1 give invgamma, four categories alone gamma, and pinvar alone
    // propinv. With neither, no rates command is added and the program's own setting stands.
    const bool gamma = o.ncat > 1, inv = o.pinvar > 0.0;
    if (gamma) c.push_back("lset ngammacat=" + std::to_string(o.ncat) + ";");
    // Tested first because adgamma comes with two or more categories, so the branch below would
    // otherwise choose plain gamma.
    if (o.adgamma)
        c.push_back("lset rates=adgamma;");
    else if (gamma || inv)
        c.push_back(std::string("lset rates=") + (gamma && inv ? "invgamma" : gamma ? "gamma" : "propinv") + ";");
    return c;
}

// The name is for the printed report and takes no part in setting the model.
std::string LnlModelName(const LnlOptions& o, int dataType) {
    std::string name;
    if (IsNucleotideData(dataType) && o.model == "codon") {
        // M0 stands for an empty variant, the case of a single omega.
        name = o.omegaVar == "m3" ? "M3" : o.omegaVar == "ny98" ? "NY98" : "M0";
        name += " codon (" + o.codonFreqs + " codon frequencies)";
    } else if (IsNucleotideData(dataType)) {
        name = o.model == "jc" ? "JC" : o.model == "f81" ? "F81" : o.model == "hky" ? "HKY" : "GTR";
    } else if (dataType == qv::RESTRICTION || dataType == qv::STANDARD) {
        name = dataType == qv::RESTRICTION ? "Binary" : "Mk";
    } else {
        name = FindAaModel(o.model)->keyword;
    }
    // The suffixes follow the usual order, so hky with pinvar 0.1 and four categories prints as
    // HKY+I+G4.
    if (o.pinvar > 0.0) name += "+I";
    if (o.ncat > 1) name += "+G" + std::to_string(o.ncat);
    if (o.adgamma) {
        // %g prints six significant digits at most, so a correlation fits with room to spare.
        char rho[32];
        std::snprintf(rho, sizeof rho, "%g", o.rho);
        name += std::string(", autocorrelated with rho ") + rho;
    }
    // Sets the amino-acid Gtr apart from the nucleotide GTR in the report.
    if (dataType == qv::PROTEIN) name += " (amino acids)";
    if (o.coding != "all") name += ", coding " + o.coding;
    return name;
}

}  // namespace bench

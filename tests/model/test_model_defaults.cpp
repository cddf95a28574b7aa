// Defaults of the model record and the state count of a division.
#include "model/genetic_code.h"
#include "model/model.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The layout of these tables carries meaning.
// clang-format off

namespace qv {
namespace {

// One row of the text table. The getter reads the field from whichever record it is handed, so one
// table can check any division, and the field name only serves the failure message.
struct TextDefault {
    const char* field;
    const char* (*get)(const ModelParams&);
    const char* expected;
};

// #f turns the field name into the message text, so the name shown and the field read cannot drift
// apart. The lambda captures nothing, which is what lets it convert to the plain function pointer
// in the row.
#define QV_TEXT(f, v) {#f, [](const ModelParams& m) -> const char* { return m.f; }, v}

// The table is built on the first call and kept for the whole run, so the returned reference stays
// valid and later calls cost nothing.
const std::vector<TextDefault>& TextDefaults() {
    static const std::vector<TextDefault> table = {
        QV_TEXT(nucModel, "4by4"),          QV_TEXT(nst, "1"),
        QV_TEXT(parsModel, "No"),           QV_TEXT(geneticCode, "Universal"),
        QV_TEXT(coding, "All"),             QV_TEXT(ploidy, "Diploid"),
        QV_TEXT(omegaVar, "Equal"),         QV_TEXT(ratesModel, "Equal"),
        QV_TEXT(covarionModel, "No"),       QV_TEXT(augmentData, "No"),
        QV_TEXT(tratioPr, "Beta"),          QV_TEXT(revmatPr, "Dirichlet"),
        QV_TEXT(aaModelPr, "Fixed"),        QV_TEXT(aaModel, "Poisson"),
        QV_TEXT(aaRevmatPr, "Dirichlet"),   QV_TEXT(omegaPr, "Dirichlet"),
        QV_TEXT(ny98omega1Pr, "Beta"),      QV_TEXT(ny98omega3Pr, "Exponential"),
        QV_TEXT(m3omegaPr, "Exponential"),  QV_TEXT(m10betaPr, "Uniform"),
        QV_TEXT(m10gammaPr, "Uniform"),     QV_TEXT(codonCatFreqsPr, "Dirichlet"),
        QV_TEXT(stateFreqPr, "Dirichlet"),  QV_TEXT(stateFreqsFixType, "Equal"),
        QV_TEXT(shapePr, "Uniform"),        QV_TEXT(pinvarPr, "Uniform"),
        QV_TEXT(ratecorrPr, "Uniform"),     QV_TEXT(covswitchPr, "Uniform"),
        QV_TEXT(symdirihyperPr, "Fixed"),   QV_TEXT(ratePr, "Fixed"),
        QV_TEXT(browncorrPr, "Fixed"),      QV_TEXT(brownscalePr, "Gammamean"),
        QV_TEXT(topologyPr, "Uniform"),     QV_TEXT(brlensPr, "Unconstrained"),
        QV_TEXT(unconstrainedPr, "Exponential"), QV_TEXT(clockPr, "Uniform"),
        QV_TEXT(speciationPr, "Uniform"),   QV_TEXT(extinctionPr, "Uniform"),
        QV_TEXT(treeHeightPr, "Exponential"), QV_TEXT(thetaPr, "Uniform"),
        QV_TEXT(growthPr, "Fixed"),         QV_TEXT(calWaitPr, "Uniform"),
        QV_TEXT(tratioFormat, "Ratio"),     QV_TEXT(revmatFormat, "Dirichlet"),
        QV_TEXT(ratemultFormat, "Scaled"),  QV_TEXT(inferAncStates, "No"),
        QV_TEXT(inferSiteRates, "No"),      QV_TEXT(inferPosSel, "No"),
    };
    return table;
}
#undef QV_TEXT

// Real fields with their defaults, as (field, values) with every element.
struct RealDefault {
    const char* field;
    // Returns a copy of the field as a vector, so scalars and arrays can be compared in the same
    // way.
    std::vector<QvlFlt> (*get)(const ModelParams&);
    std::vector<QvlFlt> expected;
};

// The element count comes from sizeof: tratioFix gives 1, tratioBeta 2 and m3omegaFix 3. The cast
// is right only for fields made of QvlFlt, so integer fields must not be listed with this macro.
// The variadic part lets the expected values contain commas.
#define QV_REAL(f, ...)                                                                  \
    {#f,                                                                                 \
     [](const ModelParams& m) {                                                          \
         const QvlFlt* p = reinterpret_cast<const QvlFlt*>(&m.f);                        \
         return std::vector<QvlFlt>(p, p + sizeof(m.f) / sizeof(QvlFlt));               \
     },                                                                                  \
     {__VA_ARGS__}}

// Expected values have to match to the last bit. The lower bound 9.999999747378752e-05, for
// example, is what a single-precision 1e-4 becomes when widened to double, so writing 1e-4 here
// would fail. Every element of an array must be listed, since vectors of different length are
// unequal.
const std::vector<RealDefault>& RealDefaults() {
    static const std::vector<RealDefault> table = {
        QV_REAL(tratioFix, 1.0),          QV_REAL(tratioBeta, 1.0, 1.0),
        QV_REAL(omegaFix, 1.0),           QV_REAL(omegaDir, 1.0, 1.0),
        QV_REAL(ny98omega1Fix, 0.1),      QV_REAL(ny98omega1Beta, 1.0, 1.0),
        QV_REAL(ny98omega3Fix, 2.0),      QV_REAL(ny98omega3Uni, 1.0, 50.0),
        QV_REAL(ny98omega3Exp, 1.0),      QV_REAL(m3omegaFix, 0.1, 1.0, 2.0),
        QV_REAL(m10betaExp, 1.0),         QV_REAL(m10betaUni, 0.0, 20.0),
        QV_REAL(m10betaFix, 1.0, 1.0),    QV_REAL(m10gammaExp, 1.0),
        QV_REAL(m10gammaUni, 0.0, 20.0),  QV_REAL(m10gammaFix, 1.0, 1.0),
        QV_REAL(codonCatFreqsFix, 0.3333333333333333, 0.3333333333333333, 0.3333333333333333),
        QV_REAL(codonCatFreqsDir, 1.0, 1.0, 1.0),
        QV_REAL(shapeFix, 0.5),           QV_REAL(shapeUni, 9.999999747378752e-05, 200.0),
        QV_REAL(shapeExp, 2.0),           QV_REAL(pinvarFix, 0.1),
        QV_REAL(pinvarUni, 0.0, 1.0),     QV_REAL(ratecorrFix, 0.0),
        QV_REAL(ratecorrUni, -1.0, 1.0),  QV_REAL(covswitchFix, 1.0, 1.0),
        QV_REAL(covswitchUni, 0.0, 100.0), QV_REAL(covswitchExp, 1.0),
        QV_REAL(symdirihyperFix, -1.0),   QV_REAL(symdirihyperUni, 0.0, 20.0),
        QV_REAL(symdirihyperExp, 2.0),    QV_REAL(rateDir, 1.0),
        QV_REAL(browncorrFix, 0.0),       QV_REAL(browncorrUni, -1.0, 1.0),
        QV_REAL(brownscaleFix, 10.0),     QV_REAL(brownscaleUni, 0.0, 100.0),
        QV_REAL(brownscaleGamma, 1.0, 10.0), QV_REAL(brownscaleGammaMean, 10.0),
        QV_REAL(brlensUni, 9.999999974752427e-07, 10.0), QV_REAL(brlensExp, 10.0),
        QV_REAL(speciationFix, 1.0),      QV_REAL(speciationUni, 0.0, 10.0),
        QV_REAL(speciationExp, 1.0),      QV_REAL(extinctionFix, 1.0),
        QV_REAL(extinctionUni, 0.0, 10.0), QV_REAL(extinctionExp, 1.0),
        QV_REAL(sampleProb, 1.0),         QV_REAL(treeHeightGamma, 1.0, 1.0),
        QV_REAL(treeHeightExp, 1.0),      QV_REAL(thetaFix, 1.0),
        QV_REAL(thetaUni, 0.0, 10.0),     QV_REAL(thetaExp, 1.0),
        QV_REAL(growthFix, 0.0),          QV_REAL(growthUni, 0.0, 100.0),
        QV_REAL(growthExp, 1.0),          QV_REAL(growthNorm, 0.0, 1.0),
        QV_REAL(calWaitFix, 1.0),         QV_REAL(calWaitUni, 0.0, 10000000.0),
        QV_REAL(calWaitExp, 0.1),
    };
    return table;
}
#undef QV_REAL

// For arrays whose elements share one value and are too long to list in a table. The caller must
// pass an n no larger than the array. EXPECT_EQ does not stop the loop, so each wrong element is
// reported with its index.
void ExpectAll(const QvlFlt* values, int n, QvlFlt expected, const char* field) {
    for (int i = 0; i < n; i++) {
        EXPECT_EQ(values[i], expected) << field << "[" << i << "]";
    }
}

// Checks one record against both tables and the remaining fields. It leaves out nStates on
// purpose, because SetModelDefaults does not write that field and its value depends on what ran
// before.
void ExpectDefaults(const ModelParams& mp) {
    EXPECT_EQ(mp.dataType, -1);
    // EXPECT_STREQ compares contents up to the terminator. Bytes left behind the terminator are
    // not seen here, only by the memcmp in AllRecordsAreIdenticalExceptTheStateCount.
    for (const TextDefault& t : TextDefaults()) {
        EXPECT_STREQ(t.get(mp), t.expected) << t.field;
    }
    for (const RealDefault& r : RealDefaults()) {
        // exact comparison: the defaults are specific doubles
        EXPECT_EQ(r.get(mp), r.expected) << r.field;
    }
    EXPECT_EQ(mp.numGammaCats, 4);
    EXPECT_EQ(mp.numBetaCats, 5);
    EXPECT_EQ(mp.numM10GammaCats, 4);
    EXPECT_EQ(mp.numM10BetaCats, 4);
    EXPECT_EQ(mp.numDirParams, 0);
    EXPECT_EQ(mp.numActiveConstraints, 0);
    // The count of active constraints is zero, yet each flag is checked too, because a stale flag
    // could take effect without the count.
    for (int k = 0; k < MAX_NUM_CONSTRAINTS; k++) EXPECT_EQ(mp.activeConstraints[k], 0);
    ExpectAll(mp.revmatFix, 6, 1.0, "revmatFix");
    ExpectAll(mp.revmatDir, 6, 1.0, "revmatDir");
    ExpectAll(mp.aaModelPrProbs, NUM_AA_MODELS, 0.0, "aaModelPrProbs");
    ExpectAll(mp.aaRevmatFix, NUM_AA_REVMAT, 1.0, "aaRevmatFix");
    ExpectAll(mp.aaRevmatDir, NUM_AA_REVMAT, 1.0, "aaRevmatDir");
    ExpectAll(mp.stateFreqsFix, MAX_STATE_FREQS, 0.0, "stateFreqsFix");
    ExpectAll(mp.stateFreqsDir, MAX_STATE_FREQS, 1.0, "stateFreqsDir");

    // The codon table must agree with the geneticCode text, which the text table expects to be
    // "Universal". The reference is filled fresh, and as universal is a true array, sizeof covers
    // all its NUM_CODONS entries.
    int universal[NUM_CODONS];
    FillGeneticCode("Universal", universal);
    EXPECT_EQ(std::memcmp(mp.codon, universal, sizeof universal), 0);
}

TEST(ModelDefaults, EveryRecordHoldsTheDefaults) {
    SetModelDefaults();
    // Samples the first and last record and two between them. The test below compares the other
    // records with record 0 byte by byte, so the two tests together cover the whole array.
    for (int d : {0, 1, 74, MAX_NUM_DIVS - 1}) {
        SCOPED_TRACE(d);
        ExpectDefaults(modelParams[d]);
    }
}

TEST(ModelDefaults, AllRecordsAreIdenticalExceptTheStateCount) {
    // leave traces of an earlier model: a code with more sense codons and
    // long keywords whose tails lie behind the default texts
    SetModelDefaults();
    ModelParams& dirty = modelParams[3];
    // SetCode is given only the division index, so the code name has to be in the record before
    // the call.
    SetModelText(dirty.geneticCode, "Ciliates");
    SetCode(3);
    // The default "4by4" and its terminator overwrite just the first five characters, so a plain
    // string copy would leave "-with-a-long-tail" behind them. In the same way "No" would leave
    // the "!" of "Yes!".
    SetModelText(dirty.nucModel, "Codon-with-a-long-tail");
    SetModelText(dirty.inferPosSel, "Yes!");
    // Makes record 3 differ from record 0 in the one field the reset leaves alone, which is why
    // the comparison below has to even out nStates.
    dirty.nStates = 63;
    SetModelDefaults();
    for (int d = 1; d < MAX_NUM_DIVS; d++) {
        // Works on a copy so that nStates can be equalised without changing the record. memcmp
        // then compares whole records, including the bytes behind the text terminators.
        ModelParams copy = modelParams[d];
        copy.nStates = modelParams[0].nStates;
        EXPECT_EQ(std::memcmp(&copy, &modelParams[0], sizeof copy), 0) << "record " << d;
    }
}

// Reading a new data block resets every setting: the defaults must overwrite
// whatever lset, prset and report wrote, including the codon tables.
TEST(ModelDefaults, ResetUndoesEarlierSettings) {
    SetModelDefaults();
    for (int d : {0, 5, MAX_NUM_DIVS - 1}) {
        ModelParams& mp = modelParams[d];
        mp.dataType = DNA;
        SetModelText(mp.nucModel, "Codon");
        SetModelText(mp.geneticCode, "Ciliates");
        SetCode(d);
        SetModelText(mp.coding, "Variable");
        SetModelText(mp.tratioPr, "Fixed");
        mp.tratioFix = 7.5;
        mp.shapeUni[0] = 3.0;
        // This index and the constraint index below lie far into their arrays, so a reset that
        // wrote only the first few elements would be noticed.
        mp.stateFreqsDir[199] = 4.0;
        mp.activeConstraints[29] = 1;
        mp.numActiveConstraints = 1;
        mp.numGammaCats = 9;
        SetModelText(mp.inferAncStates, "Yes");
    }
    SetModelDefaults();
    for (int d : {0, 5, MAX_NUM_DIVS - 1}) {
        SCOPED_TRACE(d);
        ExpectDefaults(modelParams[d]);
        EXPECT_EQ(modelParams[d].codon[48], STOP_CODON);  // TAA stops again
        // The reset puts dataType back to -1, and a division without a data type has no state
        // count.
        EXPECT_EQ(NumStates(d), -1);
    }
}

// The state count belongs to whoever computes it, not to the reset. Two records get different
// values, so writing one fixed number everywhere could not pass.
TEST(ModelDefaults, StateCountIsNotWritten) {
    SetModelDefaults();
    modelParams[0].nStates = 61;
    modelParams[9].nStates = 4;
    SetModelDefaults();
    EXPECT_EQ(modelParams[0].nStates, 61);
    EXPECT_EQ(modelParams[9].nStates, 4);
}

// No size is passed, so SetModelText takes it from the array type, and a bare char pointer would
// not do. "Abcdefgh" becomes "Abcd": four characters plus the terminator fill the flag field.
TEST(SetModelText, CutsTextToTheField) {
    char small[REPORT_FLAG_SIZE];
    SetModelText(small, "Yes");
    EXPECT_STREQ(small, "Yes");
    SetModelText(small, "Abcdefgh");
    EXPECT_STREQ(small, "Abcd");
    SetModelText(small, "");
    EXPECT_STREQ(small, "");
    // A null source is accepted and gives an empty text, just like "".
    SetModelText(small, nullptr);
    EXPECT_STREQ(small, "");
    char big[MODEL_TEXT_SIZE];
    // The text has to be longer than MODEL_TEXT_SIZE for the cut to happen. The last byte is kept
    // for the terminator, hence the expected length of one less.
    std::string longText(150, 'x');
    SetModelText(big, longText.c_str());
    EXPECT_EQ(std::strlen(big), static_cast<std::size_t>(MODEL_TEXT_SIZE - 1));
}

struct StatesCase {
    int dataType;
    const char* nucModel;
    const char* geneticCode;
    int expected;
};

TEST(NumStates, PerDataTypeAndModel) {
    // Codon counts are 64 minus the stop codons of the code: 61 for Universal with three stops, 60
    // for Vertmt with four and 63 for Ciliates with one. A doublet has 4 x 4 = 16 states. Code
    // names are case-sensitive, and an unknown one gives -1. For protein, restriction and standard
    // data the nucleotide texts are ignored.
    const StatesCase cases[] = {
        {-1, "4by4", "Universal", -1},
        {DNA, "4by4", "Universal", 4},
        {RNA, "4by4", "Vertmt", 4},
        {DNA, "Doublet", "Universal", 16},
        {RNA, "Doublet", "Ciliates", 16},
        {DNA, "Codon", "Universal", 61},
        {DNA, "Codon", "Vertmt", 60},
        {RNA, "Codon", "Mycoplasma", 62},
        {DNA, "Codon", "Yeast", 62},
        {DNA, "Codon", "Ciliates", 63},
        {RNA, "Codon", "Metmt", 62},
        {DNA, "Codon", "universal", -1},
        {DNA, "Codon", "Martian", -1},
        {DNA, "4By4", "Universal", 61},  // any other model text counts as codon
        {DNA, "", "Yeast", 62},
        {PROTEIN, "Codon", "Vertmt", 20},
        {RESTRICTION, "4by4", "Universal", 2},
        {STANDARD, "Doublet", "Universal", 10},
        {MIXED, "4by4", "Universal", -1},
        {CONTINUOUS, "4by4", "Universal", -1},
        {0, "4by4", "Universal", -1},
        {8, "4by4", "Universal", -1},
    };
    SetModelDefaults();
    for (const StatesCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.dataType) + " " + c.nucModel + " " + c.geneticCode);
        // The same record serves each case, which works because the three fields that matter are
        // overwritten every time. SetCode is not called, so the count has to follow the
        // geneticCode text and not the codon table stored in the record.
        ModelParams& mp = modelParams[2];
        mp.dataType = c.dataType;
        SetModelText(mp.nucModel, c.nucModel);
        SetModelText(mp.geneticCode, c.geneticCode);
        EXPECT_EQ(NumStates(2), c.expected);
    }
}

TEST(NumStates, RightAfterResetAndOutsideTheRecords) {
    SetModelDefaults();
    EXPECT_EQ(NumStates(0), -1);
    modelParams[MAX_NUM_DIVS - 1].dataType = PROTEIN;
    EXPECT_EQ(NumStates(MAX_NUM_DIVS - 1), 20);
    // Valid divisions run from 0 to MAX_NUM_DIVS - 1. The indices just outside either end must
    // give -1.
    EXPECT_EQ(NumStates(-1), -1);
    EXPECT_EQ(NumStates(MAX_NUM_DIVS), -1);
}

}  // namespace
}  // namespace qv
// clang-format on

// The information texts: about, acknowledgments, citations, disclaimer and
// version. Each is a framed block of lines 81 characters wide.
#include "include/qv_types.h"
#include "app/handlers.h"
#include "app/help_frame.h"

#include <string>

// The layout of these tables carries meaning.
// clang-format off

namespace qv {

namespace {

// "%s" in a line of text stands for the version of the program.
std::string WithVersion(const char* text) {
    // The margin of three blanks is added before the length is measured, so it counts towards
    // TEXT_LINE_WIDTH. "Quorvel v%s" has 11 characters, becomes 14 with the margin and then gets
    // TEXT_LINE_WIDTH - 14 blanks. A line that already has the full width is neither padded nor
    // cut; without the test the unsigned subtraction would wrap round to a huge count.
    std::string line = std::string("   ") + text;
    // The line is padded as written, so the version makes it longer.
    if (line.size() < static_cast<std::size_t>(TEXT_LINE_WIDTH)) line.append(TEXT_LINE_WIDTH - line.size(), ' ');
    // Replaces each marker in turn, and each search starts one place past the last replacement, so
    // the loop moves to the right. In "   Quorvel v%s" the marker is found at index 12; a version
    // of five characters put in place of the two makes the line three longer. A line without a
    // marker skips the loop.
    for (std::size_t at = line.find("%s"); at != std::string::npos; at = line.find("%s", at + 1))
        line.replace(at, 2, VERSION_NUMBER);
    // The result owns its characters, so the constant tables are never changed. In PrintInfoText
    // the temporary string lives until the PrintPaddedLine call that uses it has returned.
    return line;
}

// Shared by the five handlers below. The lines must end with nullptr, because the loop has no
// other stop and would read past a table that lacks it. Each line is passed through WithVersion
// just before it is printed, so the tables can hold the marker instead of a fixed version. Lines
// are not wrapped here: a text that is too long has to be broken by hand in its table.
void PrintInfoText(const char* title, const char* const* lines) {
    // The same separator is printed before the title and after the last line, which closes the
    // frame at both ends.
    PrintHelpSeparator();
    // The title does not pass through WithVersion, so a "%s" in it would not be replaced there.
    // The body lines use PrintPaddedLine instead, as WithVersion has already given them their
    // margin and padding.
    PrintTextLine(title);
    // Printed whatever the table holds, so a table with nothing but nullptr would still give a
    // frame with its title.
    PrintEmptyTextLine();
    for (const char* const* line = lines; *line != nullptr; line++) PrintPaddedLine(WithVersion(*line));
    // Reached on every call, since the loop ends at nullptr and there is no early return.
    PrintHelpSeparator();
}

// The marker is filled in by WithVersion and is not a printf format here. Any other percent sign
// in these tables would be kept as it stands.
const char* const kVersionText[] = {
    "Quorvel v%s",
    nullptr};

// In the formula the X between the two Pr terms is a times sign, while the X inside the brackets
// is the data matrix. For two trees with likelihoods 0.02 and 0.01 and priors of 0.5 each, Pr[X]
// is 0.01 + 0.005 = 0.015, and the posterior probabilities are 2/3 and 1/3. The file extensions
// and the commands sumt and sump are named as plain text, so a change to them must be repeated
// here. The last line carries the version marker.
const char* const kAboutText[] = {
    "Quorvel estimates phylogenies by Bayesian inference. From a matrix X of",
    "aligned characters it infers the posterior probabilities of the trees",
    "T1, T2, ..., Tn that the taxa can form. By Bayes's formula the",
    "posterior probability of tree Ti is",
    "",
    "   Pr[Ti | X] = Pr[X | Ti] X Pr[Ti] / Pr[X]",
    "",
    "The posterior probability Pr[Ti | X] is the probability of the tree",
    "given the data. It is the likelihood Pr[X | Ti], the probability of the",
    "data given the tree, times the prior probability Pr[Ti] of the tree,",
    "divided by Pr[X], the probability of the data summed over all trees,",
    "which makes the posterior probabilities of all trees add up to one. A",
    "tree alone does not fix the probability of the data: that also depends",
    "on the lengths of the branches and on the parameters of the model of",
    "character change. The likelihood of a tree is therefore an integral",
    "over all branch lengths and all values of the model parameters, each",
    "weighted by its prior probability.",
    "",
    "Neither this integral nor the sum over all trees can be computed",
    "exactly for more than a few taxa, so the program approximates the",
    "posterior distribution by Markov chain Monte Carlo (MCMC). It runs a",
    "Markov chain whose states are trees with branch lengths and values of",
    "the model parameters, and whose stationary distribution is the joint",
    "posterior distribution of all of them. Once the chain has reached that",
    "distribution, the fraction of its samples that hold a tree approximates",
    "the posterior probability of the tree. Heated chains run beside the",
    "cold one and now and then swap states with it, which helps the cold",
    "chain to move between the peaks of the posterior (Metropolis-coupled",
    "MCMC). The trees sampled, with their branch lengths, are written to a",
    "file with the \".t\" extension, and the values of the model parameters",
    "to a file with the \".p\" extension. The command \"sumt\" summarizes the",
    "trees and the command \"sump\" the parameters.",
    "",
    "Quorvel was written as one program for the whole road from the data to",
    "the summary of an analysis: reading NEXUS files, specifying models of",
    "nucleotide, amino-acid, restriction-site, standard and continuous",
    "characters, running the chains and summarizing their samples. It began",
    "with a few models of nucleotide substitution and grew, version by",
    "version, to partitioned data, codon and doublet models, covarion",
    "models, clock trees with calibrations, and diagnostics of convergence",
    "computed while the chains run. This is Quorvel v%s.",
    nullptr};

// This is what the command prints, whereas kAcknowledgments in help_texts_program.cpp is what help
// says about the command. It has no version marker, so WithVersion only adds the margin and the
// padding.
const char* const kAcknowledgmentsText[] = {
    "Many people have helped to make this program. We thank the colleagues",
    "who tested early versions, found the errors in them and suggested how",
    "to do better; the users who reported problems and sent the data files",
    "that showed them; and the colleague whose work made the parallel",
    "version of the program possible.",
    "",
    "We thank our families for their patience through the many evenings and",
    "weekends that went into the program.",
    "",
    "The work was funded by research grants from national science",
    "foundations and research councils, whose support we gratefully",
    "acknowledge.",
    nullptr};

// PrintHeader gives a shorter form of these terms in the banner, as a separate literal. A change
// to the warranty or to the free distribution therefore has to be made in both places.
const char* const kDisclaimerText[] = {
    "The program is provided as it is, without warranty of any kind, express",
    "or implied. Its authors are not responsible for any damage that results",
    "from its use, however it arises. The program, with its source code, its",
    "example data files and its executables, is distributed free of charge",
    "for academic use only.",
    nullptr};

// The hanging indents are part of the strings: a reference starts after three blanks and its
// further lines after six. WithVersion adds three more, so they appear at six and nine. A new
// reference should keep this pattern, with its line breaks set by hand. The version marker stands
// only in the entry for the program itself. Settings such as "prset aamodelpr=mixed" and "lset
// parsmodel=yes" are plain text too, and must follow any change in the spelling of those
// parameters.
const char* const kCitationsText[] = {
    "When you publish results obtained with this program, please cite the",
    "program and the models and methods that your analysis used. For each",
    "topic below a short note is followed by the places where the method",
    "was described; please consult the literature for the full references.",
    "",
    "The program. Please name the program and its version:",
    "",
    "   Quorvel v%s: Bayesian inference of phylogeny by Metropolis-coupled",
    "      Markov chain Monte Carlo.",
    "",
    "Bayesian phylogenetic inference. The posterior probabilities of trees,",
    "and their approximation by Markov chain Monte Carlo, were developed",
    "for phylogenetics in the following works:",
    "",
    "   Posterior probabilities of trees under a birth-death prior (J. Mol.",
    "      Evol., 1996).",
    "   A Markov chain Monte Carlo method for DNA sequences (Mol. Biol.",
    "      Evol., 1997).",
    "   Markov chain Monte Carlo for binary data on trees (J. Comput. Graph.",
    "      Stat., 1997).",
    "   Markov chain Monte Carlo over trees of aligned sequences",
    "      (Biometrics, 1999).",
    "   Markov chain Monte Carlo algorithms for the analysis of trees (Mol.",
    "      Biol. Evol., 1999).",
    "   Markov chain Monte Carlo for evolutionary trees from aligned",
    "      sequences (Statistics in Molecular Biology and Genetics, 1999).",
    "   Tree construction by Markov chain Monte Carlo (J. Am. Stat. Assoc.,",
    "      2000).",
    "",
    "Markov chain Monte Carlo. The chains move by proposals that are",
    "accepted or rejected by the Metropolis-Hastings rule:",
    "",
    "   The Metropolis algorithm (J. Chem. Phys., 1953).",
    "   Its generalization to proposals that are not symmetric",
    "      (Biometrika, 1970).",
    "",
    "The program runs several heated chains beside the cold chain and lets",
    "them swap states (Metropolis-coupled MCMC, or MC3):",
    "",
    "   Metropolis-coupled Markov chain Monte Carlo (Computing Science and",
    "      Statistics: Proceedings of the 23rd Symposium on the Interface,",
    "      1991).",
    "",
    "Models of nucleotide substitution have three structures. The 4by4",
    "models treat the four nucleotides as the states. The doublet model",
    "treats the two nucleotides of a pair in a stem region as one state of",
    "16:",
    "",
    "   A model of the paired sites of stem regions of RNA (Mol.",
    "      Phylogenet. Evol., 1994).",
    "",
    "The codon models treat the sense codons of the genetic code as the",
    "states:",
    "",
    "   A codon model with a nonsynonymous/synonymous rate ratio (Mol. Biol.",
    "      Evol., 1994).",
    "   A codon model built from nucleotide substitution rates (Mol. Biol.",
    "      Evol., 1994).",
    "",
    "Positive selection at single codon sites is inferred with models in",
    "which the nonsynonymous/synonymous rate ratio varies across sites:",
    "",
    "   Sites under positive selection, with the classes of the Ny98 model",
    "      (Genetics, 1998).",
    "",
    "The substitution models with one substitution type (nst=1) are the",
    "JC69 model and, with unequal base frequencies, the F81 model:",
    "",
    "   JC69: equal rates and equal frequencies (Mammalian Protein",
    "      Metabolism, 1969).",
    "   F81: equal rates and unequal frequencies (J. Mol. Evol., 1981).",
    "",
    "The models with two substitution types (nst=2), transitions and",
    "transversions, are the K80 model and, with unequal base frequencies,",
    "the HKY85 model:",
    "",
    "   K80: a transition/transversion rate ratio (J. Mol. Evol., 1980).",
    "   HKY85: the ratio with unequal frequencies (J. Mol. Evol., 1985).",
    "",
    "The model with six substitution types (nst=6) is the general",
    "time-reversible model (GTR):",
    "",
    "   GTR: the general time-reversible model (Lectures on Mathematics in",
    "      the Life Sciences, 1986).",
    "",
    "Amino-acid data are analysed with one of the fixed models below, with",
    "a mixture of them (prset aamodelpr=mixed), or with the Gtr model:",
    "",
    "Poisson --",
    "   All exchange rates and all frequencies equal, the amino-acid",
    "      counterpart of the JC69 model.",
    "",
    "Jones --",
    "   Exchange rates from a large set of protein sequences (Comput. Appl.",
    "      Biosci., 1992).",
    "",
    "Dayhoff --",
    "   Exchange rates from the accepted point mutations of closely related",
    "      proteins (Atlas of Protein Sequence and Structure, 1978).",
    "",
    "Mtrev --",
    "   Exchange rates of proteins encoded by the mitochondrial genome",
    "      (J. Mol. Evol., 1996).",
    "",
    "Mtmam --",
    "   Exchange rates of the mitochondrial proteins of mammals (J. Mol.",
    "      Evol., 1998).",
    "",
    "WAG --",
    "   Exchange rates estimated by maximum likelihood from many protein",
    "      families (Mol. Biol. Evol., 2001).",
    "",
    "Rtrev --",
    "   Exchange rates of the reverse transcriptases of retroviruses",
    "      (J. Mol. Evol., 2002).",
    "",
    "Cprev --",
    "   Exchange rates of proteins encoded by the chloroplast genome",
    "      (J. Mol. Evol., 2000).",
    "",
    "Blosum --",
    "   Exchange rates from the blocks substitution matrices (Proc. Natl.",
    "      Acad. Sci. USA, 1992).",
    "",
    "Vt --",
    "   Variable-time exchange rates estimated from many alignments",
    "      (J. Comput. Biol., 2000).",
    "",
    "Restriction sites are analysed with a model of two states, corrected",
    "for the sites that cannot be observed (lset coding):",
    "",
    "   Restriction sites and the correction for their coding bias",
    "      (Evolution, 1992).",
    "",
    "Standard (morphological) characters are analysed with the Mk model,",
    "corrected for the characters that are not recorded because they do",
    "not vary:",
    "",
    "   The Mk model of discrete morphological characters (Syst. Biol.,",
    "      2001).",
    "",
    "The covarion models let every site switch between a variable and an",
    "invariable state along the tree:",
    "",
    "   A covarion model with on and off states (Math. Biosci., 1998).",
    "   A covarion model of changes in the rate of evolution of a site",
    "      (Mol. Biol. Evol., 2001).",
    "   A test of the covarion model of nucleotide substitution (Mol. Biol.",
    "      Evol., 2002).",
    "",
    "Rates across sites vary as a discrete gamma distribution, possibly",
    "with a proportion of invariable sites, or as an autocorrelated gamma",
    "distribution, in which the rates of neighbouring sites are correlated:",
    "",
    "   Gamma-distributed rates and their discrete approximation (Mol. Biol.",
    "      Evol., 1993; J. Mol. Evol., 1994).",
    "   Gamma-distributed rates with invariable sites (Mol. Biol. Evol.,",
    "      1995).",
    "   The autocorrelated gamma model (Genetics, 1995).",
    "",
    "Ancestral states are inferred at the nodes of the constraints as",
    "marginal posterior probabilities of the states:",
    "",
    "   Marginal reconstruction of ancestral states (Genetics, 1995).",
    "   Ancestral states of protein sequences (J. Mol. Evol., 1996).",
    "",
    "The so-called parsimony model (lset parsmodel=yes) gives every",
    "character its own branch lengths; its maximum likelihood tree is the",
    "maximum parsimony tree:",
    "",
    "   The parsimony-equivalent model of character change (Bull. Math.",
    "      Biol., 1997).",
    nullptr};

}  // namespace

// Like the four handlers after it, this one reads no parameters and changes no setting in its own
// code; it only picks a title and a table for PrintInfoText.
int DoAbout() {
    // The title is free text and need not match the command name; here it is longer than "about".
    PrintInfoText("About the program", kAboutText);
    // PrintInfoText returns nothing, so there is no failure to report. CommandLine ends the
    // program under quitonerror only for ERROR, which these handlers never return.
    return NO_ERROR;
}

// Prints kAcknowledgmentsText, not the similarly named help text, which is out of reach here
// because it sits in the unnamed namespace of another file.
int DoAcknowledgments() {
    PrintInfoText("Acknowledgments", kAcknowledgmentsText);
    return NO_ERROR;
}

// The longest of the five texts. PrintInfoText has no pause of its own, so the lines follow one
// another without waiting for a key.
int DoCitations() {
    PrintInfoText("Citations", kCitationsText);
    return NO_ERROR;
}

// The manual command does not include these terms, because PrintReference collects the help texts
// of the commands and not what the commands print.
int DoDisclaimer() {
    PrintInfoText("Disclaimer", kDisclaimerText);
    return NO_ERROR;
}

// VERSION_NUMBER also feeds the banner, the title of the command reference and its default file
// name, so all of them agree with the version shown here.
int DoVersion() {
    PrintInfoText("Version", kVersionText);
    return NO_ERROR;
}

}  // namespace qv
// clang-format on

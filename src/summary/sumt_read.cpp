// Reading the tree files of sumt: opening each run's file, finding its last
// trees block, checking the files against each other, and replaying the
// block through the command parser into the split bookkeeping.
#include "include/qv_types.h"
#include "base/files.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/data_helpers.h"
#include "interpreter/execute.h"
#include "interpreter/namelist.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"
#include "summary/sample_files.h"
#include "summary/splits.h"
#include "summary/summary_params.h"
#include "summary/sumt.h"
#include "summary/tree_file_reader.h"

#include <cstring>
#include <string>
#include <vector>

namespace qv {

namespace {

// A tree line whose first branch carries a length: a ":" before its first ",".
bool HasLengthBeforeComma(const std::string& line) {
    // Without a comma find returns npos, the largest value, so any colon then counts. In
    // "(1:0.1,2:0.2)" the colon at 2 precedes the comma at 6; in "((1,2):0.1,3)" the comma at 3
    // comes first and the answer is false.
    const std::size_t colon = line.find(':');
    return colon != std::string::npos && colon < line.find(',');
}

bool EndsWith(const std::string& s, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    // The size test comes first because s.size() - n is unsigned and would wrap for a shorter
    // string.
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// The checks of the first pass, in their order. ERROR after a message.
int CheckBlock(const SumtRead& s, int run, const TreeBlock& b, const std::string& name) {
    // FindLastTreeBlock has just set the globals for this file, while the values in s come from
    // run 0 of the same tree number, so run 0 itself has nothing to compare.
    if (run > 0 && sumtBrlensDef != s.firstBrlensDef) {
        QuorvelPrint("%s   Tree files with and without brlens mixed\n", spacer);
        return ERROR;
    }
    if (CheckTreeBlock(b, name, sumtParams.burnin) == ERROR) return ERROR;
    if (run > 0 && numTreesInLastBlock != s.firstTreeCount) {
        QuorvelPrint("%s   Found %d trees in first file but %d trees in file %d\n", spacer, s.firstTreeCount,
                     numTreesInLastBlock, run + 1);
        return ERROR;
    }
    return NO_ERROR;
}

void ReportFirstFile(const TreeBlock& b, const std::string& name) {
    ReportTreeBlocks(b, name);
    if (sumtParams.numRuns > 1)
        QuorvelPrint("%s   Expecting the same number of trees in the last tree block of all files\n", spacer);
}

// Prints a list of taxon names, breaking lines at a width of 60.
int PrintTaxonList(const std::vector<int>& taxa) {
    QuorvelPrint("%s      ", spacer);
    const std::size_t n = taxa.size();
    int width = 0;
    for (std::size_t j = 0; j < n; j++) {
        std::string name;
        if (NameFromList(taxaNames, taxa[j] + 1, &name) == ERROR) {
            QuorvelPrint("%s   Error getting taxon names \n", spacer);
            return ERROR;
        }
        const int len = static_cast<int>(name.size());
        // Each name is charged two extra columns for its ", ". Five names of 10 characters use
        // exactly 60 and stay together; a sixth would make 72 and starts a new line.
        if (width + len + 2 > 60) {
            QuorvelPrint("\n%s      ", spacer);
            width = 0;
        }
        width += len + 2;
        // One name stands alone, two read "A and B", three read "A, B, and C".
        if (n == 1)
            QuorvelPrint("%s\n", name.c_str());
        else if (j + 1 < n)
            QuorvelPrint(n == 2 ? "%s " : "%s, ", name.c_str());
        else
            QuorvelPrint("and %s\n", name.c_str());
    }
    QuorvelPrint("\n");
    return NO_ERROR;
}

}  // namespace

// A taxon flagged both absent and pruned is listed as absent only. An empty list prints nothing,
// not even its heading.
int PrintAbsentAndPruned() {
    std::vector<int> absent, pruned;
    for (int i = 0; i < numTaxa; i++) {
        if (absentTaxa[i] == 1)
            absent.push_back(i);
        else if (prunedTaxa[i] == 1)
            pruned.push_back(i);
    }
    if (!absent.empty()) {
        if (absent.size() == 1)
            QuorvelPrint("%s   The following species was absent from trees:\n", spacer);
        else
            QuorvelPrint("%s   The following %d species were absent from trees:\n", spacer,
                         static_cast<int>(absent.size()));
        if (PrintTaxonList(absent) == ERROR) return ERROR;
    }
    if (!pruned.empty()) {
        if (pruned.size() == 1)
            QuorvelPrint("%s   The following species was pruned from trees:\n", spacer);
        else
            QuorvelPrint("%s   The following %d species were pruned from trees:\n", spacer,
                         static_cast<int>(pruned.size()));
        if (PrintTaxonList(pruned) == ERROR) return ERROR;
    }
    return NO_ERROR;
}

namespace {

// Compares taxon by taxon, so equal numbers of pruned taxa are not enough. Both vectors must
// already hold numTaxa entries, which CheckAbsentAndPruned sees to before the first comparison.
bool MatchesFirstFile(const SumtRead& s) {
    for (int i = 0; i < numTaxa; i++)
        if (prunedTaxa[i] != s.firstPruned[i] || absentTaxa[i] != s.firstAbsent[i]) return false;
    return true;
}

// The record of the first file's absent and pruned taxa: kept, printed or
// compared, depending on the file.
int CheckAbsentAndPruned(SumtRead& s, int run) {
    const int m = sumtParams.numRuns;
    const bool firstTreeNo = s.treeNo == 0;
    // Recorded once and kept for all later tree numbers. With a single run there is neither a
    // record nor a comparison.
    if (firstTreeNo && run == 0 && m > 1) {
        s.firstPruned.assign(prunedTaxa, prunedTaxa + numTaxa);
        s.firstAbsent.assign(absentTaxa, absentTaxa + numTaxa);
    }
    // Every file after the first is compared with the first, the last file
    // of the first tree number too, before the lists are printed.
    const bool compare = m > 1 && !(firstTreeNo && run == 0);
    if (compare && !MatchesFirstFile(s)) {
        QuorvelPrint("\n\n%s   Mismatch in the absent or pruned taxa\n", spacer);
        return ERROR;
    }
    // Printed once per command, after the last run of the first tree number, when its files have
    // been found to agree.
    if (firstTreeNo && run == m - 1) return PrintAbsentAndPruned();
    return NO_ERROR;
}

// The two global counters describe just the file replayed last. With 2 runs of 1000 trees and 750
// sampled in each, run 0 records 750, run 1 must match it, and the report gives 2000 trees read
// and 1500 sampled. BrlensVals depends on this equality when it multiplies one file's count by the
// number of runs.
int CheckTreeCounts(SumtRead& s, int run) {
    const int m = sumtParams.numRuns;
    s.totalSampled += numSumTreesSampled;
    if (m == 1) {
        s.perFileSampled = numSumTreesSampled;
        QuorvelPrint("%s   Read %d trees from last tree block (sampling %d of them)\n", spacer, numSumtTrees,
                     numSumTreesSampled);
    } else {
        if (run == 0) {
            s.perFileSampled = numSumTreesSampled;
        } else if (numSumTreesSampled != s.perFileSampled) {
            QuorvelPrint("%s%s   Found %d post-burnin trees in the first file but %d post-burnin trees in file %d\n",
                         run == m - 1 ? "\n\n" : "", spacer, s.perFileSampled, numSumTreesSampled, run + 1);
            return ERROR;
        }
        if (run == m - 1) {
            QuorvelPrint("%s   Read a total of %d trees in %d files (sampling %d of them)\n", spacer, m * numSumtTrees,
                         m, s.totalSampled);
            QuorvelPrint("%s      (Each file contained %d trees of which %d were sampled)\n", spacer, numSumtTrees,
                         numSumTreesSampled);
        }
    }
    if (numSumTreesSampled == 0) {
        QuorvelPrint("%s   No trees read in\n", spacer);
        return ERROR;
    }
    return NO_ERROR;
}

// Goes over the file twice: FindLastTreeBlock locates the last block and counts its trees,
// CheckBlock judges the result, and only then does ReplayTreeBlock feed the trees to the split
// tables, so a file refused by CheckBlock adds nothing to them. On an error the file stays open in
// s.treeFile, and FailSumt passes it on.
int ReadRunFile(SumtRead& s, int run) {
    // CheckTreeCounts reads these as the counts of this file alone, so they restart for each run.
    numSumTreesSampled = numSumtTrees = 0;
    if (OpenSumtTreeFile(s, run, s.treeNo == 0 && run == 0) == ERROR) return ERROR;
    const std::string name = SumtTreeFileName(s.stem, run);
    TreeBlock block;
    FindLastTreeBlock(s.treeFile, &block);
    if (CheckBlock(s, run, block, name) == ERROR) return ERROR;
    if (run == 0) {
        ReportFirstFile(block, name);
        s.firstBrlensDef = sumtBrlensDef;
        s.firstTreeCount = numTreesInLastBlock;
        // Done at run 0 only, because all runs of a tree number add to the same tables.
        if (AllocBits(numTaxa) == ERROR) return ERROR;
        if (sumtParams.numTrees == 1)
            QuorvelPrint("\n%s   Tree reading status:\n\n", spacer);
        else
            QuorvelPrint("\n%s   Tree reading status for tree %d:\n\n", spacer, s.treeNo + 1);
        PrintProgressScale();
    }
    if (ReplayTreeBlock(s.treeFile, block, run) == ERROR) return ERROR;
    if (run == sumtParams.numRuns - 1) FinishProgressLine();
    if (CheckAbsentAndPruned(s, run) == ERROR) return ERROR;
    if (CheckTreeCounts(s, run) == ERROR) return ERROR;
    SafeFclose(&s.treeFile);
    return NO_ERROR;
}

}  // namespace

// Call it right after FindLastTreeBlock for the same file, since the tree count comes from the
// global. Unterminated blocks and comments are tested first because without an End the line range
// and the count mean little. An otherwise well-formed file without a trees block has start and end
// both 0 and is stopped by the count of 0.
int CheckTreeBlock(const TreeBlock& b, const std::string& name, int burnin) {
    const char* file = name.c_str();
    if (b.unterminatedBlock) {
        QuorvelPrint("%s   Unterminated tree block in file %s. You probably need to\n", spacer, file);
        QuorvelPrint("%s   add a new line to the end of the file with \"End;\" on it.\n", spacer);
        return ERROR;
    }
    if (b.unterminatedComment) {
        QuorvelPrint("%s   Unterminated comment in file %s\n", spacer, file);
        return ERROR;
    }
    if (b.formatError) {
        QuorvelPrint("%s   Found formatting errors in file %s\n", spacer, file);
        return ERROR;
    }
    if (b.start > b.end) {
        QuorvelPrint("%s   Problem reading tree file %s\n", spacer, file);
        return ERROR;
    }
    if (numTreesInLastBlock == 0) {
        QuorvelPrint("%s   No trees were found in last tree block of file %s\n", spacer, file);
        return ERROR;
    }
    if (numTreesInLastBlock < burnin) {
        QuorvelPrint("%s   No trees are sampled as the burnin exceeds the number of trees in last block\n", spacer);
        QuorvelPrint("%s   Try setting burnin to a number less than %d\n", spacer, numTreesInLastBlock);
        return ERROR;
    }
    return NO_ERROR;
}

void ReportTreeBlocks(const TreeBlock& b, const std::string& name) {
    if (b.numBlocks == 1) {
        QuorvelPrint("%s   Found one tree block in file \"%s\" with %d trees in last block\n", spacer, name.c_str(),
                     numTreesInLastBlock);
    } else {
        QuorvelPrint("%s   Found %d tree blocks in file \"%s\" with %d trees in last block\n", spacer, b.numBlocks,
                     name.c_str(), numTreesInLastBlock);
        QuorvelPrint("%s   Only the %d trees in last tree block will be summarized\n", spacer, numTreesInLastBlock);
    }
}

// Tree numbers run from 0 in the code and from 1 in file names: with two trees and the filename
// "data" the stems are data.tree1 and data.tree2, with one tree just data.
std::string SumtStem(int treeNo) {
    if (sumtParams.numTrees > 1) return FormatString("%s.tree%d", sumtParams.fileName.c_str(), treeNo + 1);
    return sumtParams.fileName;
}

std::string SumtTreeFileName(const std::string& stem, int run) {
    // A single run has no run suffix. Otherwise it follows the tree suffix, as in
    // data.tree2.run1.t.
    if (sumtParams.numRuns == 1) return stem + ".t";
    return FormatString("%s.run%d.t", stem.c_str(), run + 1);
}

int OpenSumtTreeFile(SumtRead& s, int run, bool report) {
    const std::string name = SumtTreeFileName(s.stem, run);
    LineEnds ends;
    if (!ProbeLineEnds(name.c_str(), false, &ends)) {
        // SumtTreeFileName adds ".t" itself, so with one run a stem of "data.t" would look for
        // data.t.t.
        if (EndsWith(s.stem, ".t")) {
            QuorvelPrint("%s   You probably need to remove '.t' from 'Filename'\n", spacer);
            QuorvelPrint("%s   Also make sure that 'Nruns' and 'Ntrees' are set correctly\n", spacer);
        } else {
            QuorvelPrint("%s   Make sure that 'Nruns' and 'Ntrees' are set correctly\n", spacer);
        }
        return ERROR;
    }
    const int term = ends.term;
    if (report) {
        if (PrintLineTermination(term) == ERROR) return ERROR;
        // Every other file is compared with this value, including those that BrlensVals opens
        // again, so the call with report set has to come first.
        s.lineTerm = term;
        if (sumtParams.numRuns == 1)
            QuorvelPrint("%s   Examining file ...\n", spacer);
        else
            QuorvelPrint("%s   Examining first file ...\n", spacer);
    } else if (term != s.lineTerm) {
        QuorvelPrint("%s   Inconsistent line termination for file %d\n", spacer, run + 1);
        return ERROR;
    }
    s.treeFile = OpenTextFileR(name.c_str());
    return s.treeFile == nullptr ? ERROR : NO_ERROR;
}

// Walks the file token by token and keeps its state across lines. Each trees block overwrites the
// start, end and tree count of the one before it, so the last block is what remains. Tree
// statements are counted here, not interpreted.
void FindLastTreeBlock(FILE* fp, TreeBlock* block) {
    *block = TreeBlock();
    numTreesInLastBlock = 0;
    bool commentOpen = false, afterBegin = false, inTreeBlock = false;
    int treesInBlock = 0;
    std::string line;
    std::rewind(fp);
    for (int lineNum = 0; ReadSampleLine(fp, line); lineNum++) {
        // The tokenizer reads through this pointer into the buffer of line, so it is set again
        // after each read and cleared below before line is destroyed.
        sumtTokenP = line.c_str();
        for (;;) {
            int kind = TOKEN_NONE;
            GetSumtToken(&kind);
            const char* tkn = sumtToken;
            if (tkn[0] == '\0') break;
            // A comment may span lines, since commentOpen is not reset for each line. Brackets do
            // not nest: the first closing one ends the comment.
            if (std::strcmp(tkn, "[") == 0) {
                commentOpen = true;
                continue;
            }
            if (std::strcmp(tkn, "]") == 0) {
                commentOpen = false;
                continue;
            }
            if (commentOpen) continue;
            // After a Begin only the word Trees is looked for, so the contents and the End of
            // another kind of block pass without being taken for format errors.
            if (afterBegin) {
                if (IsSame(tkn, "Trees") == 1) {
                    inTreeBlock = true;
                    block->start = lineNum;
                    treesInBlock = 0;
                    afterBegin = false;
                }
            } else if (IsSame(tkn, "Begin") == 1) {
                afterBegin = true;
            } else if (IsSame(tkn, "End") == 1) {
                if (inTreeBlock) {
                    block->end = lineNum;
                    block->numBlocks++;
                    inTreeBlock = false;
                } else {
                    QuorvelPrint("%s   Found inappropriate \"End\" statement in file\n", spacer);
                    block->formatError = true;
                }
                // Copied at End, so trees in a block that is still open are not in the count.
                numTreesInLastBlock = treesInBlock;
            } else if (IsSame(tkn, "Tree") == 1) {
                if (!inTreeBlock) {
                    QuorvelPrint("%s   Found a \"Tree\" statement that is not in a tree block\n", spacer);
                    block->formatError = true;
                } else {
                    // The first tree of a block decides for the whole block, by a colon anywhere
                    // in its line. The stricter test below runs for each tree and keeps the answer
                    // of the last.
                    if (++treesInBlock == 1) sumtBrlensDef = line.find(':') != std::string::npos ? 1 : 0;
                    block->lastTreeBrlens = HasLengthBeforeComma(line);
                }
            }
        }
    }
    sumtTokenP = nullptr;
    block->unterminatedBlock = inTreeBlock;
    block->unterminatedComment = commentOpen;
    block->numTrees = numTreesInLastBlock;
}

int ReplayTreeBlock(FILE* fp, const TreeBlock& block, int run) {
    expecting = Expecting(TOKEN_COMMAND);
    // Lets DoSumt recognize a nested sumt while the lines run. Both ways out clear it again.
    inSumtBlock = 1;
    // Taxon numbers translated for the previous file must not carry over to this one.
    ResetTranslateTable();
    std::rewind(fp);
    std::string line;
    int lineNum = 0;
    for (; lineNum <= block.start && ReadSampleLine(fp, line); lineNum++) {}
    for (; lineNum < block.end && ReadSampleLine(fp, line); lineNum++) {
        runIndex = run;
        if (ParseCommand(line.c_str()) != NO_ERROR) {
            inSumtBlock = 0;
            return ERROR;
        }
    }
    inSumtBlock = 0;
    return NO_ERROR;
}

void PrintProgressScale() {
    QuorvelPrint("%s   0      10      20      30      40      50      60      70      80      90     100\n", spacer);
    QuorvelPrint("%s   v-------v-------v-------v-------v-------v-------v-------v-------v-------v-------v\n", spacer);
    QuorvelPrint("%s   *", spacer);
    // The scale is 81 columns wide. The star just printed fills the first and is not counted,
    // which leaves the 80 that FinishProgressLine fills up to.
    numAsterices = 0;
}

void FinishProgressLine() {
    for (; numAsterices < 80; numAsterices++) QuorvelPrint("*");
    QuorvelPrint("\n\n");
}

int ReadSumtTreeFiles(SumtRead& s) {
    // The total belongs to one tree number, while s lives through the whole command.
    s.totalSampled = 0;
    for (int run = 0; run < sumtParams.numRuns; run++)
        if (ReadRunFile(s, run) == ERROR) return ERROR;
    return NO_ERROR;
}

}  // namespace qv

// The translate and tree commands of a replayed trees block: the translate
// table, the Newick description of each tree built token by token by the
// node builder (tree/newick_builder.h), and the end of each tree (burn-in,
// rooting at the outgroup, pruning, counting of its splits or writing of its
// branch lengths).
//
// A description is read into a rooted binary form. When the base of the
// description receives a third child, the new node becomes the root with
// the old base as its left child (the builder raises it; it is marked
// isExtraRoot); the tree is then unrooted, and a length or a move down from
// such a node applies to its left child. The finished unrooted form hangs
// from a tip.
#include "summary/tree_file_reader.h"

#include "include/qv_types.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/command_table.h"
#include "interpreter/data.h"
#include "interpreter/data_helpers.h"
#include "interpreter/execute.h"
#include "interpreter/namelist.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"
#include "tree/branch_length.h"
#include "summary/comp_tree_lists.h"
#include "summary/handlers.h"
#include "summary/splits.h"
#include "summary/summary_command.h"
#include "summary/summary_params.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qv {

namespace {

int PoolSize() { return SumtPoolSize(); }

// A failure of the tree reader: the message is printed by the caller, the
// replay stops.
int StopReading() {
    inSumtBlock = 0;
    return ERROR;
}

// A new node keeps one node of the pool free for the root node of a rooted
// tree.
bool NoRoomForNode() {
    if (sumtBuilder.HasRoom()) return false;
    QuorvelPrint("%s   Too many nodes on sumt tree\n", spacer);
    return true;
}

void ClearNode(SumtNode* p) {
    p->left = p->right = p->anc = nullptr;
    p->index = 0;
    p->isExtraRoot = 0;
    p->isTip = 0;
    p->label[0] = '\0';
    p->length = 0.0;
}

void StartTree() {
    for (int i = 0; i < PoolSize(); i++) ClearNode(&sumtNodes[i]);
    sumtRoot = nullptr;
    NewickShape shape;
    shape.capacity = PoolSize() - 1;
    shape.basal = NewickBasal::Raise;
    sumtBuilder.Start(shape);
    numSumtTaxa = 0;
    foundSumtColon = 0;
    isSumtTreeRooted = 1;
    for (int i = 0; i < numTaxa; i++) tempSet[i] = 0;
}

// What the builder said of a new member; a member raised above the base
// makes the tree unrooted.
int Joined(NewickStatus status, bool isTip) {
    if (status == NewickStatus::NotBifurcating) {
        if (isTip)
            QuorvelPrint("%s   Tree is not bifurcating\n", spacer);
        else
            QuorvelPrint("\n   ERROR: Tree is not bifurcating\n");
        return StopReading();
    }
    if (sumtBuilder.Top() != 0) isSumtTreeRooted = 0;
    return NO_ERROR;
}

int OpenNode() {
    if (sumtBuilder.Count() > 0 && NoRoomForNode()) return StopReading();
    if (Joined(sumtBuilder.Open(), false) == ERROR) return ERROR;
    expecting = Expecting(TOKEN_LPAREN) | Expecting(TOKEN_WORD) | Expecting(TOKEN_NUMBER);
    return NO_ERROR;
}

// Places taxon (from 0) as a new tip labelled name.
int AddTip(int taxon, const std::string& name) {
    if (Joined(sumtBuilder.Tip(name), true) == ERROR) return ERROR;
    sumtBuilder.SetTaxon(sumtBuilder.Current(), taxon);
    tempSet[taxon] = 1;
    numSumtTaxa++;
    return NO_ERROR;
}

// The taxon name that a label of the translate table stands for.
int TranslatedName(const char* label, const char* unreadable, std::string* name) {
    int index = 0;
    if (CheckString(label, transTo, &index) == ERROR) {
        QuorvelPrint("%s   Could not find taxon %s in list of translation taxa\n", spacer, label);
        return ERROR;
    }
    if (NameFromList(transFrom, index, name) == ERROR) {
        QuorvelPrint("%s   %s \n", spacer, unreadable);
        return ERROR;
    }
    return NO_ERROR;
}

// A tip given by its name, or by a label of the translate table.
int ReadNamedTip(const char* tkn, const char* unreadable) {
    std::string name = tkn;
    if (isTranslateDef == 1 && TranslatedName(tkn, unreadable, &name) == ERROR) return StopReading();
    int index = 0;
    if (CheckString(name.c_str(), taxaNames, &index) == ERROR || index < 1 || index > numTaxa) {
        QuorvelPrint("%s   Could not find taxon %s in list of taxa\n", spacer, name.c_str());
        return StopReading();
    }
    if (tempSet[index - 1] == 1) {
        QuorvelPrint("%s   Taxon name %s already used in tree\n", spacer, name.c_str());
        return StopReading();
    }
    return AddTip(index - 1, name);
}

int ReadWordTip(const char* tkn) {
    if (NoRoomForNode()) return StopReading();
    if (ReadNamedTip(tkn, "Error getting taxon names") == ERROR) return ERROR;
    expecting = Expecting(TOKEN_COMMA) | Expecting(TOKEN_RPAREN);
    if (sumtBrlensDef == 1) expecting |= Expecting(TOKEN_COLON);
    return NO_ERROR;
}

// Without a translate table a number is a taxon name or, failing that, a
// taxon number from 1.
int ReadNumberedTip(const char* tkn) {
    int index = 0;
    if (CheckString(tkn, taxaNames, &index) == NO_ERROR && index >= 1 && index <= numTaxa) {
        if (tempSet[index - 1] == 1) {
            QuorvelPrint("%s   Taxon %d has already been used in tree\n", spacer, index);
            return StopReading();
        }
    } else {
        index = IntValueOf(tkn);
        if (index < 1 || index > numTaxa) {
            QuorvelPrint("%s   Taxon number is out of range\n", spacer);
            return StopReading();
        }
        if (tempSet[index - 1] == 1) {
            QuorvelPrint("%s   Taxon name %d has already been used in tree\n", spacer, index);
            return StopReading();
        }
    }
    std::string name;
    if (NameFromList(taxaNames, index, &name) == ERROR) {
        QuorvelPrint("%s   Error getting taxon names \n", spacer);
        return StopReading();
    }
    return AddTip(index - 1, name);
}

int ReadNumberTip(const char* tkn) {
    if (NoRoomForNode()) return StopReading();
    const int rc = isTranslateDef == 1 ? ReadNamedTip(tkn, "Error getting partition names") : ReadNumberedTip(tkn);
    if (rc == ERROR) return ERROR;
    expecting = Expecting(TOKEN_COMMA) | Expecting(TOKEN_COLON) | Expecting(TOKEN_RPAREN);
    return NO_ERROR;
}

int ReadLength(const char* tkn) {
    double length = 0.0;
    if (ReadBranchLengthToken(tkn, &length) == ERROR) return StopReading();
    sumtBuilder.Length(length);
    foundSumtColon = 0;
    expecting = Expecting(TOKEN_COMMA) | Expecting(TOKEN_RPAREN);
    return NO_ERROR;
}

// "," and ")": from the current node to its parent, or from a basal node of
// an unrooted description to its left child.
int MoveDown(bool closing) {
    if ((closing ? sumtBuilder.Close() : sumtBuilder.Next()) == NewickStatus::TooManyClosings) {
        QuorvelPrint("%s   Too many closing parentheses or commas in tree\n", spacer);
        return StopReading();
    }
    if (closing) {
        expecting = Expecting(TOKEN_COMMA) | Expecting(TOKEN_RPAREN) | Expecting(TOKEN_SEMICOLON);
        if (sumtBrlensDef == 1) expecting |= Expecting(TOKEN_COLON);
    } else {
        expecting = Expecting(TOKEN_WORD) | Expecting(TOKEN_NUMBER) | Expecting(TOKEN_LPAREN);
    }
    return NO_ERROR;
}

bool HasBinaryShape(const SumtNode* p) {
    if (p == nullptr) return true;
    const bool none = p->left == nullptr && p->right == nullptr;
    const bool two = p->left != nullptr && p->right != nullptr;
    return (none || two) && HasBinaryShape(p->left) && HasBinaryShape(p->right);
}

// Every node has two children or none, except the root, which has one: the
// root node of a rooted tree, or the root tip of an unrooted one.
bool IsBifurcating() {
    const SumtNode* r = sumtRoot;
    if (r == nullptr || r->left == nullptr || r->right != nullptr) return false;
    if (isSumtTreeRooted == 0 && r->isTip != 1) return false;
    return HasBinaryShape(r->left);
}

// One line of progress: the stars follow the trees of all runs.
void ShowProgress(int t) {
    const int total = numTreesInLastBlock * sumtParams.numRuns;
    if (total > 79) {
        const double done = (t + numTreesInLastBlock * runIndex) / (total / 80.0);
        if (static_cast<int>(done) > numAsterices) {
            QuorvelPrint("*");
            numAsterices++;
        }
    } else if (total > 0) {
        for (int i = 0; i < 80 / total; i++) {
            QuorvelPrint("*");
            numAsterices++;
        }
    }
}

// The nodes of the builder in the pool, at the same positions.
void PlaceBuiltTree() {
    LinkBuiltNodes(sumtBuilder, sumtNodes);
    for (int i = 0; i < sumtBuilder.Count(); i++) {
        const NewickNode& n = sumtBuilder[i];
        SumtNode* p = &sumtNodes[i];
        p->isExtraRoot = n.raised ? 1 : 0;
        p->length = n.length;
        if (!n.isTip) continue;
        p->isTip = 1;
        p->index = n.taxon;
        std::snprintf(p->label, sizeof p->label, "%s", n.label.c_str());
    }
    sumtRoot = sumtBuilder.Top() >= 0 ? &sumtNodes[sumtBuilder.Top()] : nullptr;
}

// Roots a finished rooted description: a root node above the node the
// description ended at, which must be its base.
int AddRootNode() {
    SumtNode* base = &sumtNodes[sumtBuilder.Current() >= 0 ? sumtBuilder.Current() : 0];
    if (base->anc != nullptr) {
        QuorvelPrint("%s   Tree is not rooted correctly\n", spacer);
        return ERROR;
    }
    if (sumtBuilder.Count() >= PoolSize()) {
        QuorvelPrint("%s   Too many nodes on sumt tree\n", spacer);
        return ERROR;
    }
    SumtNode* root = &sumtNodes[sumtBuilder.Count()];
    ClearNode(root);
    root->left = base;
    base->anc = root;
    sumtRoot = root;
    return NO_ERROR;
}

void ClearDeletedTaxa() {
    for (int i = 0; i < numTaxa; i++)
        if (taxaInfo[i].isDeleted == 1) sumTaxaFound[i] = 0;
}

// The file being compared (0 or 1).
int CompFile() { return fileNum == 1 ? 1 : 0; }

// The finished tree, after burn-in: reshaped at the outgroup and numbered.
int PrepareSampledTree() {
    PlaceBuiltTree();
    if (isSumtTreeRooted == 1 && AddRootNode() == ERROR) return ERROR;
    if (!IsBifurcating()) {
        QuorvelPrint("%s   Tree is not bifurcating\n", spacer);
        return ERROR;
    }
    // comparetree counts the kept trees of both files in numSumTreesSampled.
    const bool firstOfFile = comparingFiles == 1 ? numCompTreesSampled[CompFile()] == 1 : numSumTreesSampled == 1;
    if (firstOfFile && CheckSumtSpecies() == ERROR) return ERROR;
    if (PruneSumt() == ERROR) return ERROR;
    if (firstOfFile) ClearDeletedTaxa();
    if (isSumtTreeRooted == 0) {
        if (RootSumtTree(sumtRoot, numSumtTaxa, outGroupNum) == ERROR) return ERROR;
        if (DerootSumtTree(sumtRoot, numSumtTaxa, outGroupNum) == ERROR) return ERROR;
    }
    int next = numTaxa;
    FinishSumtTree(sumtRoot, &next, isSumtTreeRooted);
    return NO_ERROR;
}

}  // namespace

void ResetTranslateTable() {
    numTranslates = whichTranslate = isTranslateDef = 0;
    const std::size_t room = static_cast<std::size_t>(numTaxa) * TAXON_NAME_ROOM;
    for (char* list : {transFrom, transTo}) {
        if (list == nullptr || room == 0) continue;
        InitNameList(list, room);
    }
}

int DoTranslateParm(char* parmName, char* tkn) {
    (void)parmName;
    if (defMatrix == 0) {
        QuorvelPrint("%s   A matrix must be specified before a translate command can be used\n", spacer);
        return ERROR;
    }
    if (inSumtBlock == 0) {
        QuorvelPrint("%s   You must be in a trees block to read a translate command\n", spacer);
        return ERROR;
    }
    if (isTranslateDef == 1) {
        QuorvelPrint("%s   A translation has already been defined for this tree block\n", spacer);
        return ERROR;
    }
    if (expecting == Expecting(TOKEN_WORD) || expecting == Expecting(TOKEN_NUMBER)) {
        if (numTranslates == numTaxa) {
            QuorvelPrint("%s   Too many entries in translation table\n", spacer);
            return ERROR;
        }
        // An entry must fit the name buffers that later read it back.
        if (std::strlen(tkn) >= static_cast<std::size_t>(TAXON_NAME_ROOM)) {
            QuorvelPrint("%s   Entry %d of the translation table is too long\n", spacer, numTranslates + 1);
            return ERROR;
        }
        char* list = whichTranslate == 0 ? transTo : transFrom;
        int index = 0;
        if (CheckString(tkn, list, &index) == NO_ERROR) {
            QuorvelPrint("%s   Already found name (%s) in list\n", spacer, tkn);
            return ERROR;
        }
        int count = 0;
        if (AddToString(tkn, list, &count) == ERROR || count != numTranslates + 1) {
            QuorvelPrint("%s   Problem adding taxon %s to list\n", spacer, tkn);
            return ERROR;
        }
        if (whichTranslate == 0) {
            whichTranslate = 1;
            expecting = Expecting(TOKEN_WORD) | Expecting(TOKEN_NUMBER);
        } else {
            whichTranslate = 0;
            expecting = Expecting(TOKEN_COMMA) | Expecting(TOKEN_SEMICOLON);
        }
    } else if (expecting == Expecting(TOKEN_COMMA)) {
        numTranslates++;
        expecting = Expecting(TOKEN_WORD) | Expecting(TOKEN_NUMBER);
    }
    return NO_ERROR;
}

int DoTranslate() {
    if (inSumtBlock == 0) {
        QuorvelPrint("%s   You must be in a trees block to read a translate command\n", spacer);
        return ERROR;
    }
    numTranslates++;
    isTranslateDef = 1;
    return NO_ERROR;
}

int DoTreeParm(char* parmName, char* tkn) {
    (void)parmName;
    if (defMatrix == 0) {
        QuorvelPrint("%s   A matrix must be specified before a tree can be read in\n", spacer);
        return StopReading();
    }
    if (inSumtBlock == 0 || sumtNodes == nullptr) {
        QuorvelPrint("%s   You must be in a trees block to read a tree\n", spacer);
        return StopReading();
    }
    if (expecting == Expecting(TOKEN_PARAMETER)) {
        expecting = Expecting(TOKEN_EQUALS);
        return NO_ERROR;
    }
    if (expecting == Expecting(TOKEN_EQUALS)) {
        StartTree();
        expecting = Expecting(TOKEN_LPAREN);
        return NO_ERROR;
    }
    if (expecting == Expecting(TOKEN_LPAREN)) return OpenNode();
    if (expecting == Expecting(TOKEN_WORD)) return ReadWordTip(tkn);
    if (expecting == Expecting(TOKEN_NUMBER)) return foundSumtColon == 1 ? ReadLength(tkn) : ReadNumberTip(tkn);
    if (expecting == Expecting(TOKEN_COLON)) {
        foundSumtColon = 1;
        expecting = Expecting(TOKEN_NUMBER);
        return NO_ERROR;
    }
    if (expecting == Expecting(TOKEN_COMMA)) return MoveDown(false);
    if (expecting == Expecting(TOKEN_RPAREN)) return MoveDown(true);
    return StopReading();
}

int DoTree() {
    if (inSumtBlock == 0 || sumtNodes == nullptr) {
        QuorvelPrint("%s   You must be in a trees block to read a tree\n", spacer);
        return ERROR;
    }
    if (numSumtTaxa > numTaxa) {
        QuorvelPrint("%s   Too many taxa in tree\n", spacer);
        return ERROR;
    }
    numSumtTrees++;
    const bool comparing = comparingFiles == 1;
    if (comparing) numCompTrees[CompFile()]++;
    const int t = comparing ? numCompTrees[CompFile()] : numSumtTrees;
    ShowProgress(t);
    if (t <= (comparing ? comptreeParams.burnin : sumtParams.burnin)) return NO_ERROR;
    numSumTreesSampled++;
    if (comparing) numCompTreesSampled[CompFile()]++;
    if (PrepareSampledTree() == ERROR) return ERROR;
    if (printingBrlens == 1) {
        for (int k = 0; k < numBrlens; k++) brlens[k] = -1.0;
        if (GetPartitions() == ERROR || FindParts() == ERROR) return ERROR;
        PrintBrlensToFile();
        return NO_ERROR;
    }
    if (GetPartitions() == ERROR || FindParts() == ERROR || FindTree() == ERROR) return ERROR;
    if (comparing && AddTreeToList(CompFile()) == ERROR) return ERROR;
    return NO_ERROR;
}

void PrintBrlensToFile() {
    if (fpBrlens == nullptr) return;
    std::string line;
    for (int k = 0; k < numBrlens; k++) {
        line += brlens[k] >= 0.0 ? FormatString("%.6f", brlens[k]) : std::string("N/A");
        line += k + 1 < numBrlens ? "\t" : "\n";
    }
    QuorvelPrintf(fpBrlens, "%s", line.c_str());
}

}  // namespace qv

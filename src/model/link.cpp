// The link and unlink commands. A command marks, per parameter kind, the
// divisions it lists (tempLinkUnlink); at its ";" link puts the marked
// divisions of each kind into one new group of linkTable and unlink gives
// each of them a new group of its own.
#include "model/link.h"

#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/parser.h"
#include "interpreter/tokenizer.h"
#include "model/applyto.h"
#include "model/handlers.h"
#include "model/model.h"

#include <cstring>

namespace qv {

namespace {

struct LinkKeyword {
    const char* keyword;
    int kind;
};

// The Brownian motion parameters have no keyword: they always stay linked.
const LinkKeyword kLinkKeywords[] = {
    {"Tratio", PARAM_TRATIO},
    {"Revmat", PARAM_REVMAT},
    {"Omega", PARAM_OMEGA},
    {"Statefreq", PARAM_STATEFREQ},
    {"Shape", PARAM_SHAPE},
    {"Pinvar", PARAM_PINVAR},
    {"Correlation", PARAM_CORRELATION},
    {"Switchrates", PARAM_SWITCHRATES},
    {"Ratemultiplier", PARAM_RATEMULT},
    {"Topology", PARAM_TOPOLOGY},
    {"Brlens", PARAM_BRLENS},
    {"Speciationrate", PARAM_SPECIATION},
    {"Extinctionrate", PARAM_EXTINCTION},
    {"Theta", PARAM_THETA},
    {"Aamodel", PARAM_AAMODEL},
    {"Growthrate", PARAM_GROWTH},
};

int NumDivisions() { return numCurrentDivisions < MAX_NUM_DIVS ? numCurrentDivisions : MAX_NUM_DIVS; }

void ClearMarks() {
    for (auto& row : tempLinkUnlink)
        for (int& cell : row) cell = 0;
}

bool IsKindMarked(int kind) {
    for (int d = 0; d < NumDivisions(); d++)
        if (tempLinkUnlink[kind][d] == 1) return true;
    return false;
}

}  // namespace

int LinkKindOf(const char* keyword) {
    for (const LinkKeyword& k : kLinkKeywords)
        if (std::strcmp(k.keyword, keyword) == 0) return k.kind;
    return -1;
}

int DoLinkParm(char* parmName, char* tkn) {
    if (defMatrix == 0) {
        QuorvelPrint("%s   A matrix must be specified before the model can be defined\n", spacer);
        return ERROR;
    }
    if (inValidCommand == 1) {
        ClearMarks();
        inValidCommand = 0;
    }
    const int kind = LinkKindOf(parmName);
    if (kind < 0) return ERROR;
    if (expecting == Expecting(TOKEN_PARAMETER)) {
        expecting = Expecting(TOKEN_EQUALS);
        return NO_ERROR;
    }
    if (expecting == Expecting(TOKEN_EQUALS)) {
        expecting = Expecting(TOKEN_LPAREN);
        return NO_ERROR;
    }
    const bool closing = expecting == Expecting(TOKEN_RPAREN);
    if (ReadDivisionListToken(tkn, tempLinkUnlinkVec) == ERROR) return ERROR;
    // A kind named twice in one command keeps its last list.
    if (closing)
        for (int d = 0; d < NumDivisions(); d++) tempLinkUnlink[kind][d] = tempLinkUnlinkVec[d];
    return NO_ERROR;
}

int DoLink() {
    QuorvelPrint("%s   Linking\n", spacer);
    for (int k = 0; k < NUM_LINKED; k++) {
        if (!IsKindMarked(k)) continue;
        linkNum++;
        for (int d = 0; d < NumDivisions(); d++)
            if (tempLinkUnlink[k][d] == 1) linkTable[k][d] = linkNum;
    }
    ClearMarks();
    return NO_ERROR;
}

int DoUnlink() {
    QuorvelPrint("%s   Unlinking\n", spacer);
    for (int k = 0; k < NUM_LINKED; k++) {
        for (int d = 0; d < NumDivisions(); d++) {
            if (tempLinkUnlink[k][d] == 1) linkTable[k][d] = ++linkNum;
        }
    }
    ClearMarks();
    return NO_ERROR;
}

int Link() {
    for (int k = 0; k < NUM_LINKED; k++) {
        QuorvelPrint("%4d -- ", k + 1);
        for (int d = 0; d < NumDivisions(); d++) QuorvelPrint(" %2d", tempLinkUnlink[k][d]);
        QuorvelPrint("\n");
    }
    return NO_ERROR;
}

int Unlink() { return NO_ERROR; }

}  // namespace qv

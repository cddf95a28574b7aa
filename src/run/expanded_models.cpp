// Doublet and codon divisions: pairs and triplets of characters that are one
// site of the model.
#include "run/expanded_models.h"

#include "include/qv_types.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/data.h"
#include "interpreter/namelist.h"
#include "interpreter/state_codes.h"
#include "model/model.h"
#include "model/model_helpers.h"
#include "run/compress.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace qv {

namespace {

void PrintLines(std::initializer_list<const char*> lines) {
    for (const char* line : lines) QuorvelPrint("%s   %s\n", spacer, line);
}

// 1 when some combination of the nucleotides the three codes allow is a
// sense codon of the division's genetic code.
bool AllowsSenseCodon(const ModelParams& mp, const int codes[3]) {
    // The codon table is indexed 16 * a + 4 * b + c with A, C, G, T as 0 to 3, so TAA is entry 48.
    // One sense codon among the combinations is enough: a triplet of gaps passes, while T, A and
    // "A or G" fails if entries 48 and 50 are both stops.
    int f[3][4];
    for (int k = 0; k < 3; k++) GetPossibleNucs(codes[k], f[k]);
    for (int a = 0; a < 4; a++)
        for (int b = 0; b < 4; b++)
            for (int c = 0; c < 4; c++)
                if (f[0][a] && f[1][b] && f[2][c] && mp.codon[16 * a + 4 * b + c] != STOP_CODON) return true;
    return false;
}

// Reports the triplets that allow only stop codons in some taxon.
int CheckStopCodons(int d, int first, int last) {
    const ModelParams& mp = modelParams[d];
    bool found = false;
    std::string name;
    for (int c = first; c + 2 <= last; c += 3) {
        // Testing the first site is enough, since CheckCodonDivision has already refused triplets
        // that are only partly excluded.
        if (charInfo[c].isExcluded != 0) continue;
        for (int i = 0; i < numTaxa; i++) {
            if (taxaInfo[i].isDeleted != 0) continue;
            const int codes[3] = {matrix[i * numChar + c], matrix[i * numChar + c + 1], matrix[i * numChar + c + 2]};
            if (AllowsSenseCodon(mp, codes)) continue;
            if (GetNameFromString(taxaNames, &name, i + 1) == ERROR) {
                QuorvelPrint("%s   Could not find taxon %d\n", spacer, i + 1);
                return ERROR;
            }
            QuorvelPrint("%s   Stop codon: taxon %s, sites %d to %d (%c%c%c, %s code)\n", spacer, name.c_str(), c + 1,
                         c + 3, WhichNuc(codes[0]), WhichNuc(codes[1]), WhichNuc(codes[2]), mp.geneticCode);
            // The scan goes on after a hit, so that the user sees every offending taxon and
            // triplet before the error is returned.
            found = true;
        }
    }
    if (found) {
        PrintLines({"At least one stop codon was found. Stop codons are not", "allowed under the codon models.  "});
        return ERROR;
    }
    return NO_ERROR;
}

// The checks build on each other: the count and contiguity tests make first, last and steps of
// three valid for the later loops. Charids are handed out only once everything has passed.
int CheckCodonDivision(int d, int* nextId) {
    int first = -1, last = -1, count = 0;
    for (int c = 0; c < numChar; c++) {
        if (DivisionOfChar(c) != d) continue;
        if (first < 0) first = c;
        last = c;
        // Excluded characters count too, so excluding whole codons does not upset the divisibility
        // test.
        count++;
    }
    if (count % 3 != 0) {
        if (numCurrentDivisions == 1) {
            PrintLines({"The number of characters is not divisible by three.",
                        "You specified a codon model which requires triplets"});
            QuorvelPrint("%s   (codons) as the input. However, you only have %d \n", spacer, count);
            PrintLines({"characters.  "});
        } else {
            QuorvelPrint("%s   The number of characters in partition %d is not\n", spacer, d + 1);
            PrintLines(
                {"divisible by three. You specified a codon model", "which requires triplets (codons) as the input. "});
            QuorvelPrint("%s   However, you only have %d characters in this  \n", spacer, count);
            PrintLines({"partition "});
        }
        return ERROR;
    }
    // Without characters first and last are still -1, and the loops below would index charInfo
    // with -1.
    if (count == 0) return NO_ERROR;

    // Once this passes, first to last holds exactly count characters, a multiple of three, so c +
    // 1 and c + 2 stay inside the division.
    for (int c = first; c <= last; c++)
        if (DivisionOfChar(c) != d) {
            QuorvelPrint("%s   Partition %d is not contiguous. You specified that\n", spacer, d + 1);
            PrintLines({"a codon model be used for this partition. However, there",
                        "is another partition that is between some of the characters", "in this partition. "});
            return ERROR;
        }
    // A break is allowed only after the third site of a triplet, where (c - first) % 3 is 2.
    for (int c = first; c <= last; c++)
        if ((c - first) % 3 != 2 && charInfo[c].breakAfter != 0) {
            PrintLines({"You specified a databreak inside of a coding triplet.",
                        "This is a problem, as you imply that part of the codon",
                        "lies in one gene and the remainder in another gene. "});
            return ERROR;
        }
    for (int c = first; c <= last; c += 3) {
        const int excluded =
            (charInfo[c].isExcluded != 0) + (charInfo[c + 1].isExcluded != 0) + (charInfo[c + 2].isExcluded != 0);
        // A codon is either used whole or left out whole; 0 and 3 excluded sites are the accepted
        // counts.
        if (excluded == 1 || excluded == 2) {
            PrintLines({"In excluding characters, you failed to remove all of the",
                        "sites of at least one codon. If you exclude sites, make ",
                        "certain to exclude all of the sites in the codon(s). "});
            return ERROR;
        }
    }
    if (CheckStopCodons(d, first, last) == ERROR) return ERROR;
    // Excluded triplets are numbered as well, so ids follow the position of the codon: the first
    // six sites of the first codon division checked get 1, 1, 1, 2, 2, 2 if no doublet division
    // came before.
    for (int c = first; c <= last; c += 3) {
        ++*nextId;
        for (int k = 0; k < 3; k++) charInfo[c + k].charId = *nextId;
    }
    return NO_ERROR;
}

bool IsIncludedIn(int c, int d) { return charInfo[c].isExcluded == 0 && DivisionOfChar(c) == d; }

// Works in two passes: the first proves that each included character has exactly one included
// partner in the division, the second gives both members of a pair the next id. Partners may lie
// anywhere in the division, hence the full scans over numChar.
int CheckDoubletDivision(int d, int* nextId) {
    for (int c = 0; c < numChar; c++) {
        if (!IsIncludedIn(c, d)) continue;
        int partners = 0;
        // A pairsId of 0 means unpaired; without this test all unpaired characters would match one
        // another.
        if (charInfo[c].pairsId != 0)
            for (int k = 0; k < numChar; k++)
                if (k != c && IsIncludedIn(k, d) && charInfo[k].pairsId == charInfo[c].pairsId) partners++;
        // Exactly one partner is required, so a pairsId shared by three characters is refused just
        // like a missing partner, under the same message.
        if (partners != 1) {
            if (numCurrentDivisions == 1) {
                PrintLines(
                    {"Found unpaired nucleotide sites. The doublet model", "requires that all sites are paired. "});
            } else {
                QuorvelPrint("%s   Found unpaired nucleotide sites in partition %d.\n", spacer, d + 1);
                PrintLines({"The doublet model requires that all sites are paired. "});
            }
            return ERROR;
        }
    }
    // Only the included characters are numbered: an excluded character is
    // never compressed, and it may lack a partner.
    for (int c = 0; c < numChar; c++) {
        // A nonzero charId marks the second member of a pair that was numbered from its first
        // member. This relies on CheckExpandedModels having cleared the ids.
        if (!IsIncludedIn(c, d) || charInfo[c].charId != 0) continue;
        int partner = -1;
        for (int k = 0; k < numChar; k++)
            if (k != c && IsIncludedIn(k, d) && charInfo[k].pairsId == charInfo[c].pairsId && charInfo[k].charId == 0)
                partner = k;
        if (partner < 0) {
            QuorvelPrint("%s   Weird doublet problem in partition %d.\n", spacer, d + 1);
            return ERROR;
        }
        ++*nextId;
        charInfo[c].charId = charInfo[partner].charId = *nextId;
    }
    return NO_ERROR;
}

}  // namespace

void GetPossibleNucs(int code, int flags[4]) {
    // Bit k stands for nucleotide k: code 5 is binary 0101 and gives the flags 1, 0, 1, 0, that is
    // A or G.
    if (code >= 1 && code <= 14) {
        for (int k = 0; k < 4; k++) flags[k] = (code >> k) & 1;
    } else {
        for (int k = 0; k < 4; k++) flags[k] = 1;
    }
}

// Clears the ids of all characters before any division is looked at, and shares one counter
// between the divisions so that no two groups get the same id. It stops at the first division that
// fails; ids given to earlier divisions then stay set.
int CheckExpandedModels() {
    for (int c = 0; c < numChar; c++) charInfo[c].charId = 0;
    int nextId = 0;
    bool tested = false;
    for (int d = 0; d < numCurrentDivisions; d++) {
        const ModelParams& mp = modelParams[d];
        if (!IsNucleotide(mp.dataType)) continue;
        int rc = NO_ERROR;
        if (Is(mp.nucModel, "Codon"))
            rc = CheckCodonDivision(d, &nextId);
        else if (Is(mp.nucModel, "Doublet"))
            rc = CheckDoubletDivision(d, &nextId);
        else
            continue;
        if (rc == ERROR) return ERROR;
        // Set only when a codon or doublet division was checked, so that other analyses print no
        // message.
        tested = true;
    }
    if (tested) QuorvelPrint("%s   Codon/Doublet models successfully checked\n", spacer);
    return NO_ERROR;
}

}  // namespace qv

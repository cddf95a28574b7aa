// A nucleotide alignment read as sense codons, for the codon-model tests.
#pragma once

#include "gen_test_support.h"
#include "rate_matrix_refs.h"

#include <cstdint>
#include <vector>

namespace rate_refs {

// Each three columns become one codon: a sense codon with one nucleotide at
// every position is that codon, any other (a gap, an ambiguity, a stop) may
// be any sense codon.
inline gen_test::Alignment CodonAlignment(const gen_test::Alignment& nuc, const CodonTable& t) {
    gen_test::Alignment aln;
    aln.numStates = t.Size();
    for (const auto& row : nuc.sets) {
        std::vector<std::uint64_t> codons;
        for (std::size_t x = 0; x + 2 < row.size(); x += 3) {
            int index = 0;
            bool single = true;
            for (int k = 0; k < 3; k++) {
                const std::uint64_t s = row[x + static_cast<std::size_t>(k)];
                int bit = -1;
                for (int i = 0; i < 4; i++)
                    if (s == 1ull << i) bit = i;
                single = single && bit >= 0;
                index = 4 * index + (bit < 0 ? 0 : bit);
            }
            codons.push_back(single && t.senseIndex[index] >= 0 ? 1ull << t.senseIndex[index] : aln.All());
        }
        aln.sets.push_back(codons);
    }
    return aln;
}

}  // namespace rate_refs

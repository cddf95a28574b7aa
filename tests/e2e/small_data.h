// Small data blocks that several end-to-end tests run on.
#pragma once

namespace qvtest {

// Five taxa a to e, 40 DNA characters.
inline constexpr const char* kFiveTaxa =
    "#NEXUS\nbegin data;\ndimensions ntax=5 nchar=40;\nformat datatype=dna missing=?;\nmatrix\n"
    "a ACGTACGTACGTAAGTACGTACGTACCTACGTACGTACGA\n"
    "b ACGTACGAACGTACGTACGTTCGTACGTACGTACGTACGA\n"
    "c ACGAACGTACGTACGTACTTACGTACGTACGTAGGTACGT\n"
    "d ACGAACGTACCTACGTACTTACGTACGAACGTAGGTACGT\n"
    "e TCGAACGTACCTACGTACTTACGTACGAACGTAGGTTCGT\n"
    ";\nend;\n";

}  // namespace qvtest

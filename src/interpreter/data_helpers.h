// Small helpers shared by the data commands (partition, constraint, set)
// and the data reports: names from the name lists, refusals of names and
// of definitions beyond the capacity of the records, the matrix test.
#pragma once

#include <string>

namespace qv {

// The n-th name (from 1) of a name list, in a buffer sized to the list, so
// that no name can overflow it. NO_ERROR, or ERROR when the list holds fewer
// names (a name without its closing "|" also prints "String is too full").
int NameFromList(const char* list, int n, std::string* name);

// true when a name begins like a word of the language (a letter, a digit,
// "_" or "."), so that it cannot hold the "|" that ends names in a list.
bool BeginsLikeAName(const char* name);

// true, after "Cannot define more than %d %s", when count definitions
// already fill the capacity of the records.
bool RefuseWhenFull(int count, int capacity, const char* plural);

// true when a matrix is defined; else prints "A character matrix must be
// defined first" and gives false.
bool HaveMatrix();

// Length of the longest taxon name; -1 after "Could not find taxon %d"
// when the list of taxon names holds fewer than numTaxa names.
int LongestTaxonName();

}  // namespace qv

// Division lists of the model commands: the Applyto list of lset, prset and
// report, and the lists of link and unlink. A list is "(" All ")" or "("
// items ")" with items "d" or "d1-d2" separated by ","; divisions are
// numbered from 1 in the list and stored 0-based.
#pragma once

#include "include/qv_types.h"

#include <string>
#include <vector>

namespace qv {

// Reads one token of a division list, from its "(" to its ")". The kind of
// tkn is the one bit left in expecting. "(" clears all MAX_NUM_DIVS marks and
// the list state (fromI, foundDash); every item marks its divisions in marks
// (a range d1-d2 with d2 < d1 marks nothing). Sets expecting to the kinds
// accepted next; after ")" a parameter or ";". Returns ERROR after a message
// for a word other than All or a division number outside 1 to
// numCurrentDivisions.
int ReadDivisionListToken(const char* tkn, int marks[MAX_NUM_DIVS]);

// The start of every parameter handler of lset, prset and report: without a
// matrix prints "<noMatrix>" and returns ERROR; at the first parameter of a
// command clears activeParts, so that a choice never outlives its command.
int StartModelParm(const char* noMatrix);

// true when the token is the parameter name itself; "=" is then expected.
bool AcceptParameterName();

// One token of the Applyto parameter, from its "=" to its ")", read into
// activeParts.
int ReadApplyto(const char* tkn);

// The divisions (0-based, ascending) that the current command changes: the
// divisions marked by Applyto, or all divisions when none is marked.
std::vector<int> ChosenDivisions();

// Messages without a division number are used when no division is marked
// and the partition has a single division.
bool UseShortMessages();

// Prints "Setting <what> to <value> for partition <d+1>", or the short form
// without the division.
void PrintSettingLine(const char* what, const char* value, int division, bool shortForm);

// Division numbers (from 1) as text: "3", "1 and 3", "1, 2, and 4".
std::string JoinDivisionNumbers(const std::vector<int>& numbers);

// The closing lines of lset and prset: "Successfully set <what> model
// parameters", with the divisions they applied to.
void PrintModelCommandSummary(const char* what);

// Reads a whole number as "%d" does (the leading digits, so "2.5" is 2).
// Returns false when the text does not start with a digit or the number does
// not fit into an int.
bool ReadLeadingInt(const char* text, int* value);

}  // namespace qv

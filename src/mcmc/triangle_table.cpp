// The square tables of run and chain comparisons.
#include "mcmc/triangle_table.h"

#include "base/print.h"
#include "base/settings.h"

namespace qv {

// A minus sign counts too: -12 gives 3.
int Digits(int value) { return static_cast<int>(FormatString("%d", value).size()); }

void PrintTableColumns(int n, int w) {
    QuorvelPrint("%s          ", spacer);
    // Padding, number and blanks take w + 2 characters, as do each piece of the rule below and
    // each cell, which keeps the columns aligned.
    for (int k = 1; k <= n; k++) QuorvelPrint("%*c %d ", w - Digits(k), ' ', k);
    QuorvelPrint("\n");
    QuorvelPrint("%s        --", spacer);
    for (int k = 0; k < n; k++) QuorvelPrint("--%s", std::string(static_cast<std::size_t>(w), '-').c_str());
    QuorvelPrint("\n");
}

void PrintTableRowStart(int i) { QuorvelPrint("%s   %4d | ", spacer, i + 1); }

// The text should have at most w characters, or the row shifts.
void PrintTableCell(int w, const std::string& text) {
    QuorvelPrint("%*c%s ", w - static_cast<int>(text.size()) + 1, ' ', text.c_str());
}

}  // namespace qv

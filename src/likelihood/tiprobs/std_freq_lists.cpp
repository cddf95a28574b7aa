// The multistate characters of a standard division in the lists of its
// state-frequency parameter.
#include "likelihood/tiprobs/std_freq_lists.h"

#include "include/model_settings.h"
#include "include/param.h"
#include "run/model_info.h"
#include "run/std_chars.h"

#include <algorithm>

namespace qv {

int NumStdMultistateChars(const ModelSettings& m) {
    // Without both per-character arrays there is nothing to classify, so the division counts as
    // having no multistate characters.
    if (m.stateSize == nullptr || m.stdType == nullptr) return 0;
    int count = 0;
    for (int k = 0; k < m.numChars; k++)
        if (IsMultistateStdChar(m, k)) count++;
    return count;
}

StdFreqEntries StdFreqEntriesOf(int division) {
    const Param* p = modelSettings[division].stateFreq;
    StdFreqEntries e;
    if (p == nullptr || p->nSympi <= 0) return e;
    // Adds up the characters of the divisions listed before this one: if those have 3 and 2, this
    // division starts at entry 5.
    for (int i = 0; i < p->nRelParts && p->relParts[i] != division; i++)
        e.first += NumStdMultistateChars(modelSettings[p->relParts[i]]);
    // Both limits keep first + count within nSympi, so a loop over the entries cannot run past the
    // lists.
    e.first = std::min(e.first, p->nSympi);
    e.count = std::min(NumStdMultistateChars(modelSettings[division]), p->nSympi - e.first);
    return e;
}

}  // namespace qv

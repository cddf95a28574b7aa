// Stubs of the interpreter commands that are not built yet (see interpreter/pending.h).
#include "interpreter/handlers.h"
#include "interpreter/pending.h"
#include "include/qv_types.h"
#include "interpreter/parser.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/tokenizer.h"

namespace qv {

int NotAvailableYet() {
    const char* name = commandPtr != nullptr && commandPtr->name != nullptr ? commandPtr->name : "";
    QuorvelPrint("%s   The \"%s\" command is not available yet\n", spacer, name);
    return ERROR;
}

// Expects every token kind next, so the parser hands every token of the
// command to the same handler until the ";".
int AcceptAnyToken() {
    expecting = (1 << (TOKEN_RBRACE + 1)) - 1;
    return NO_ERROR;
}

}  // namespace qv

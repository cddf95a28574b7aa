// Branch lengths of tree descriptions.
#include "tree/branch_length.h"

#include "include/qv_types.h"
#include "base/print.h"
#include "base/settings.h"
#include "interpreter/tokenizer.h"

namespace qv {

int ReadBranchLengthToken(const char* tkn, double* value) {
    switch (ReadDecimal(tkn, value)) {
        case DecimalRead::OK: return NO_ERROR;
        case DecimalRead::MALFORMED: QuorvelPrint("%s   Branch length %s is not a number\n", spacer, tkn); break;
        case DecimalRead::TOO_LARGE: QuorvelPrint("%s   Branch length %s is too large\n", spacer, tkn); break;
    }
    // Both failures break out of the switch and meet here, so each ERROR follows a message that
    // names the token; a caller has nothing more to print.
    return ERROR;
}

}  // namespace qv

// The records of the model subsystem.
#include "model/model.h"

namespace qv {

}  // namespace qv

// A layer that includes a header of a lower layer it does not use: likelihood
// is below summary, but summary uses only tree and what tree uses.
#include "base/print.h"
#include "likelihood/kernel.h"
#include "tree/nodes.h"
int Summary() { return Print() + Nodes() + Kernel(); }

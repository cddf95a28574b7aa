// A lower layer that reaches up.
#include "model/up.h"
int Down() { return Up(); }

// A widget-free library's source that pulls in a widget through a header
// beside it: the check must name the header and its line.
#include "plain_model.h"

int plainModelValue() { return 1; }

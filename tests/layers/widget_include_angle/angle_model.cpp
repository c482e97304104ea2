// A widget-free library's source that reaches its own header in angle
// brackets, as its include folder allows, and through it a widget: the
// check must name the header and its line.
#include <angle_model.h>

int angleModelValue() { return 1; }

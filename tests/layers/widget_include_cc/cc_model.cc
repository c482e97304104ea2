// A widget-free library's source, by the other C++ suffix, that includes a
// widget: the check must name it and its line.
#include <QLabel>

int ccModelValue() { return 1; }

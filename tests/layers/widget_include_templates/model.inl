// A widget-free library's inline definitions that include a widget: the
// check must name the file and its line.
#include <QLabel>

inline int inlModelValue() { return 1; }

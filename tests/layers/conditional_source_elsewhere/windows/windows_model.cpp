// The library's Windows-only source, which pulls in a widget: the check must
// name it and its line although it is not built here.
#include <QWidget>

int windowsModelValue() { return 1; }

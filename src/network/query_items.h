#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Query parameters in the order they are sent.
using QueryItems = QList<QPair<QString, QString>>;

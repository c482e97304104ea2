#pragma once

#include <QString>
#include <QLabel>

int plainModelValue();

/*
 * Declares plainModelValue while pulling QLabel into every includer.
 */
#pragma once

#include <QLabel>
#include <QString>

int plainModelValue();

/*
 * Declares angleModelValue while pulling QWidget into every includer.
 */
#pragma once

#include <QString>
#include <QWidget>

int angleModelValue();

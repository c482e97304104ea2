/*
 * Turns the build-time VANTIRO_VERSION macro into the version text.
 */
#include "program_version.h"

#include "vantiro_version.h"

QString programVersion()
{
    return QStringLiteral(VANTIRO_VERSION);
}

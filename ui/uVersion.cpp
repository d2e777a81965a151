/*
 * Returns one fixed version string; nothing is read at run time.
 */
#include "ui/uVersion.h"

QString VersionText()
{
    return QStringLiteral("Version 3.0, 2013-06-16");
}

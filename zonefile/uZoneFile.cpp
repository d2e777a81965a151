#include "zonefile/uZoneFile.h"

#include "model/uErrors.h"
#include "model/uGlobals.h"

void WriteZoneFile(const QString& fileName)
{
    SaveZone(TheZone(), fileName);
    TheZone().ZoneSaved = true;
}

void ReadZoneFile(const QString& fileName)
{
    ReplaceZone(LoadZone(fileName));
}

Zone LoadZone(const QString& fileName)
{
    throw FileError(fileName + QStringLiteral(": reading zone files is not built yet"));
}

void SaveZone(const Zone&, const QString& fileName)
{
    throw FileError(fileName + QStringLiteral(": writing zone files is not built yet"));
}

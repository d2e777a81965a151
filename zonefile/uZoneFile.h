#pragma once

#include <QString>

struct Zone;

// Writes the process-wide zone to `fileName`, replacing the file only once every line is
// written. On success ZoneSaved becomes true; on failure the old file stays whole and a
// FileError names the file and the system's message.
void WriteZoneFile(const QString& fileName);

// Reads `fileName` into a new zone and, on success, makes it the process-wide zone
// (CurrentZone = FirstZone, ZoneSaved = true). On failure the zone in memory is untouched
// and the error (FileError, ConversionError) names the file.
void ReadZoneFile(const QString& fileName);

// The same without the process-wide state, for tools that hold many zones.
Zone LoadZone(const QString& fileName);
void SaveZone(const Zone& zone, const QString& fileName);

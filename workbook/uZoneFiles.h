#pragma once

// Both kinds of zone file: the zone data file (.zmd) and the zone workbook (.kvz). A file is
// read as the kind its content shows; a file is written as the kind its name's extension says.

#include "workbook/uWorkbook.h"

#include <QString>
#include <QStringList>

enum class ZoneFileKind { ZoneData, Workbook };

// The kind `fileName` holds: a workbook when it starts as an SQLite database, or when it is
// named .kvz and does not start as a zone data file; else a zone data file (whose reader then
// says whether it is one).
ZoneFileKind ZoneFileKindOf(const QString& fileName);

// The kind that a file of this name is written as: a workbook for ".kvz" (in any case), a zone
// data file for ".zmd"; nothing for another extension.
std::optional<ZoneFileKind> ZoneFileKindForName(const QString& fileName);

// Reads a zone file of either kind; a zone data file gives no workbook data. Throws as
// LoadZone or LoadWorkbook does.
LoadedWorkbook LoadZoneFile(const QString& fileName);

// Writes `zone` and `data` to `fileName` as `kind`. A zone data file keeps the zone only (see
// WhatZoneDataFileLoses); a workbook is saved as SaveWorkbook does.
void SaveZoneFile(const Zone& zone, WorkbookData& data, const QString& fileName, ZoneFileKind kind);

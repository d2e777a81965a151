#pragma once

// Inside the workbook's reader and writer: how values that SQL has no type for are written in
// rows, and the hash that tells whether an import's rows changed. Callers include uWorkbook.h.

#include "workbook/uWorkbookData.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace workbook {

// "inlet", "outlet", "pressure" or "unused".
QString RoleText(ChannelRole role);
std::optional<ChannelRole> RoleNamed(const QString& text);

// yyyy-MM-dd; an invalid date for anything else.
QString DayText(QDate date);
QDate DayFromText(const QString& text);

// The shortest text that reads back as the same double, "." as the decimal separator.
QString NumberText(double value);
std::optional<double> NumberFromText(const QString& text);

// The settings as names and texts; a setting this Korvane does not know is kept as it is.
std::vector<std::pair<QString, QString>> SettingsEntries(const ZoneSettings& settings);
// Throws the FileError of a damaged `fileName` for a known setting that does not read.
void ReadSetting(ZoneSettings& settings, const QString& name, const QString& value,
                 const QString& fileName);

// Hex SHA-256 of what an import's own rows hold (its time, files, channels, options and
// pressure profiles): a save rewrites them only when it changes. The records it made are
// rewritten with the records.
QByteArray ImportContentHash(const WorkbookImport& import);

} // namespace workbook

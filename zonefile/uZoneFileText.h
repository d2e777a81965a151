#pragma once

// Inside the zone data file's reader and writer: the header lines, the text encoding rule and
// the messages of failed file operations. Callers include uZoneFile.h instead.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

class QFileDevice;
struct Zone;

namespace zonefile {

constexpr QByteArrayView ConstantsHeader = "[Zone Constants]";
constexpr QByteArrayView VariablesHeader = "[Zone Variables]";
constexpr QByteArrayView UnMeteredHeader = "[Non-Domestic unmetered night use]";
constexpr QByteArrayView MeteredHeader = "[Non-Domestic metered night use]";
constexpr QByteArrayView Utf8Bom = "\xEF\xBB\xBF";

bool isAscii(QByteArrayView bytes);
bool isAscii(QStringView text);
// ASCII without a line feed: a text that goes into its line byte for byte.
bool isPlainAscii(QStringView text);

QString decodeAnsi(QByteArrayView bytes);
// A character that Windows-1252 cannot hold becomes the converter's substitute.
QByteArray encodeAnsi(QStringView text);
// Unlike QString::fromUtf8, keeps a U+FEFF at the start of a text: the file's own byte order
// mark is part of line 1 and never decoded.
QString decodeUtf8(QByteArrayView bytes);

// Whether every text of `zone` can be written in Windows-1252 and read back unchanged; if not,
// the file is written as UTF-8.
bool fitsAnsi(const Zone& zone);

// The file name as the messages show it.
QString shownName(const QString& fileName);

// The runtime's message for a failed file operation, from the system's error number.
QString systemMessage(int error, bool writing);

// Throws the FileError of a failed read or write of `fileName`: the system's message for
// `error`, or the file's own when there is no error number.
[[noreturn]] void failFileOperation(const QString& fileName, int error, const QFileDevice& file,
                                    bool writing);

} // namespace zonefile

#pragma once

// Inside the zone data file's reader and writer: the header lines, the text encoding rule and
// the messages of failed file operations. Callers include uZoneFile.h instead.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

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

// Whether `start`, the first bytes of a file, begins with the zone constants header line, as
// every zone data file does; a byte order mark and blanks around the header are allowed.
// `whole`: `start` is the whole file. Nothing when `start` ends inside a first line that could
// still turn out to be the header.
std::optional<bool> startsAsZoneFile(QByteArrayView start, bool whole);

// Throws the FileError for `content`, a whole file, when it is empty or does not start as a
// zone data file.
void requireZoneFileStart(QByteArrayView content, const QString& fileName);

// The same for the file's first `start` bytes, when they already tell; `size` is its size.
void requireZoneFileStart(QByteArrayView start, qint64 size, const QString& fileName);

// The file name as the messages show it.
QString shownName(const QString& fileName);

// The runtime's message for a failed file operation, from the system's error number.
QString systemMessage(int error, bool writing);

// Throws the FileError for a folder, a device, a FIFO or the like where a zone data file was
// expected.
[[noreturn]] void failNotRegularFile(const QString& fileName, bool folder);

// Throws the FileError of a failed read or write of `fileName`: the system's message for
// `error`, or `otherwise` when there is no error number.
[[noreturn]] void failFileOperation(const QString& fileName, int error, bool writing,
                                    const QString& otherwise = QString());

} // namespace zonefile

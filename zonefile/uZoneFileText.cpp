/*
 * Implements the text rules shared by the reader and the writer: ASCII tests, Windows-1252 and
 * UTF-8 conversion through converters each thread opens once, the check whether a whole zone can
 * be written in Windows-1252, recognition of the constants header at a file's start, and the
 * FileError messages of failed file operations. fitsAnsi(Zone) relies on encodeAnsi and decodeAnsi
 * round-tripping a text. requireZoneFileStart judges by a bounded start when that already tells,
 * and by the whole content otherwise.
 */
#include "zonefile/uZoneFileText.h"

#include "model/uErrors.h"
#include "model/uGlobals.h"

#include <QDir>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>

namespace zonefile {

namespace {

constexpr const char* AnsiCodePage = "windows-1252";

// Decided by the text alone: a character that Windows-1252 cannot hold is encoded as a
// substitute, which decodes to another character. The converters' own error state is not
// asked, since it can outlast resetState() and would then carry one text's verdict over to
// every later one.
bool fitsAnsi(const QString& text)
{
    // ASCII text needs no converter, since Windows-1252 holds it byte for byte; any other text
    // fits only if the substitute-free round trip gives it back.
    return isAscii(QStringView(text)) || decodeAnsi(encodeAnsi(text)) == text;
}

template <class Item>
bool descriptionsFitAnsi(const UseList<Item>& items)
{
    bool all = true;
    // The count is ignored because equal items of a run share one description. Once `all` is
    // false, the && skips fitsAnsi for every later item.
    items.forEachRun(
        [&](const Item& item, std::size_t) { all = all && fitsAnsi(item.Description); });
    return all;
}

} // namespace

bool isAscii(QByteArrayView bytes)
{
    // OR-ing every byte sets the high bit if any byte has it: "A\xE9" gives 0x41 | 0xE9 = 0xE9,
    // not ASCII. An empty view leaves 0, which counts as ASCII.
    unsigned char any = 0;
    for (const char c : bytes)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

bool isAscii(QStringView text)
{
    // Any UTF-16 unit of 0x80 or more has a bit at 0x80 or above, so the OR reaches 0x80 exactly
    // when some unit is outside ASCII.
    char16_t any = 0;
    for (const QChar c : text)
        any |= c.unicode();
    return any < 0x80;
}

bool isPlainAscii(QStringView text)
{
    bool plain = true;
    // Line feeds are excluded because the writer must replace them before a text goes into its
    // line.
    for (const QChar c : text)
        plain &= c.unicode() < 0x80 && c.unicode() != u'\n';
    return plain;
}

// Converters for the ANSI code page are costly to open: each thread opens one of each, and
// only once a text needs it.
QString decodeAnsi(QByteArrayView bytes)
{
    thread_local QStringDecoder decoder(AnsiCodePage, QStringConverter::Flag::Stateless);
    decoder.resetState();
    return decoder.decode(bytes);
}

QByteArray encodeAnsi(QStringView text)
{
    thread_local QStringEncoder encoder(AnsiCodePage, QStringConverter::Flag::Stateless);
    encoder.resetState();
    return encoder.encode(text);
}

QString decodeUtf8(QByteArrayView bytes)
{
    thread_local QStringDecoder decoder(QStringConverter::Utf8,
                                        QStringConverter::Flag::Stateless |
                                            QStringConverter::Flag::ConvertInitialBom);
    decoder.resetState();
    return decoder.decode(bytes);
}

bool fitsAnsi(const Zone& zone)
{
    if (!fitsAnsi(zone.Constants.ZoneName))
        return false;
    for (const auto& record : zone.Records) {
        if (!fitsAnsi(record->NightFlowReference) || !fitsAnsi(record->MeasureDate) ||
            !descriptionsFitAnsi(record->UnMetered) || !descriptionsFitAnsi(record->Metered))
            return false;
    }
    return true;
}

std::optional<bool> startsAsZoneFile(QByteArrayView start, bool whole)
{
    if (start.startsWith(Utf8Bom))
        start = start.sliced(Utf8Bom.size());
    const qsizetype lineFeed = start.indexOf('\n');
    const bool complete = whole || lineFeed >= 0;
    const QByteArrayView line = (lineFeed >= 0 ? start.first(lineFeed) : start).trimmed();
    // A first line not yet complete that is a prefix of the header, such as "[Zone Con", or that
    // is empty or blank, can still become the header, so there is no verdict.
    if (!complete && ConstantsHeader.startsWith(line))
        return std::nullopt;
    return line == ConstantsHeader;
}

void requireZoneFileStart(QByteArrayView start, qint64 size, const QString& fileName)
{
    if (size == 0) {
        throw FileError(
            QStringLiteral("\"%1\" is empty: not a zone data file").arg(shownName(fileName)));
    }
    // An undecided start is compared with false and so is not refused here.
    if (startsAsZoneFile(start, start.size() == size) == false) {
        throw FileError(QStringLiteral("\"%1\" is not a zone data file (it does not start with %2)")
                            .arg(shownName(fileName), QLatin1String(ConstantsHeader)));
    }
}

void requireZoneFileStart(QByteArrayView content, const QString& fileName)
{
    // The start tells but for a first line of many blanks: a file of zeros, however large, is
    // refused at once.
    constexpr qsizetype enough = 64 * 1024;
    // At most 64 KiB are examined first. Only when they leave the answer open is the whole content
    // checked, where `whole` is true and the answer is definite.
    const QByteArrayView start = content.first(std::min(content.size(), enough));
    if (!startsAsZoneFile(start, start.size() == content.size()).has_value())
        requireZoneFileStart(content, content.size(), fileName);
    else
        requireZoneFileStart(start, content.size(), fileName);
}

QString shownName(const QString& fileName)
{
    return QDir::toNativeSeparators(fileName);
}

QString systemMessage(int error, bool writing)
{
    switch (error) {
    case ENOENT:
        return writing ? QStringLiteral("Path not found") : QStringLiteral("File not found");
    case ENOTDIR:
        return QStringLiteral("Path not found");
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return QStringLiteral("File access denied");
    case ELOOP:
        // Takes the runtime's own text for this error number.
        return qt_error_string(error);
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Disk full");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Too many open files");
    default:
        return QStringLiteral("I/O error %1").arg(error);
    }
}

void failNotRegularFile(const QString& fileName, bool folder)
{
    const QString format = folder ? QStringLiteral("\"%1\" is a folder")
                                  : QStringLiteral("\"%1\" is not a regular file");
    throw FileError(format.arg(shownName(fileName)));
}

void failFileOperation(const QString& fileName, int error, bool writing, const QString& otherwise)
{
    // The caller's text is used only when there is no error number. With neither, the message
    // becomes "I/O error 0".
    const QString reason =
        error != 0 || otherwise.isEmpty() ? systemMessage(error, writing) : otherwise;
    const QString format = writing ? QStringLiteral("Cannot write \"%1\": %2")
                                   : QStringLiteral("Cannot read \"%1\": %2");
    throw FileError(format.arg(shownName(fileName), reason));
}

} // namespace zonefile

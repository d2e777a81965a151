#include "zonefile/uZoneFileText.h"

#include "model/uErrors.h"
#include "model/uGlobals.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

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
    return isAscii(QStringView(text)) || decodeAnsi(encodeAnsi(text)) == text;
}

template <class Item>
bool descriptionsFitAnsi(const UseList<Item>& items)
{
    bool all = true;
    items.forEachRun(
        [&](const Item& item, std::size_t) { all = all && fitsAnsi(item.Description); });
    return all;
}

} // namespace

bool isAscii(QByteArrayView bytes)
{
    unsigned char any = 0;
    for (const char c : bytes)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

bool isAscii(QStringView text)
{
    char16_t any = 0;
    for (const QChar c : text)
        any |= c.unicode();
    return any < 0x80;
}

bool isPlainAscii(QStringView text)
{
    bool plain = true;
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

void failFileOperation(const QString& fileName, int error, const QFileDevice& file, bool writing)
{
    // Qt refuses a folder itself, without a system error number.
    if (error == 0 && QFileInfo(fileName).isDir())
        error = EISDIR;
    const QString reason = error != 0 ? systemMessage(error, writing) : file.errorString();
    const QString format = writing ? QStringLiteral("Cannot write \"%1\": %2")
                                   : QStringLiteral("Cannot read \"%1\": %2");
    throw FileError(format.arg(shownName(fileName), reason));
}

} // namespace zonefile

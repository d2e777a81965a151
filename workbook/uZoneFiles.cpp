#include "workbook/uZoneFiles.h"

#include "zonefile/uZoneFile.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Whether the file starts with the constants header, as a zone data file does, after a byte
// order mark and blanks.
bool startsAsZoneData(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray start = file.read(4096);
    if (start.startsWith("\xEF\xBB\xBF"))
        start.remove(0, 3);
    return start.trimmed().startsWith("[Zone Constants]");
}

} // namespace

ZoneFileKind ZoneFileKindOf(const QString& fileName)
{
    if (IsSqliteFile(fileName))
        return ZoneFileKind::Workbook;
    // A .kvz that is neither is refused as a workbook, which says why.
    if (ZoneFileKindForName(fileName) == ZoneFileKind::Workbook && QFileInfo::exists(fileName) &&
        !startsAsZoneData(fileName))
        return ZoneFileKind::Workbook;
    return ZoneFileKind::ZoneData;
}

std::optional<ZoneFileKind> ZoneFileKindForName(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix.compare(QLatin1String("kvz"), Qt::CaseInsensitive) == 0)
        return ZoneFileKind::Workbook;
    if (suffix.compare(QLatin1String("zmd"), Qt::CaseInsensitive) == 0)
        return ZoneFileKind::ZoneData;
    return std::nullopt;
}

LoadedWorkbook LoadZoneFile(const QString& fileName)
{
    if (ZoneFileKindOf(fileName) == ZoneFileKind::Workbook)
        return LoadWorkbook(fileName);
    LoadedWorkbook loaded;
    loaded.zone = LoadZone(fileName);
    loaded.zone.CurrentZone = loaded.zone.FirstZone();
    return loaded;
}

void SaveZoneFile(const Zone& zone, WorkbookData& data, const QString& fileName, ZoneFileKind kind)
{
    if (kind == ZoneFileKind::Workbook)
        SaveWorkbook(zone, data, fileName);
    else
        SaveZone(zone, fileName);
}

#include "workbook/uZoneFiles.h"

#include "zonefile/uZoneFile.h"

#include <QFileInfo>

ZoneFileKind ZoneFileKindOf(const QString& fileName)
{
    return IsSqliteFile(fileName) ? ZoneFileKind::Workbook : ZoneFileKind::ZoneData;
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

#pragma once

// The zone data files the zone file tests read, and the helpers they share.

#include "model/uGlobals.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtTest>

// The zone that the tests read into and write from.
inline Zone& TheZone()
{
    static Zone zone;
    return zone;
}

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

inline QString fixture(const QString& name)
{
    return QStringLiteral(KORVANE_FIXTURES "/") + name;
}

inline QByteArray fileBytes(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("(unreadable)");
    return file.readAll();
}

inline void writeBytes(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

inline QString number(double value)
{
    return QString::number(value, 'g', 12);
}

// The zone as lines of text: constants, then each record followed by its use items.
inline QStringList digest(const Zone& zone)
{
    const ZoneConstants& c = zone.Constants;
    QStringList lines{QStringLiteral("zone %1 | ").arg(c.ZoneName) +
                      QStringList{number(c.MainsLosses), number(c.ConnectionLosses),
                                  number(c.PropertyLosses), number(c.ActivePopulation),
                                  number(c.UnitNightUse), number(c.BackgroundPCF),
                                  number(c.BurstPCF), number(c.UnitESPB)}
                          .join(u' ')};
    for (const auto& r : zone.Records) {
        lines << QStringLiteral("record %1 | %2 | %3 %4 %5 | %6 %7 %8")
                     .arg(r->NightFlowReference, r->MeasureDate, number(r->AZNP),
                          number(r->MeasuredMinNF), number(r->MainsLength))
                     .arg(r->NumConnections)
                     .arg(r->NumProperties)
                     .arg(r->Population);
        for (const auto& item : r->UnMetered)
            lines << QStringLiteral("  unmetered %1 | %2 | %3")
                         .arg(item.Description)
                         .arg(item.NumOff)
                         .arg(number(item.Use));
        for (const auto& item : r->Metered)
            lines << QStringLiteral("  metered %1 | %2").arg(item.Description, number(item.Use));
    }
    return lines;
}

// Puts unsaved changes and cursors into the process-wide zone, as a user would have them.
inline void editProcessZone()
{
    NewZone(TheZone());
    AppendZoneRecord(TheZone());
    TheZone().Constants.ZoneName = QStringLiteral("Before");
    AppendUnMetered(TheZone());
    AppendMetered(TheZone());
    TheZone().ZoneSaved = false;
}

// Makes `folder` take no new file, or undoes that: by its permissions, or for root, who ignores
// them, by the file system's immutable flag. False when neither works.
inline bool lockFolder(const QString& folder, bool locked)
{
    if (geteuid() != 0) {
        return QFile::setPermissions(folder, locked ? QFile::ReadOwner | QFile::ExeOwner
                                                    : QFile::ReadOwner | QFile::WriteOwner |
                                                          QFile::ExeOwner);
    }
    const int fd = open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    bool done = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = locked ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0)
        close(fd);
    return done;
}

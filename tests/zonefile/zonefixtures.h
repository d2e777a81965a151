#pragma once

// The zone data files the zone file tests read.

#include <QByteArray>
#include <QFile>
#include <QString>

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

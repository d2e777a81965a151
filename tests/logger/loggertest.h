#pragma once

#include "logger/uLoggerImport.h"

#include <QDateTime>
#include <QStringList>
#include <functional>

// Logger exports built in memory, and their nights as text that reads well in a failure.
namespace loggertest {

inline QString fixture(const QString& name)
{
    return QStringLiteral(KORVANE_FIXTURES "/") + name;
}

// "2024-03-01 ok 18.6192 40.15 01:45-02:30 1" and the reason, if any.
inline QString nightText(const NightResult& night)
{
    const auto number = [](const std::optional<double>& value) {
        return value ? QString::number(*value, 'g', 17) : QStringLiteral("-");
    };
    static const char* const statuses[] = {"ok", "excluded", "exists"};
    QString text =
        QStringLiteral("%1 %2 %3 %4 %5-%6 %7")
            .arg(night.date.toString(Qt::ISODate), statuses[int(night.status)], number(night.mnf),
                 number(night.aznp), night.windowStart.toString(QStringLiteral("HH:mm")),
                 night.windowEnd.toString(QStringLiteral("HH:mm")), number(night.completeness));
    if (!night.reason.isEmpty())
        text += QStringLiteral(" (%1)").arg(night.reason);
    return text;
}

inline QStringList nightTexts(const LoggerImport& import)
{
    QStringList texts;
    for (const NightResult& night : import.nights)
        texts << nightText(night);
    return texts;
}

inline ChannelChoice inlet(const QString& column, std::optional<LoggerUnit> unit = {})
{
    return {column, ChannelRole::Inlet, unit};
}

inline ChannelChoice outlet(const QString& column, std::optional<LoggerUnit> unit = {})
{
    return {column, ChannelRole::Outlet, unit};
}

inline ChannelChoice pressure(const QString& column, std::optional<LoggerUnit> unit = {})
{
    return {column, ChannelRole::Pressure, unit};
}

// A wide export: "Timestamp" and `columns` in the header, then a line per reading from
// `first` on, every `minutes`, of `count` readings; `values` gives each reading's fields
// (empty for none), or an empty list to leave the reading out.
inline QByteArray wideExport(const QStringList& columns, const QDateTime& first, int minutes,
                             int count, const std::function<QStringList(int)>& values)
{
    QByteArray text = "Timestamp," + columns.join(u',').toUtf8() + "\n";
    for (int i = 0; i < count; ++i) {
        const QStringList fields = values(i);
        if (fields.isEmpty())
            continue;
        text += first.addSecs(qint64(i) * minutes * 60)
                    .toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                    .toUtf8();
        text += "," + fields.join(u',').toUtf8() + "\n";
    }
    return text;
}

inline LoggerImport readNights(const QByteArray& content, std::vector<ChannelChoice> channels,
                               NightOptions options = {})
{
    LoggerImportRequest request;
    request.sources.push_back(LoggerSource::bytes(QStringLiteral("export.csv"), content));
    request.channels = std::move(channels);
    request.options = options;
    return ReadLoggerNights(request);
}

} // namespace loggertest

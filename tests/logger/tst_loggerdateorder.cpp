#include "tests/logger/loggertest.h"

#include <QtTest>

using namespace loggertest;

namespace {

// 15-minute readings from `first` for `days` days, dates written as `format` gives them.
QByteArray export_(const QDate& first, int days, const QString& format)
{
    QByteArray csv = "Timestamp,Inlet (m3/h)\n";
    const QDateTime start(first, QTime(0, 0));
    for (int i = 0; i < days * 96; ++i) {
        const QDateTime time = start.addSecs(qint64(i) * 900);
        csv += time.toString(format).toUtf8() + "," +
               QByteArray::number(4 + (i % 96) / 24 + (i % 2) * 0.5) + "\n";
    }
    return csv;
}

QStringList datesOf(const LoggerImport& import)
{
    QStringList dates;
    for (const NightResult& night : import.nights)
        dates << night.date.toString(Qt::ISODate);
    return dates;
}

LoggerImport read(const QByteArray& csv, std::optional<LoggerDateOrder> order,
                  std::optional<QDate> lastRecord = {})
{
    LoggerImportRequest request;
    request.sources.push_back(LoggerSource::bytes(QStringLiteral("export.csv"), csv));
    request.channels = {inlet("Inlet")};
    request.options.defaultAznp = 40;
    request.options.dateOrder = order;
    request.lastRecordDate = lastRecord;
    return ReadLoggerNights(request);
}

} // namespace

// The order of day and month in dates such as 03/04/2024: given, or found from the data.
class TestLoggerDateOrder : public QObject
{
    Q_OBJECT

private slots:
    // Twelve days or fewer: every date reads both ways; the steady way is taken.
    void aShortExportIsReadTheWayItsReadingsAreSteady_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("month first") << "MM/dd/yyyy HH:mm";
        QTest::newRow("day first") << "dd/MM/yyyy HH:mm";
        QTest::newRow("day first with dots") << "dd.MM.yyyy HH:mm";
    }

    void aShortExportIsReadTheWayItsReadingsAreSteady()
    {
        QFETCH(QString, format);
        const QByteArray csv = export_(QDate(2024, 3, 1), 7, format);
        const QStringList expected = {"2024-03-01", "2024-03-02", "2024-03-03", "2024-03-04",
                                      "2024-03-05", "2024-03-06", "2024-03-07"};
        QCOMPARE(datesOf(read(csv, std::nullopt)), expected);
        // Newest first too.
        QList<QByteArray> lines = csv.split('\n');
        lines.removeLast();
        std::reverse(lines.begin() + 1, lines.end());
        QCOMPARE(datesOf(read(lines.join('\n') + '\n', std::nullopt)), expected);
    }

    // One day reads as steadily both ways: the order that puts it right after the zone's last
    // dated record is taken, and without one the file is refused, saying what to do.
    void oneDayIsPlacedAfterTheZonesLastRecord_data()
    {
        QTest::addColumn<QDate>("lastRecord");
        QTest::addColumn<QString>("expected");
        QTest::newRow("after 2 March: 4 March") << QDate(2024, 3, 2) << "2024-03-04";
        QTest::newRow("after 10 March: 3 April") << QDate(2024, 3, 10) << "2024-04-03";
        QTest::newRow("after 3 April: neither")
            << QDate(2024, 4, 3)
            << "export.csv: the dates can be read day first or month first: give --day-first "
               "or --month-first";
        QTest::newRow("no record")
            << QDate()
            << "export.csv: the dates can be read day first or month first: give --day-first "
               "or --month-first";
    }

    void oneDayIsPlacedAfterTheZonesLastRecord()
    {
        QFETCH(QDate, lastRecord);
        QFETCH(QString, expected);
        const QByteArray csv = export_(QDate(2024, 3, 4), 1, "MM/dd/yyyy HH:mm");
        const std::optional<QDate> last =
            lastRecord.isValid() ? std::optional(lastRecord) : std::nullopt;
        try {
            QCOMPARE(datesOf(read(csv, std::nullopt, last)), QStringList{expected});
        } catch (const LoggerError& error) {
            QCOMPARE(error.message(), expected);
        }
    }

    // Given, the order holds whatever the data say.
    void aGivenOrderHolds_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<QString>("expected");
        QTest::newRow("day first") << int(LoggerDateOrder::DayFirst) << "2024-04-03";
        QTest::newRow("month first") << int(LoggerDateOrder::MonthFirst) << "2024-03-04";
    }

    void aGivenOrderHolds()
    {
        QFETCH(int, order);
        QFETCH(QString, expected);
        const QByteArray csv = export_(QDate(2024, 3, 4), 1, "MM/dd/yyyy HH:mm");
        QCOMPARE(datesOf(read(csv, LoggerDateOrder(order))), QStringList{expected});
    }

    // A date whose day is above 12 settles the order, however late it comes.
    void aDayAboveTwelveSettlesTheOrder()
    {
        const QByteArray csv = export_(QDate(2024, 3, 1), 14, "MM/dd/yyyy HH:mm");
        const LoggerImport import = read(csv, std::nullopt);
        QCOMPARE(import.nights.size(), std::size_t(14));
        QCOMPARE(import.nights.back().date, QDate(2024, 3, 14));
        const LoggerFileLayout layout =
            ReadLoggerLayout(LoggerSource::bytes(QStringLiteral("export.csv"), csv));
        QCOMPARE(layout.dateOrder, LoggerDateOrder::MonthFirst);
        QVERIFY(!layout.dateOrderOpen);
    }
};

QTEST_GUILESS_MAIN(TestLoggerDateOrder)
#include "tst_loggerdateorder.moc"

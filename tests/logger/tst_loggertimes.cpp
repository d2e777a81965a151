#include "logger/uLoggerImportParts.h"
#include "logger/uNightRecords.h"
#include "tests/logger/loggerseries.h"
#include "tests/logger/loggertest.h"

#include <QtTest>

using namespace loggertest;

namespace {

const QByteArray London = "Europe/London";

LoggerImportRequest requestOf(const QByteArray& csv, const QByteArray& zone)
{
    LoggerImportRequest request;
    request.sources.push_back(LoggerSource::bytes(QStringLiteral("export.csv"), csv));
    request.channels = {inlet("Inlet"), pressure("Pressure")};
    request.options.timeZone = zone;
    return request;
}

// The nights of a generated series, each checked against what the series says it must give.
void checkNights(const loggerseries::Series& series, const LoggerImport& import)
{
    QCOMPARE(import.nights.size(), series.nights.size());
    for (const NightResult& night : import.nights) {
        const auto expected = series.nights.find(night.date);
        QVERIFY2(expected != series.nights.end(), qPrintable(nightText(night)));
        QVERIFY2(night.status == NightStatus::Ok, qPrintable(nightText(night)));
        QVERIFY2(std::fabs(*night.mnf - expected->second.mnf) <= 1e-12 * expected->second.mnf,
                 qPrintable(nightText(night)));
        QCOMPARE(*night.aznp, expected->second.aznp);
        const int start = expected->second.windowStart;
        QCOMPARE(night.windowStart, QTime(start / 60, start % 60));
    }
}

NightResult nightOf(const LoggerImport& import, const QDate& date)
{
    for (const NightResult& night : import.nights) {
        if (night.date == date)
            return night;
    }
    qFatal("no night of %s", qPrintable(date.toString(Qt::ISODate)));
}

// 15-minute readings of one local night, as a logger on Europe/London writes them: the spring
// night has 20 of them, the autumn night 28.
QByteArray quarterHours(const QDate& date, int leftOut)
{
    const QTimeZone zone(London);
    const QDateTime from(date, QTime(0, 0), zone);
    const QDateTime to(date, QTime(6, 0), zone);
    QByteArray csv = "Timestamp,Inlet (m3/h)\n";
    int i = 0;
    for (QDateTime t = from; t < to; t = t.addSecs(900), ++i) {
        if (i == leftOut)
            continue;
        csv += t.toTimeZone(zone).toString(QStringLiteral("yyyy-MM-dd HH:mm")).toUtf8() + "," +
               QByteArray::number(5 + (i % 5) * 0.25 + (i == 10 ? -3 : 0)) + "\n";
    }
    return csv;
}

} // namespace

// Loggers that keep local time with daylight saving, and times with offsets.
class TestLoggerTimes : public QObject
{
    Q_OBJECT

private slots:
    // A year of 1-minute readings in local time, both changes of the clocks in it, gives every
    // night, whichever way the file runs, however it writes its times.
    void aLocalTimeYearGivesEveryNight_data()
    {
        QTest::addColumn<bool>("newestFirst");
        QTest::addColumn<bool>("offsets");
        QTest::addColumn<int>("drift");
        QTest::addColumn<double>("gaps");
        QTest::newRow("oldest first") << false << false << 0 << 0.0;
        QTest::newRow("newest first") << true << false << 0 << 0.0;
        QTest::newRow("with offsets") << false << true << 0 << 0.0;
        QTest::newRow("a drifting clock and gaps, newest first") << true << false << 2 << 0.02;
    }

    void aLocalTimeYearGivesEveryNight()
    {
        QFETCH(bool, newestFirst);
        QFETCH(bool, offsets);
        QFETCH(int, drift);
        QFETCH(double, gaps);
        loggerseries::Options options;
        options.zone = London;
        options.newestFirst = newestFirst;
        options.offsets = offsets;
        options.driftSeconds = drift;
        options.gapShare = gaps;
        const loggerseries::Series series = loggerseries::Generate(options);
        QCOMPARE(series.nights.size(), std::size_t(366));
        const LoggerImport import = ReadLoggerNights(requestOf(series.csv, London));
        checkNights(series, import);
        QCOMPARE(import.interval, 60 * 1000);
        if (gaps == 0) {
            QCOMPARE(*nightOf(import, QDate(2024, 3, 31)).completeness, 1.0);
            QCOMPARE(*nightOf(import, QDate(2024, 10, 27)).completeness, 1.0);
        }
    }

    // The night stays 00:00 to 06:00 on the clock: 5 hours in spring, 7 in autumn, each of
    // its readings counted against the readings it could have.
    void aNightAcrossAChangeHasFiveOrSevenHours_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<double>("completeness");
        QTest::newRow("spring") << QDate(2024, 3, 31) << 19.0 / 20;
        QTest::newRow("autumn") << QDate(2024, 10, 27) << 27.0 / 28;
    }

    void aNightAcrossAChangeHasFiveOrSevenHours()
    {
        QFETCH(QDate, date);
        QFETCH(double, completeness);
        NightOptions options;
        options.timeZone = London;
        options.defaultAznp = 40;
        const NightResult whole =
            nightOf(readNights(quarterHours(date, -1), {inlet("Inlet")}, options), date);
        QCOMPARE(*whole.completeness, 1.0);
        QCOMPARE(whole.status, NightStatus::Ok);
        const NightResult less =
            nightOf(readNights(quarterHours(date, 3), {inlet("Inlet")}, options), date);
        QCOMPARE(*less.completeness, completeness);
    }

    // In autumn the clock reads 01:00 to 01:59 twice: a window in that hour gives its offsets.
    void aWindowInTheRepeatedHourGivesItsOffsets_data()
    {
        QTest::addColumn<bool>("newestFirst");
        QTest::newRow("oldest first") << false;
        QTest::newRow("newest first") << true;
    }

    void aWindowInTheRepeatedHourGivesItsOffsets()
    {
        QFETCH(bool, newestFirst);
        loggerseries::Options options;
        options.first = QDate(2024, 10, 26);
        options.days = 3;
        options.zone = London;
        options.newestFirst = newestFirst;
        options.dipStart[QDate(2024, 10, 27)] = 60 + 17;
        const loggerseries::Series series = loggerseries::Generate(options);
        const LoggerImport import = ReadLoggerNights(requestOf(series.csv, London));
        checkNights(series, import);
        const NightResult night = nightOf(import, QDate(2024, 10, 27));
        QCOMPARE(LoggerNightReference(night), QStringLiteral("logger 01:17+01:00-01:16+00:00"));
        QCOMPARE(LoggerNightReference(nightOf(import, QDate(2024, 10, 26))).contains(u'+'), false);
    }

    // Without a time zone, the repeated hour is the same times twice: the message says why and
    // what to do.
    void withoutATimeZoneTheRepeatedHourSaysWhatToDo()
    {
        loggerseries::Options options;
        options.first = QDate(2024, 10, 26);
        options.days = 3;
        options.zone = London;
        const loggerseries::Series series = loggerseries::Generate(options);
        try {
            ReadLoggerNights(requestOf(series.csv, QByteArray()));
            QFAIL("the repeated hour was read");
        } catch (const LoggerError& error) {
            QVERIFY2(error.message().startsWith("export.csv: lines "), qPrintable(error.message()));
            QVERIFY2(error.message().endsWith(
                         "the time 2024-10-27 01:00 is given twice with different values of "
                         "'Inlet': if the logger keeps local time with daylight saving, give "
                         "--time-zone (for example --time-zone Europe/London)"),
                     qPrintable(error.message()));
        }
    }

    // A time with an offset is an instant: a flow file in UTC and a pressure file an hour
    // ahead, covering the same instants, are merged on them.
    void filesWithOffsetsAreMergedOnTheirInstants_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QTime>("windowStart");
        QTest::newRow("no time zone: UTC") << QByteArray() << QTime(2, 0);
        QTest::newRow("Europe/Paris in winter") << QByteArray("Europe/Paris") << QTime(3, 0);
    }

    void filesWithOffsetsAreMergedOnTheirInstants()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QTime, windowStart);
        // A dip at 02:00 UTC; the pressure is 40 + the UTC hour, written an hour ahead.
        QByteArray flows = "Timestamp,Inlet (m3/h)\n";
        QByteArray pressures = "Time,Pressure (m)\n";
        for (int minute = -120; minute < 30 * 60; minute += 15) {
            const QDateTime utc =
                QDateTime(QDate(2024, 1, 10), QTime(0, 0), Qt::UTC).addSecs(minute * 60);
            const bool dip = minute >= 120 && minute < 180;
            flows += utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toUtf8() + "," +
                     (dip ? "2" : QByteArray::number(5 + (minute / 15) % 2)) + "\n";
            // One file may mix its offsets.
            const int ahead = minute % 30 == 0 ? 60 : 0;
            pressures +=
                utc.addSecs(ahead * 60).toString(QStringLiteral("yyyy-MM-ddTHH:mm")).toUtf8() +
                (ahead ? "+01:00," : "+00:00,") + QByteArray::number(40 + utc.time().hour()) + "\n";
        }
        LoggerImportRequest request;
        request.sources.push_back(LoggerSource::bytes("flow.csv", flows));
        request.sources.push_back(LoggerSource::bytes("pressure.csv", pressures));
        request.channels = {inlet("Inlet"), pressure("Pressure")};
        request.options.timeZone = zone;
        const LoggerImport import = ReadLoggerNights(request);
        const NightResult night = nightOf(import, QDate(2024, 1, 10));
        QCOMPARE(*night.mnf, 2.0);
        QCOMPARE(night.windowStart, windowStart);
        QCOMPARE(*night.aznp, 42.0); // the pressure of 02:00 to 03:00 UTC
    }

    // A single file read in stretches at once gives what reading it from start to end gives,
    // wherever the stretches meet, the repeated hour included.
    void stretchesGiveWhatOneReadingGivesAcrossTheChanges()
    {
        loggerseries::Options options;
        options.first = QDate(2024, 10, 25);
        options.days = 4;
        options.zone = London;
        options.dipStart[QDate(2024, 10, 27)] = 60 + 30;
        const loggerseries::Series series = loggerseries::Generate(options);
        const LoggerImportRequest request = requestOf(series.csv, London);
        ImportPlan plan = PlanLoggerImport(request);
        const QStringList once = nightTexts(StreamWideFile(request, plan, {}, 1));
        for (int stretches = 2; stretches <= 24; ++stretches) {
            ImportPlan again = PlanLoggerImport(request);
            QCOMPARE(nightTexts(StreamWideFile(request, again, {}, stretches)), once);
        }
        ImportPlan held = PlanLoggerImport(request);
        QCOMPARE(nightTexts(CollectLoggerReadings(request, held, {})), once);
    }
};

QTEST_GUILESS_MAIN(TestLoggerTimes)
#include "tst_loggertimes.moc"

#include "logger/loggertest.h"

#include <QtTest>

using namespace loggertest;

Q_DECLARE_METATYPE(std::vector<ChannelChoice>)

namespace {

const QByteArray header = "Timestamp,Inlet (m3/h),Pressure (m)\n";

} // namespace

// Data that cannot be used fails with a message that names the file and the line.
class TestLoggerErrors : public QObject
{
    Q_OBJECT

private slots:
    void unusableData_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<std::vector<ChannelChoice>>("channels");
        QTest::addColumn<int>("average");
        QTest::addColumn<QString>("message");
        const std::vector<ChannelChoice> both = {inlet("Inlet"), pressure("Pressure")};

        QTest::newRow("a time that cannot be read")
            << header + "2024-03-01 00:00,5,40\n2024-03-01 24:00,5,40\n"
            << both << 60 << "export.csv: line 3: '2024-03-01 24:00' is not a time";
        QTest::newRow("a value that cannot be read")
            << header + "2024-03-01 00:00,5,40\n2024-03-01 00:15,5 m3,40\n"
            << both << 60 << "export.csv: line 3: '5 m3' in column 'Inlet' is not a number";
        QTest::newRow("the same time twice with different values")
            << header + "2024-03-01 00:00,5,40\n2024-03-01 00:15,5,40\n2024-03-01 00:15,5,41\n"
            << both << 60
            << "export.csv: lines 3 and 4: the time 2024-03-01 00:15 is given twice with "
               "different values";
        QTest::newRow("a missing unit")
            << QByteArray("Timestamp,Inlet,Pressure (m)\n2024-03-01 00:00,5,40\n") << both << 60
            << "export.csv: the unit of column 'Inlet' is given neither in the file nor by an "
               "option (flow units: l/s, l/min, l/h, m3/h, m3/d, Ml/d, gpm, MGD, igpm, MIGD, "
               "ft3/s)";
        QTest::newRow("an unknown unit in a units row")
            << QByteArray("Timestamp,Inlet,Pressure\n,furlongs,m\n2024-03-01 00:00,5,40\n") << both
            << 60
            << "export.csv: column 'Inlet' is in 'furlongs', which is not a known flow unit "
               "(known units: l/s, l/min, l/h, m3/h, m3/d, Ml/d, gpm, MGD, igpm, MIGD, ft3/s)";
        QTest::newRow("a pressure unit for a flow")
            << QByteArray("Timestamp,Inlet (bar),Pressure (m)\n2024-03-01 00:00,5,40\n") << both
            << 60 << "export.csv: the column 'Inlet' is in bar, which is not a flow unit";
        QTest::newRow("a column not found") << header + "2024-03-01 00:00,5,40\n"
                                            << std::vector<ChannelChoice>{inlet("Inlet B")} << 60
                                            << "export.csv: no column 'Inlet B'";
        QTest::newRow("an average that is no multiple of the interval")
            << header + "2024-03-01 00:00,5,40\n2024-03-01 00:15,6,40\n"
            << both << 50
            << "export.csv: the averaging time of 50 minutes is not a whole multiple of the "
               "interval of 15 min between readings";
    }

    void unusableData()
    {
        QFETCH(QByteArray, content);
        QFETCH(std::vector<ChannelChoice>, channels);
        QFETCH(int, average);
        QFETCH(QString, message);
        NightOptions options;
        options.averageMinutes = average;
        try {
            readNights(content, channels, options);
            QFAIL("the data was used");
        } catch (const LoggerError& error) {
            QCOMPARE(error.message(), message);
        }
    }

    // The same data, held whole instead of read as it streams by, fails alike.
    void theSameTimeTwiceInTwoFiles()
    {
        LoggerImportRequest request;
        request.sources.push_back(LoggerSource::bytes(
            "flow.csv", "Timestamp,Inlet (m3/h)\n2024-03-01 00:15,5\n2024-03-01 00:00,4\n"
                        "2024-03-01 00:15,6\n"));
        request.sources.push_back(
            LoggerSource::bytes("pressure.csv", "Timestamp,Pressure (m)\n2024-03-01 00:15,40\n"));
        request.channels = {inlet("Inlet"), pressure("Pressure")};
        try {
            ReadLoggerNights(request);
            QFAIL("the data was used");
        } catch (const LoggerError& error) {
            QCOMPARE(error.message(),
                     QStringLiteral("flow.csv: lines 2 and 4: the time 2024-03-01 00:15 is given "
                                    "twice with different values of 'Inlet'"));
        }
    }

    void aColumnInTwoFiles()
    {
        LoggerImportRequest request;
        for (const char* name : {"a.csv", "b.csv"})
            request.sources.push_back(
                LoggerSource::bytes(name, "Timestamp,Inlet (m3/h)\n2024-03-01 00:15,5\n"));
        request.channels = {inlet("inlet")};
        QVERIFY_THROWS_EXCEPTION(LoggerError, ReadLoggerNights(request));
        try {
            ReadLoggerNights(request);
        } catch (const LoggerError& error) {
            QCOMPARE(error.message(),
                     QStringLiteral("The column 'inlet' is found in both a.csv and b.csv."));
        }
    }

    void aFileThatCannotBeRead()
    {
        LoggerImportRequest request;
        request.sources.push_back(LoggerSource::file(fixture("no-such-file.csv")));
        request.channels = {inlet("Inlet")};
        try {
            ReadLoggerNights(request);
            QFAIL("a missing file was read");
        } catch (const FileError& error) {
            QVERIFY2(error.message().startsWith(fixture("no-such-file.csv") + ": cannot be read: "),
                     qPrintable(error.message()));
        }
    }

    void cancelling()
    {
        QByteArray content = header;
        for (int i = 0; i < 15000; ++i)
            content += QDateTime(QDate(2024, 3, 1), QTime(0, 0))
                           .addSecs(60 * i)
                           .toString("yyyy-MM-dd HH:mm")
                           .toUtf8() +
                       ",5,40\n";
        LoggerImportRequest request;
        request.sources.push_back(LoggerSource::bytes("export.csv", content));
        request.channels = {inlet("Inlet")};
        std::atomic<bool> cancel = false;
        qint64 reported = 0;
        LoggerProgress progress;
        progress.cancel = &cancel;
        progress.report = [&](qint64 done, qint64 total) {
            QCOMPARE(total, content.size());
            reported = done;
            cancel = true;
        };
        QVERIFY_THROWS_EXCEPTION(ImportCancelled, ReadLoggerNights(request, progress));
        QVERIFY(reported > 0 && reported < content.size());
    }
};

QTEST_GUILESS_MAIN(TestLoggerErrors)
#include "tst_loggererrors.moc"

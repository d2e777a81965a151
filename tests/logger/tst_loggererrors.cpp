/*
 * Checks that each kind of unusable input stops the read with an exact message naming the file
 * and, where there is one, the line. Most cases are rows of small CSV texts fed through readNights
 * with a choice of channels and an averaging time, each expecting a LoggerError. The other slots
 * build a LoggerImportRequest by hand to cover several sources, missing or irregular files
 * (FileError), over-long lines, jittered clocks and cancelling through LoggerProgress
 * (ImportCancelled). Each message is compared whole, except where part of it comes from the system
 * or from random data.
 */
#include "tests/logger/loggertest.h"

#include <QtTest>

#include <sys/stat.h>

using namespace loggertest;

// QTest::addColumn and QFETCH can carry a type only if it is registered as a metatype, so the rows
// can hold a vector of channel choices.
Q_DECLARE_METATYPE(std::vector<ChannelChoice>)

namespace {

// The header gives each column's unit in brackets, so most rows differ only in their readings.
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
        // Both lines of the clash are named, and the message gives the time in the file's own
        // minute format.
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
        // The second line is a units row: an empty field under Timestamp, then one unit per
        // column.
        QTest::newRow("an unknown unit in a units row")
            << QByteArray("Timestamp,Inlet,Pressure\n,furlongs,m\n2024-03-01 00:00,5,40\n") << both
            << 60
            << "export.csv: column 'Inlet' is in 'furlongs', which is not a known flow unit "
               "(known units: l/s, l/min, l/h, m3/h, m3/d, Ml/d, gpm, MGD, igpm, MIGD, ft3/s)";
        QTest::newRow("a pressure unit for a flow")
            << QByteArray("Timestamp,Inlet (bar),Pressure (m)\n2024-03-01 00:00,5,40\n") << both
            << 60 << "export.csv: the column 'Inlet' is in bar, which is not a flow unit";
        // Only the inlet is asked for, so the missing column is the only fault.
        QTest::newRow("a column not found") << header + "2024-03-01 00:00,5,40\n"
                                            << std::vector<ChannelChoice>{inlet("Inlet B")} << 60
                                            << "export.csv: no column 'Inlet B'";
        // The readings are 15 minutes apart, and 50 is not a multiple of 15; the default average
        // of 60 in the other rows is.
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
        // The averaging time is set before reading, so the interval check in the last row can
        // fail.
        NightOptions options;
        options.averageMinutes = average;
        // A read that returns at all fails the test; only a thrown LoggerError with the expected
        // text passes.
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
        // The choice is written in lower case, and the expected message quotes it as written, not
        // as the header spells it.
        request.channels = {inlet("inlet")};
        // The first call checks only the type thrown; the second reads the message, and needs no
        // QFAIL because the first already proved that it throws.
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
        // A missing file raises FileError, not LoggerError, and only the prefix is compared
        // because the text after "cannot be read: " comes from the system.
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

    // A field quoted in a message is cut to 80 characters, whatever its length.
    void aMessageQuotesAtMostEightyCharacters()
    {
        // 100000 digits followed by ".5x" make one field that is not a number; the message keeps
        // its first 80 characters and adds "...".
        const QByteArray number(100000, '7');
        try {
            readNights(header + "2024-03-01 00:00," + number + ".5x,40\n", {inlet("Inlet")});
            QFAIL("the data was used");
        } catch (const LoggerError& error) {
            QCOMPARE(error.message(), "export.csv: line 2: '" + QString(80, u'7') +
                                          "...' in column 'Inlet' is not a "
                                          "number");
        }
    }

    // A line longer than 1 MiB is refused at once, naming it, without holding the rest of the
    // file: a number of 100 MB, a quote that is never closed.
    void aLineLongerThanOneMebibyte_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("message");
        QTest::newRow("a long number") << "2024-03-01 00:15," + QByteArray(2 << 20, '5') + ",40\n"
                                       << "export.csv: line 3: the line is longer than 1 MiB";
        // The quote opened here never closes. The 60000 lines after it are 22 bytes each, 1320000
        // bytes in all, which is past 1 MiB (1048576).
        QByteArray unclosed = "2024-03-01 00:15,\"5,40\n";
        for (int i = 0; i < 60000; ++i)
            unclosed += "2024-03-01 00:30,5,40\n";
        QTest::newRow("a quote never closed")
            << unclosed
            << "export.csv: line 3: a quoted field that starts here is not closed within 1 MiB";
    }

    void aLineLongerThanOneMebibyte()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, message);
        try {
            readNights(header + "2024-03-01 00:00,5,40\n" + line, {inlet("Inlet")});
            QFAIL("the data was used");
        } catch (const LoggerError& error) {
            QCOMPARE(error.message(), message);
        }
    }

    // Times at random within each minute follow no interval: refused at once, with the reason.
    // A logger whose clock is off by less than a tenth of its interval is read.
    void timesThatFollowNoInterval_data()
    {
        // Each time is moved by a random amount from -jitter to +jitter milliseconds.
        QTest::addColumn<int>("jitter"); // milliseconds either way
        QTest::addColumn<QString>("message");
        // 500 ms either way is far inside the 12 s the message allows, so the file is read and no
        // message is expected.
        QTest::newRow("half a second") << 500 << QString();
        // %1 stands for the count of steps that happen to fit, which depends on the random offsets
        // and is taken from the message itself.
        QTest::newRow("half a minute")
            << 30000
            << "export.csv: the flow readings follow no steady interval: only %1 of the 2879 "
               "steps between them lie within 12 s of a whole multiple of the most common, 1 min";
    }

    void timesThatFollowNoInterval()
    {
        QFETCH(int, jitter);
        QFETCH(QString, message);
        QByteArray csv = header;
        // A fixed seed with a 64-bit linear congruential step makes the offsets the same on every
        // run.
        std::uint64_t state = 7;
        // 2880 readings, one a minute for two days from 00:01, give the 2879 steps named in the
        // message.
        for (int i = 0; i < 2880; ++i) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            const int off = int((state >> 33) % std::uint64_t(2 * jitter + 1)) - jitter;
            csv += QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC)
                       .addMSecs(qint64(i) * 60000 + 60000 + off)
                       .toString("yyyy-MM-dd HH:mm:ss.zzz")
                       .toUtf8() +
                   "," + QByteArray::number(5 + i % 3) + ",40\n";
        }
        try {
            const LoggerImport import = readNights(csv, {inlet("Inlet"), pressure("Pressure")});
            QVERIFY(message.isEmpty());
            QCOMPARE(import.interval, 60000);
            QCOMPARE(import.nights.front().status, NightStatus::Ok);
        } catch (const LoggerError& error) {
            QVERIFY2(!message.isEmpty(), qPrintable(error.message()));
            // Split on spaces, the tenth word (index 9) is the count that follows "only".
            const QString on = error.message().section(u' ', 9, 9);
            QCOMPARE(error.message(), message.arg(on));
            // With ±30 s of jitter, fewer than half the steps may fall near a whole minute.
            QVERIFY(on.toInt() < 2879 / 2);
        }
    }

    // A FIFO, a device or a folder is no logger file: refused before it is read, saying so.
    void notARegularFile()
    {
        // The temporary folder and the FIFO inside it are removed when dir leaves scope.
        QTemporaryDir dir;
        const QString fifo = dir.filePath("fifo.csv");
        // mkfifo is POSIX; with no writer, opening the FIFO to read would block, and /dev/zero
        // never ends, so both must be refused before they are opened for reading.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        for (const auto& [file, reason] :
             {std::pair(fifo, QStringLiteral("it is not a regular file (a pipe or a device); save "
                                             "it to a file first")),
              std::pair(QStringLiteral("/dev/zero"),
                        QStringLiteral("it is not a regular file (a pipe or a device); save it "
                                       "to a file first")),
              std::pair(dir.path(), QStringLiteral("it is a folder"))}) {
            LoggerImportRequest request;
            request.sources.push_back(LoggerSource::file(file));
            request.channels = {inlet("Inlet")};
            try {
                ReadLoggerNights(request);
                QFAIL("not a regular file was read");
            } catch (const FileError& error) {
                QCOMPARE(error.message(), file + ": cannot be read: " + reason);
            }
        }
    }

    void cancelling()
    {
        // 15000 one-minute lines make an input large enough that progress is reported before the
        // end.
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
        // The reader is given a pointer to this atomic flag and polls it while it reads.
        std::atomic<bool> cancel = false;
        qint64 reported = 0;
        LoggerProgress progress;
        progress.cancel = &cancel;
        // The first report sets cancel, so the read stops after that report; the total must equal
        // the whole input's size in bytes.
        progress.report = [&](qint64 done, qint64 total) {
            QCOMPARE(total, content.size());
            reported = done;
            cancel = true;
        };
        QVERIFY_THROWS_EXCEPTION(ImportCancelled, ReadLoggerNights(request, progress));
        // A count above zero and below the size shows that the read stopped partway, not before it
        // began or after it finished.
        QVERIFY(reported > 0 && reported < content.size());
    }
};

// QTEST_GUILESS_MAIN runs the slots without a GUI application; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestLoggerErrors)
#include "tst_loggererrors.moc"

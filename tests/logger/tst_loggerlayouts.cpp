#include "logger/loggertest.h"

#include <QtTest>

using namespace loggertest;

// The layouts of logger exports: found from the files themselves, each giving the same nights.
class TestLoggerLayouts : public QObject
{
    Q_OBJECT

private slots:
    void everyLayoutGivesTheSameNights_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("monthFirst");
        QTest::newRow("wide") << QStringList{"wide.csv"} << false;
        QTest::newRow("preamble, date and time columns, units row")
            << QStringList{"preamble-units-row.csv"} << false;
        QTest::newRow("semicolons, decimal commas, Windows-1252")
            << QStringList{"semicolon-decimal-comma.csv"} << false;
        QTest::newRow("tabs, byte order mark, quotes, missing values")
            << QStringList{"tab-bom.tsv"} << false;
        QTest::newRow("long") << QStringList{"long.csv"} << false;
        QTest::newRow("two files")
            << QStringList{"two-files-flow.csv", "two-files-pressure.csv"} << false;
        QTest::newRow("month first") << QStringList{"month-first.csv"} << true;
    }

    void everyLayoutGivesTheSameNights()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, monthFirst);
        LoggerImportRequest request;
        for (const QString& file : files)
            request.sources.push_back(LoggerSource::file(fixture(file)));
        request.channels = {inlet("inlet a"), inlet("Inlet B"), outlet("OUTLET C"),
                            pressure("Pressure")};
        if (monthFirst)
            request.options.dateOrder = LoggerDateOrder::MonthFirst;
        const LoggerImport import = ReadLoggerNights(request);
        // Worked out independently by fixtures/make_layouts.py.
        const QStringList expected = {
            "2024-03-01 ok 18.619199999999999 40.150000000000006 01:45-02:30 1",
            "2024-03-02 ok 19.519199999999998 41.149999999999999 02:30-03:15 1",
            "2024-03-03 excluded 20.4192 42.150000000000006 03:15-04:00 0.875 "
            "(Inlet B: completeness 0.875 is below 0.9)"};
        QCOMPARE(nightTexts(import), expected);
        QCOMPARE(import.interval, 15 * 60 * 1000);
        QCOMPARE(import.warnings, QStringList());
    }

    void aLastLineWithoutALineBreak()
    {
        QByteArray csv = "Timestamp,Inlet (m3/h)\n";
        for (int minute = 0; minute < 360; minute += 15)
            csv += QStringLiteral("2024-03-01 %1:%2,%3\n")
                       .arg(minute / 60, 2, 10, QLatin1Char('0'))
                       .arg(minute % 60, 2, 10, QLatin1Char('0'))
                       .arg(minute == 345 ? 1 : 5 + minute % 2)
                       .toUtf8();
        csv.chop(1);
        NightOptions options;
        options.averageMinutes = 15;
        options.defaultAznp = 40;
        QCOMPARE(nightTexts(readNights(csv, {inlet("Inlet")}, options)),
                 QStringList{"2024-03-01 ok 1 40 05:45-05:45 1"});
    }

    void monthFirstDatesReadDayFirstSayHowDatesAreRead()
    {
        NightOptions options;
        options.dateOrder = LoggerDateOrder::DayFirst;
        try {
            readNights(QByteArray("Timestamp,Inlet (m3/h)\n02/29/2024 23:30,5\n"), {inlet("Inlet")},
                       options);
            QFAIL("a month-first date was read day first");
        } catch (const LoggerError& error) {
            QCOMPARE(error.message(), QStringLiteral("export.csv: line 2: '02/29/2024 23:30' is "
                                                     "not a time (dates are read day first)"));
        }
    }

    void columnsOfAWideFile()
    {
        const LoggerFileLayout layout = InspectLoggerFile(
            LoggerSource::file(fixture("semicolon-decimal-comma.csv")), LoggerDateOrder::DayFirst);
        QCOMPARE(layout.kind, LoggerLayoutKind::Wide);
        QCOMPARE(layout.separator, ';');
        QVERIFY(layout.decimalComma);
        QCOMPARE(layout.headerLine, 3);
        QStringList names;
        QStringList units;
        for (const LoggerColumn& column : layout.columns) {
            names << column.name;
            units << (column.unit ? column.unit->name : QStringLiteral("unknown"));
        }
        QCOMPARE(names, (QStringList{"Inlet A", "Spare", "Inlet B", "Outlet C", "Pressure"}));
        // The m³/h of a Windows-1252 file is read as such.
        QCOMPARE(layout.columns[1].unitText, QStringLiteral("m\u00b3/h"));
        QCOMPARE(units, (QStringList{"l/s", "m3/h", "l/s", "l/s", "m"}));
        QCOMPARE(layout.columns[0].firstValues,
                 (QStringList{"5,375", "5,254", "5,125", "5,004", "4,875"}));
    }

    void columnsOfAFileWithAUnitsRow()
    {
        const LoggerFileLayout layout = InspectLoggerFile(
            LoggerSource::file(fixture("preamble-units-row.csv")), LoggerDateOrder::DayFirst);
        QCOMPARE(layout.headerLine, 5);
        QVERIFY(layout.unitsRow);
        QCOMPARE(layout.timeField, 0);
        QCOMPARE(layout.clockField, 1);
        QCOMPARE(layout.columns.size(), std::size_t(4));
        QCOMPARE(layout.columns[3].name, QStringLiteral("Pressure"));
        QCOMPARE(layout.columns[3].unitText, QStringLiteral("m"));
        QCOMPARE(layout.columns[3].firstValues.front(), QStringLiteral("40.200"));
    }

    void channelsOfALongFile()
    {
        const LoggerFileLayout layout =
            InspectLoggerFile(LoggerSource::file(fixture("long.csv")), LoggerDateOrder::DayFirst);
        QCOMPARE(layout.kind, LoggerLayoutKind::Long);
        QStringList names;
        for (const LoggerColumn& column : layout.columns)
            names << column.name + u' ' + column.unitText;
        QCOMPARE(names, (QStringList{"Inlet A l/s", "Inlet B l/s", "Outlet C l/s", "Pressure m"}));
        QCOMPARE(layout.columns[2].firstValues,
                 (QStringList{"1.000", "1.010", "1.000", "1.010", "1.000"}));
    }

    void aBracketThatHoldsNoUnitBelongsToTheName()
    {
        const LoggerFileLayout layout = InspectLoggerFile(
            LoggerSource::bytes("x.csv", "Time,Flow (DMA 12),Inlet [Ml/d]\n2024-03-01 00:00,1,2\n"),
            LoggerDateOrder::DayFirst);
        QCOMPARE(layout.columns[0].name, QStringLiteral("Flow (DMA 12)"));
        QCOMPARE(layout.columns[0].unit.has_value(), false);
        QVERIFY(LoggerColumnNamed(layout.columns[0], u"flow"));
        QCOMPARE(layout.columns[1].name, QStringLiteral("Inlet"));
        QCOMPARE(layout.columns[1].unit->name, QStringLiteral("Ml/d"));
    }

    void noHeaderRow()
    {
        try {
            InspectLoggerFile(LoggerSource::bytes("x.csv", "Logger 7\nFlow,Pressure\n1,2\n"),
                              LoggerDateOrder::DayFirst);
            QFAIL("a file without a time column was read");
        } catch (const LoggerError& error) {
            QVERIFY2(error.message().startsWith("x.csv: no header row found"),
                     qPrintable(error.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TestLoggerLayouts)
#include "tst_loggerlayouts.moc"

/*
 * Tests how logger exports of different layouts are recognised and read. The layouts covered are
 * wide, long, headerless, with a preamble or a units row, and Standard Logger Interface.
 * `InspectLoggerFile` reports what it found in a file: its kind, separator, header line, time
 * fields and the columns with their units and first raw values. `ReadLoggerNights` and the
 * `readNights` helper turn one or more sources into nights, whose text form is compared with
 * expected strings. A file that cannot be read throws `LoggerError`, whose message names the file
 * and, where known, the line.
 */
#include "tests/logger/loggertest.h"

#include <QtTest>

using namespace loggertest;

// The layouts of logger exports: found from the files themselves, each giving the same nights.
class TestLoggerLayouts : public QObject
{
    Q_OBJECT

private slots:
    // Each row lists the fixture files of one layout and whether their dates are month first;
    // every row must give the same three nights.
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
        // The names differ in case from the fixtures' columns ("Inlet A", "Outlet C"), so every
        // layout must match channels whatever their case to reach the expected nights.
        request.channels = {inlet("inlet a"), inlet("Inlet B"), outlet("OUTLET C"),
                            pressure("Pressure")};
        // Only the month-first fixture sets a date order; the other rows leave the option as the
        // request is built.
        if (monthFirst)
            request.options.dateOrder = LoggerDateOrder::MonthFirst;
        const LoggerImport import = ReadLoggerNights(request);
        // Worked out independently by fixtures/make_layouts.py.
        const QStringList expected = {
            "2024-03-01 ok 18.619199999999999 40.150000000000006 01:45-02:30 1",
            "2024-03-02 ok 19.519199999999998 41.149999999999999 02:30-03:15 1",
            "2024-03-03 excluded 20.4192 42.150000000000006 03:15-04:00 0.875 "
            "(Inlet B: completeness 0.875 is below 0.9)"};
        // The third night is excluded because Inlet B has 0.875 of its readings, which is under
        // the 0.9 the message cites.
        QCOMPARE(nightTexts(import), expected);
        // The interval is in milliseconds: 15 minutes is 900000.
        QCOMPARE(import.interval, 15 * 60 * 1000);
        QCOMPARE(import.warnings, QStringList());
    }

    void aLastLineWithoutALineBreak()
    {
        // Twenty-four rows, 00:00 to 05:45 every 15 minutes, alternate 5 and 6 (15 % 2 is 1, 30 %
        // 2 is 0). Only the last row, at minute 345 (05:45), is 1.
        QByteArray csv = "Timestamp,Inlet (m3/h)\n";
        for (int minute = 0; minute < 360; minute += 15)
            csv += QStringLiteral("2024-03-01 %1:%2,%3\n")
                       .arg(minute / 60, 2, 10, QLatin1Char('0'))
                       .arg(minute % 60, 2, 10, QLatin1Char('0'))
                       .arg(minute == 345 ? 1 : 5 + minute % 2)
                       .toUtf8();
        // Dropping the final newline leaves the 05:45 row unterminated. The expected night, with 1
        // at 05:45-05:45, shows that row is still read.
        csv.chop(1);
        NightOptions options;
        options.averageMinutes = 15;
        // No pressure channel is chosen, so the 40 in the expected text comes from this default.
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
            // Columns without a recognised unit are listed as "unknown" so the comparison covers
            // every column.
            units << (column.unit ? column.unit->name : QStringLiteral("unknown"));
        }
        QCOMPARE(names, (QStringList{"Inlet A", "Spare", "Inlet B", "Outlet C", "Pressure"}));
        // The m³/h of a Windows-1252 file is read as such.
        QCOMPARE(layout.columns[1].unitText, QStringLiteral("m\u00b3/h"));
        // Unit names are normalised: the "Spare" column's m³/h is reported as "m3/h".
        QCOMPARE(units, (QStringList{"l/s", "m3/h", "l/s", "l/s", "m"}));
        // First values are kept as raw text, decimal commas included, not converted.
        QCOMPARE(layout.columns[0].firstValues,
                 (QStringList{"5,375", "5,254", "5,125", "5,004", "4,875"}));
    }

    void columnsOfAFileWithAUnitsRow()
    {
        const LoggerFileLayout layout = InspectLoggerFile(
            LoggerSource::file(fixture("preamble-units-row.csv")), LoggerDateOrder::DayFirst);
        QCOMPARE(layout.headerLine, 5);
        QVERIFY(layout.unitsRow);
        // Date and clock are in two fields (0 and 1) of this fixture, one for the date and one for
        // the time.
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
        // "(DMA 12)" is not a unit, so it stays part of the name and the column has no unit.
        QCOMPARE(layout.columns[0].name, QStringLiteral("Flow (DMA 12)"));
        QCOMPARE(layout.columns[0].unit.has_value(), false);
        // The plain name "flow" still matches this column despite its case and bracketed text.
        QVERIFY(LoggerColumnNamed(layout.columns[0], u"flow"));
        // "[Ml/d]" is a unit, so it is taken off the name and parsed.
        QCOMPARE(layout.columns[1].name, QStringLiteral("Inlet"));
        QCOMPARE(layout.columns[1].unit->name, QStringLiteral("Ml/d"));
    }

    // Key and value lines above the header are a preamble, whatever they hold.
    void preambleLinesAreNotTheHeader_data()
    {
        QTest::addColumn<QByteArray>("preamble");
        QTest::newRow("a time zone") << QByteArray("Time zone,UTC\n");
        QTest::newRow("a site") << QByteArray("Site,ZONE 4\nSerial,12345\n");
        QTest::newRow("a start date") << QByteArray("Start date,01/03/2024\n\n");
        QTest::newRow("a start date and time") << QByteArray("Start,01/03/2024,00:00\n");
    }

    void preambleLinesAreNotTheHeader()
    {
        QFETCH(QByteArray, preamble);
        const QByteArray header = "Timestamp,Inlet (m3/h)\n";
        QByteArray rows;
        // Twenty-four rows every 15 minutes alternate 5 and 6; only 01:00 (minute 60) holds 1, so
        // the night is 01:00-01:00.
        for (int minute = 0; minute < 360; minute += 15)
            rows += QStringLiteral("2024-03-01 %1:%2,%3\n")
                        .arg(minute / 60, 2, 10, QLatin1Char('0'))
                        .arg(minute % 60, 2, 10, QLatin1Char('0'))
                        .arg(minute == 60 ? 1 : 5 + minute % 2)
                        .toUtf8();
        NightOptions options;
        options.averageMinutes = 15;
        options.defaultAznp = 40;
        QCOMPARE(nightTexts(readNights(preamble + header + rows, {inlet("Inlet")}, options)),
                 QStringList{"2024-03-01 ok 1 40 01:00-01:00 1"});
        // A time that cannot be read is named at its own line.
        const qint64 headerLine = preamble.count('\n') + 1;
        rows.replace("2024-03-01 02:00", "2024-03-01 2 am");
        try {
            readNights(preamble + header + rows, {inlet("Inlet")}, options);
            QFAIL("a bad time was read");
        } catch (const LoggerError& error) {
            QCOMPARE(error.message(),
                     QStringLiteral("export.csv: line %1: '2024-03-01 2 am' is not a time")
                         .arg(headerLine + 9));
        }
    }

    // The Standard Logger Interface file: records without times, at a fixed interval from the
    // "time" line's start.
    void aStandardLoggerInterfaceFile()
    {
        // The "ch" lines give channel number, name and unit. The "time" line gives start date
        // (dd/mm/yy), start time, interval, its unit and the record count, and the records that
        // follow carry no times.
        QByteArray sli = "\"text\",\"Site: Zone 4 inlet\"\n"
                         "\"ch\",1,\"flow\",\"l/s\"\n"
                         "\"ch\",2,\"pressure\",\"m\"\n"
                         "\"time\",01/03/24,00:00,15.0,\"min\",24\n";
        // Records 4 to 7 (01:00-01:45) hold flow 2.5 l/s, the others 5 or 5.25. Pressure cycles
        // 47.00, 47.10, 47.20, 47.30.
        for (int i = 0; i < 24; ++i)
            sli += QByteArray::number(i >= 4 && i < 8 ? 2.5 : 5 + (i % 2) * 0.25) + "," +
                   QByteArray::number(47 + (i % 4) * 0.1, 'f', 2) + "\n";
        const LoggerSource source = LoggerSource::bytes(QStringLiteral("zone4.sli"), sli);
        // No date order is passed; the "time" line's format is given as dd/mm/yy.
        const LoggerFileLayout layout = InspectLoggerFile(source);
        QCOMPARE(layout.kind, LoggerLayoutKind::Sli);
        QCOMPARE(layout.columns.size(), std::size_t(2));
        // The column is named from its channel number, "ch1", and its "ch" line name becomes an
        // alias.
        QCOMPARE(layout.columns[0].name, QStringLiteral("ch1"));
        QCOMPARE(layout.columns[0].aliases, QStringList{"flow"});
        QCOMPARE(layout.columns[1].unit->name, QStringLiteral("m"));
        QCOMPARE(layout.columns[0].firstValues.front(), QStringLiteral("5"));

        // Both the alias names and the "chN" names must find the same channels. The night is 2.5
        // l/s × 3.6 = 9, and the pressure 47.15 is the mean of 47.00 to 47.30 over 01:00-01:45.
        for (const auto& [flow, head] : {std::pair("flow", "pressure"), std::pair("ch1", "ch2")}) {
            const LoggerImport import = readNights(sli, {inlet(flow), pressure(head)});
            QCOMPARE(nightTexts(import),
                     QStringList{"2024-03-01 ok 9 47.150000000000006 01:00-01:45 1"});
        }
    }

    void aStandardLoggerInterfaceFileThatCannotBeUsed_data()
    {
        QTest::addColumn<QByteArray>("time");
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("message");
        QTest::newRow("fewer records than the time line gives")
            << QByteArray("\"time\",01/03/24,00:00,15,\"min\",5") << 4
            << "export.csv: line 2: the \"time\" line gives 5 records, but 4 follow it";
        // "fortnight" is not an interval unit, so the whole "time" line is rejected with a message
        // listing what it needs.
        QTest::newRow("an interval unit that is not known")
            << QByteArray("\"time\",01/03/24,00:00,15,\"fortnight\",4") << 4
            << "export.csv: line 2: the \"time\" line needs a start date (dd/mm/yy), a start time, "
               "an "
               "interval, its unit (hour, min or sec) and the number of records";
    }

    void aStandardLoggerInterfaceFileThatCannotBeUsed()
    {
        QFETCH(QByteArray, time);
        QFETCH(int, records);
        QFETCH(QString, message);
        QByteArray sli = "\"ch\",1,\"flow\",\"l/s\"\n" + time + "\n";
        for (int i = 0; i < records; ++i)
            sli += "5\n";
        try {
            readNights(sli, {inlet("flow")});
            QFAIL("the file was read");
        } catch (const LoggerError& error) {
            QCOMPARE(error.message(), message);
        }
    }

    void aStandardLoggerInterfaceYearOfTwoDigits_data()
    {
        QTest::addColumn<QByteArray>("date");
        QTest::addColumn<QDate>("night");
        // A two-digit year of 69 is read as 2069 and 70 as 1970, so the century turns between
        // these two values.
        QTest::newRow("69") << QByteArray("01/03/69") << QDate(2069, 3, 1);
        QTest::newRow("70") << QByteArray("01/03/70") << QDate(1970, 3, 1);
    }

    void aStandardLoggerInterfaceYearOfTwoDigits()
    {
        QFETCH(QByteArray, date);
        QFETCH(QDate, night);
        const QByteArray sli =
            "\"ch\",1,\"flow\",\"l/s\"\n\"time\"," + date + ",00:00,1,\"hour\",2\n5\n6\n";
        NightOptions options;
        options.defaultAznp = 40;
        QCOMPARE(readNights(sli, {inlet("flow")}, options).nights.front().date, night);
    }

    // date,time,label,value,unit,quality without a header, as data loggers export them; a
    // reading flagged bad is missing.
    void aHeaderlessLongFile()
    {
        QByteArray csv;
        for (int i = 0; i < 24; ++i) {
            const QDateTime time = QDateTime(QDate(2017, 2, 28), QTime(0, 0)).addSecs(i * 900);
            // Dates are written month first: 02/28/2017 can only be read that way, as 28 is not a
            // month. The test expects the layout to report `MonthFirst`.
            const QByteArray when = time.toString(QStringLiteral("MM/dd/yyyy,HH:mm:ss")).toUtf8();
            csv += when + ",Batt,13.5,V,G\n";
            const QByteArray flow = i == 5 ? "99" : QByteArray::number(5 + (i % 2) * 0.5);
            csv += when + ",Flow," + flow + ",l/s," + (i == 5 ? "B" : "G") + "\n";
        }
        const LoggerFileLayout layout =
            InspectLoggerFile(LoggerSource::bytes(QStringLiteral("logger.csv"), csv));
        QCOMPARE(layout.kind, LoggerLayoutKind::Long);
        // A header line of 0 means no header was found, and field 5 (the sixth) holds the quality
        // flag.
        QCOMPARE(layout.headerLine, 0);
        QCOMPARE(layout.qualityField, 5);
        QCOMPARE(layout.dateOrder, LoggerDateOrder::MonthFirst);
        QCOMPARE(layout.columns.size(), std::size_t(2));
        QCOMPARE(layout.columns[1].name, QStringLiteral("Flow"));
        QCOMPARE(layout.columns[1].unit->name, QStringLiteral("l/s"));
        NightOptions options;
        options.defaultAznp = 40;
        const LoggerImport import = readNights(csv, {inlet("flow")}, options);
        // Flows alternate 5 and 5.5 l/s. The lowest window 00:00-00:45 averages 5.25 × 3.6 = 18.9,
        // and one missing flow of 24 gives completeness 23/24 ≈ 0.9583.
        QCOMPARE(
            nightTexts(import),
            QStringList{"2017-02-28 ok 18.899999999999999 40 00:00-00:45 0.95833333333333337"});
    }

    void noHeaderRow()
    {
        try {
            // Neither line has a time column, so no line qualifies as the header and inspection
            // must throw.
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

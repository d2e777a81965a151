/*
 * Checks that one reading of a record's date serves the import and the trend alike. The
 * data-driven slot pairs texts with the dates ReadMeasureDate must give, using a null QDate for a
 * text it must reject. The other two slots build zones of blank records carrying only a date
 * through zoneDated. They then check that MarkExistingNights and BuildTrendSeries agree on which
 * dates match a night and which cannot be read at all.
 */
#include "analysis/uMeasureDate.h"
#include "analysis/uStepDetection.h"
#include "logger/uNightRecords.h"
#include "model/uGlobals.h"

#include <QtTest>

// One reading of a record's date: the import, the trend and the steps read every date alike (the
// chart's test reads the same table through the chart).
class TestMeasureDate : public QObject
{
    Q_OBJECT

private:
    // One blank record per text, in the given order, so that nothing but the date's form differs
    // between zones.
    static Zone zoneDated(const QStringList& dates)
    {
        Zone zone;
        for (const QString& date : dates) {
            zone.Records.push_back(NewBlankRecord());
            zone.Records.back()->MeasureDate = date;
        }
        return zone;
    }

private slots:
    // Accepted forms are day, month and year joined by one separator used twice (slash, dot or
    // dash), with one- or two-digit day and month and a four-digit year, or the year first with
    // dashes; blanks and tabs are dropped only at the ends. Anything else reads as no date.
    void readsARecordsDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        const QDate march2(2024, 3, 2);
        QTest::newRow("picker form") << "02/03/2024" << march2;
        QTest::newRow("one-digit day and month") << "2/3/2024" << march2;
        QTest::newRow("year first") << "2024-03-02" << march2;
        QTest::newRow("year first, one digit") << "2024-3-2" << march2;
        QTest::newRow("trailing blank") << "02/03/2024 " << march2;
        QTest::newRow("blanks around") << "\t 02.03.2024  " << march2;
        QTest::newRow("dots") << "02.03.2024" << march2;
        QTest::newRow("dashes, day first") << "02-03-2024" << march2;
        // The calendar is checked, not only the digit pattern: 29 February reads in 2024, yet 2023
        // rejects it (the "not a leap year" row).
        QTest::newRow("leap day") << "29/02/2024" << QDate(2024, 2, 29);
        QTest::newRow("empty") << "" << QDate();
        QTest::newRow("blanks only") << "   " << QDate();
        QTest::newRow("two parts") << "02/03" << QDate();
        QTest::newRow("four parts") << "02/03/2024/1" << QDate();
        QTest::newRow("two separators") << "02/03-2024" << QDate();
        QTest::newRow("blank as separator") << "02 03 2024" << QDate();
        QTest::newRow("letter as separator") << "02x03x2024" << QDate();
        QTest::newRow("blank inside") << "02/ 03/2024" << QDate();
        QTest::newRow("two-digit year") << "02/03/24" << QDate();
        QTest::newRow("three-digit day") << "002/03/2024" << QDate();
        QTest::newRow("year in the middle") << "02/2024/03" << QDate();
        QTest::newRow("five-digit year") << "02/03/20240" << QDate();
        QTest::newRow("not a leap year") << "29/02/2023" << QDate();
        // Read day first, 13 is a month and the text is rejected rather than swapped to month
        // first.
        QTest::newRow("month 13") << "01/13/2024" << QDate();
        QTest::newRow("day 0") << "00/03/2024" << QDate();
        QTest::newRow("year zero") << "01/01/0000" << QDate();
        QTest::newRow("signed") << "+2/03/2024" << QDate();
        QTest::newRow("other digits") << QString::fromUtf8("٠٢/03/2024") << QDate();
    }
    void readsARecordsDate()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        // A rejected text gives an empty optional, which value_or turns into the null QDate the
        // rejected rows expect.
        const std::optional<QDate> read = ReadMeasureDate(text);
        QCOMPARE(read.value_or(QDate()), date);
    }

    // A night already in the zone is not imported again, whichever form its record's date has,
    // and the trend reads the same records as the same night.
    void theImportAndTheTrendReadTheSameDates()
    {
        // Four forms of 2 March 2024; each gets a zone of its own so one form's record cannot
        // match for another.
        const QStringList forms{"2/3/2024", "2024-03-02", "02/03/2024 ", "02.03.2024"};
        for (const QString& form : forms) {
            Zone zone = zoneDated({form});
            std::vector<NightResult> nights(2);
            nights[0].date = QDate(2024, 3, 2);
            nights[1].date = QDate(2024, 3, 3);
            // Sets each night's status in place: a night whose date a record already holds becomes
            // Exists, and the other stays Ok.
            MarkExistingNights(zone, nights);
            QCOMPARE(int(nights[0].status), int(NightStatus::Exists));
            QCOMPARE(int(nights[1].status), int(NightStatus::Ok));

            const TrendSeries series = BuildTrendSeries(zone);
            QCOMPARE(series.Points.size(), std::size_t(1));
            QCOMPARE(series.Points[0].Date, QDate(2024, 3, 2));
        }
    }

    // Two-digit year, 31 February and a two-part date are all unreadable, so the 2 March night
    // finds no match and stays Ok, while the trend counts all three records as BadDates.
    void whatTheTrendCannotReadTheImportDoesNotMatch()
    {
        Zone zone = zoneDated({"02/03/24", "31/02/2024", "2-3"});
        std::vector<NightResult> nights(1);
        nights[0].date = QDate(2024, 3, 2);
        MarkExistingNights(zone, nights);
        QCOMPARE(int(nights[0].status), int(NightStatus::Ok));
        QCOMPARE(BuildTrendSeries(zone).BadDates, 3);
    }
};

QTEST_GUILESS_MAIN(TestMeasureDate)
#include "tst_measuredate.moc"

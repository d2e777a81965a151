/*
 * Tests how logger nights become zone records. GuessChannelRole is checked on column names.
 * MakeNightRecords and AppendNightRecords are checked on which nights turn into records and how
 * their dates, references and figures are written. CameFromImport is checked on the reference text
 * that marks an import, and MarkExistingNights, PlanNightRecords and ApplyNightRecordPlan on
 * nights whose dates the zone already holds. Making records leaves the zone alone, while appending
 * or applying a plan changes it and clears ZoneSaved. The replace test needs its calls in order:
 * marking sets each night's status, planning reads those statuses, and applying takes the plan.
 */
#include "logger/uLoggerRoles.h"
#include "logger/uNightRecords.h"
#include "model/uGlobals.h"
#include "model/uValueText.h"
#include "zonefile/uZoneFile.h"

#include <QtTest>

// What a window needs of the logger import beside the reading: the roles that column names
// suggest, and the nights' records made without touching the zone.
class TestNightRecords : public QObject
{
    Q_OBJECT

private slots:
    void columnNamesSuggestRoles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        // Each row is named after the column name it tests, so a failure report shows which name
        // was misread; the role goes in as int and is compared as int.
        const auto row = [](const char* name, ChannelRole role) {
            QTest::newRow(name) << QString::fromUtf8(name) << int(role);
        };
        row("Inlet A", ChannelRole::Inlet);
        row("Flow in", ChannelRole::Inlet);
        row("SUPPLY_MAIN", ChannelRole::Inlet);
        row("Outlet C", ChannelRole::Outlet);
        row("flow out 2", ChannelRole::Outlet);
        row("Pressure", ChannelRole::Pressure);
        row("AZP", ChannelRole::Pressure);
        row("aznp-7", ChannelRole::Pressure);
        row("Head", ChannelRole::Pressure);
        // A name with both an inlet word and a pressure word is expected to read as pressure.
        row("Inlet pressure", ChannelRole::Pressure);
        // Flow alone names no direction, so it suggests no role; with "in" after it, as above, it
        // reads as an inlet.
        row("Flow", ChannelRole::NotUsed);
        row("Inflow", ChannelRole::NotUsed); // a word, not a part of one
        row("Spare", ChannelRole::NotUsed);
    }
    void columnNamesSuggestRoles()
    {
        QFETCH(QString, name);
        QFETCH(int, role);
        QCOMPARE(int(GuessChannelRole(name)), role);
    }

    void recordsAreMadeFromTheOkNightsAndTheLastRecordWithoutChangingTheZone()
    {
        // The one record gives the figures a new record takes over, and ZoneSaved set true lets
        // the test see that making records leaves it alone while appending clears it.
        Zone zone;
        zone.Records.push_back(NewBlankRecord());
        zone.Records.back()->MainsLength = 12.5;
        zone.Records.back()->NumConnections = 300;
        zone.ZoneSaved = true;
        // The status is left at its default, which counts as a night to record: only this one of
        // the three nights comes back as a record.
        NightResult ok;
        ok.date = QDate(2024, 3, 1);
        ok.mnf = 18.6192;
        ok.aznp = 40.150000000000006;
        ok.windowStart = QTime(1, 45);
        ok.windowEnd = QTime(2, 30);
        NightResult excluded = ok;
        excluded.date = QDate(2024, 3, 2);
        excluded.status = NightStatus::Excluded;
        NightResult exists = ok;
        exists.date = QDate(2024, 3, 3);
        exists.status = NightStatus::Exists;

        // The third argument is the separator of the date text: "." gives 01.03.2024 here, and "/"
        // elsewhere gives 01/03/2024.
        const auto records = MakeNightRecords(zone, {ok, excluded, exists}, QStringLiteral("."));
        QCOMPARE(records.size(), std::size_t(1));
        QCOMPARE(records[0]->MeasureDate, QStringLiteral("01.03.2024"));
        // The reference is the word logger followed by the window's start and end, which is the
        // form CameFromImport later looks for.
        QCOMPARE(records[0]->NightFlowReference, QStringLiteral("logger 01:45-02:30"));
        // Rounded once to three decimals, as the zone data file keeps them.
        QCOMPARE(records[0]->MeasuredMinNF, 18.619);
        QCOMPARE(records[0]->AZNP, 40.15);
        // Mains length and connections come from the zone's last record, not from the night.
        QCOMPARE(records[0]->MainsLength, 12.5);
        QCOMPARE(records[0]->NumConnections, 300);
        QCOMPARE(zone.Records.size(), std::size_t(1));
        QVERIFY(zone.ZoneSaved);

        // The same three nights are appended: the count returned is the one record made from the
        // Ok night, and the zone now holds that record and is marked unsaved.
        QCOMPARE(AppendNightRecords(zone, {ok, excluded, exists}, QStringLiteral(".")), 1);
        QCOMPARE(zone.Records.back()->MeasureDate, records[0]->MeasureDate);
        QVERIFY(!zone.ZoneSaved);
    }

    // An imported figure is rounded once, to three decimals, when its record is made: it reads
    // the same before Save and after reopening, where rounding the full figure to two decimals
    // and the saved one again would part (46.36483 shows 46.36, 46.365 shows 46.37).
    void anImportedFigureIsRoundedOnce_data()
    {
        QTest::addColumn<double>("figure");
        QTest::addColumn<double>("kept");
        // 46.36483 keeps 46.365, whose two-decimal text is 46.37 both before saving and after
        // reopening.
        QTest::newRow("46.36483") << 46.36483 << 46.365;
        QTest::newRow("18.6192") << 18.6192 << 18.619;
        // A figure half way between two thousandths is expected to go up.
        QTest::newRow("half way, 2.0005") << 2.0005 << 2.001;
        QTest::newRow("40.150000000000006") << 40.150000000000006 << 40.15;
    }

    void anImportedFigureIsRoundedOnce()
    {
        QFETCH(double, figure);
        QFETCH(double, kept);
        NightResult night;
        night.date = QDate(2024, 3, 1);
        night.mnf = figure;
        night.aznp = figure;
        night.windowStart = QTime(2, 0);
        night.windowEnd = QTime(2, 45);
        Zone zone;
        QCOMPARE(AppendNightRecords(zone, {night}, QStringLiteral("/")), 1);
        const ZoneRec& record = *zone.Records.back();
        QCOMPARE(record.AZNP, kept);
        QCOMPARE(record.MeasuredMinNF, kept);
        // Writing the zone to file text and parsing it back must give the very figures the record
        // held, so the grid shows the same digits.
        const Zone reopened = ParseZone(ZoneFileContent(zone), QStringLiteral("zone.zmd"));
        QCOMPARE(reopened.Records.back()->AZNP, record.AZNP);
        QCOMPARE(reopened.Records.back()->MeasuredMinNF, record.MeasuredMinNF);
        QCOMPARE(FixedText(2, reopened.Records.back()->AZNP), FixedText(2, record.AZNP));
    }

    void importedReferencesAreTheSignOfAnImport_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<bool>("imported");
        QTest::newRow("an import's") << "logger 02:45-03:44" << true;
        // The bare word counts as an import's reference, but it must stand at the start, so "old
        // logger" does not.
        QTest::newRow("typed so") << "logger" << true;
        QTest::newRow("typed") << "NF-002" << false;
        QTest::newRow("logger later in it") << "old logger" << false;
        QTest::newRow("none") << "" << false;
    }
    void importedReferencesAreTheSignOfAnImport()
    {
        QFETCH(QString, reference);
        QFETCH(bool, imported);
        std::unique_ptr<ZoneRec> record = NewBlankRecord();
        record->NightFlowReference = reference;
        QCOMPARE(CameFromImport(*record), imported);
    }

    // A date held twice by imports: the first record is replaced in its place, the second
    // taken out; a typed record's date is never replaced; the cursors hold.
    void aPlanReplacesInPlaceAndTakesOutTheRest()
    {
        Zone zone;
        const auto add = [&zone](const char* reference, const char* date) {
            zone.Records.push_back(NewBlankRecord());
            zone.Records.back()->NightFlowReference = QString::fromLatin1(reference);
            zone.Records.back()->MeasureDate = QString::fromLatin1(date);
            zone.Records.back()->MainsLength = 7;
        };
        // Indexes 0 and 2 are imports for 1 March, index 1 is a typed record for 2 March, index 3
        // is an import for 2 March and index 4 becomes the current record.
        add("logger 01:00-02:00", "01/03/2024");
        add("typed", "02/03/2024");
        add("logger 03:00-04:00", "01/03/2024");
        add("logger 03:00-04:00", "02/03/2024");
        add("after", "05/03/2024");
        zone.CurrentZone = zone.Records.back().get();
        NightResult first;
        first.date = QDate(2024, 3, 1);
        first.mnf = 18.6192;
        first.aznp = 40.15;
        first.windowStart = QTime(1, 45);
        first.windowEnd = QTime(2, 30);
        NightResult second = first;
        second.date = QDate(2024, 3, 2);
        NightResult third = first;
        third.date = QDate(2024, 3, 3);
        std::vector<NightResult> nights{first, second, third};
        // 1 March is held only by imports, so its night replaces. 2 March is held by a typed
        // record, so its night stays out as Exists even though an import also holds it. 3 March is
        // new and stays Ok.
        MarkExistingNights(zone, nights, ExistingNights::Replace);
        QCOMPARE(int(nights[0].status), int(NightStatus::Replaced));
        QCOMPARE(int(nights[1].status), int(NightStatus::Exists));
        QCOMPARE(int(nights[2].status), int(NightStatus::Ok));

        NightRecordFacts facts;
        facts.population = 50;
        // Facts fill fields the night does not carry: population 50 goes into both the replaced
        // and the appended record.
        NightRecordPlan plan = PlanNightRecords(zone, nights, QStringLiteral("/"), facts);
        QCOMPARE(plan.replacing.size(), std::size_t(1));
        // The replacement takes index 0, the first import of 1 March, and index 2, its second, is
        // removed; the import at index 3 for 2 March is untouched.
        QCOMPARE(plan.replacing.front().first, 0);
        QCOMPARE(plan.removed, std::vector<int>{2});
        QCOMPARE(plan.appended.size(), std::size_t(1));
        // Taken before applying: removing index 2 shifts the later entries of the vector, yet
        // CurrentZone must still point at the same "after" record.
        const ZoneRec* kept = zone.CurrentZone;
        ApplyNightRecordPlan(zone, std::move(plan));

        QStringList references;
        for (const auto& record : zone.Records)
            references << record->NightFlowReference + u' ' + record->MeasureDate;
        QCOMPARE(references, (QStringList{"logger 01:45-02:30 01/03/2024", "typed 02/03/2024",
                                          "logger 03:00-04:00 02/03/2024", "after 05/03/2024",
                                          "logger 01:45-02:30 03/03/2024"}));
        // The replaced record takes the night's rounded figure but keeps the old record's mains
        // length of 7.
        QCOMPARE(zone.Records[0]->MeasuredMinNF, 18.619);
        QCOMPARE(zone.Records[0]->MainsLength, 7.0);
        QCOMPARE(zone.Records[0]->Population, 50);
        QCOMPARE(zone.Records[4]->Population, 50);
        QCOMPARE(zone.CurrentZone, kept);
        QVERIFY(!zone.ZoneSaved);
    }
};

QTEST_GUILESS_MAIN(TestNightRecords)
#include "tst_nightrecords.moc"

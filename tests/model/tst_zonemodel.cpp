/*
 * Checks the free functions that edit a Zone in place: creating and clearing it, appending,
 * removing, taking and inserting records, and appending and removing items. A single static Zone
 * serves every test, and init clears it before each slot. makeZone builds numbered records through
 * NewZone and AppendZoneRecord and relies on each append making the new record current. The checks
 * cover record order, the record and item cursors, the ZoneSaved flag, and whether records and
 * items keep their addresses.
 */
#include "model/uGlobals.h"

#include <QtTest>

namespace {

// The zone under test.
Zone& TheZone()
{
    // As a function-local static, this zone lives for the whole run, so anything a slot leaves
    // behind reaches the next slot unless init clears it.
    static Zone zone;
    return zone;
}

} // namespace

class TestZoneModel : public QObject
{
    Q_OBJECT

    // A zone of `count` records whose references are "R1", "R2", ...
    static void makeZone(int count)
    {
        // NewZone leaves exactly one record, which becomes "R1", so the loop starts at 2.
        NewZone(TheZone());
        TheZone().FirstZone()->NightFlowReference = "R1";
        for (int i = 2; i <= count; ++i) {
            AppendZoneRecord(TheZone());
            // Setting the reference through CurrentZone works only because AppendZoneRecord makes
            // the appended record current.
            TheZone().CurrentZone->NightFlowReference = QStringLiteral("R%1").arg(i);
        }
    }

    static QStringList references()
    {
        QStringList result;
        for (const auto& record : TheZone().Records)
            result << record->NightFlowReference;
        return result;
    }

private slots:
    void init() { ClearZone(TheZone()); }

    void newZoneReplacesEverythingAndIsSaved()
    {
        makeZone(3);
        TheZone().Constants.ZoneName = "North";
        TheZone().Constants.UnitESPB = 9;
        // The zone is marked unsaved so that the check below shows NewZone setting the flag back.
        TheZone().ZoneSaved = false;
        AppendUnMetered(TheZone());

        NewZone(TheZone());

        const Zone& zone = TheZone();
        QCOMPARE(zone.RecordCount(), 1);
        QCOMPARE(zone.CurrentZone, TheZone().FirstZone());
        QVERIFY(zone.ZoneSaved);
        QVERIFY(!zone.CurrentUnMetered);
        QVERIFY(!zone.CurrentMetered);
        const ZoneRec& record = *TheZone().FirstZone();
        QCOMPARE(record.UnMetered.size(), size_t(1));
        QCOMPARE(record.Metered.size(), size_t(1));
        QCOMPARE(record.UnMetered[0].NumOff, 0);
        QVERIFY(record.NightFlowReference.isEmpty());
        QCOMPARE(record.AZNP, 0.0);
        const ZoneConstants& c = zone.Constants;
        QVERIFY(c.ZoneName.isEmpty());
        // These are the constants every new zone starts from.
        QCOMPARE(c.MainsLosses, 40.0);
        QCOMPARE(c.ConnectionLosses, 3.0);
        QCOMPARE(c.PropertyLosses, 1.0);
        QCOMPARE(c.ActivePopulation, 6.0);
        QCOMPARE(c.UnitNightUse, 10.0);
        QCOMPARE(c.BackgroundPCF, 1.5);
        QCOMPARE(c.BurstPCF, 0.5);
        QCOMPARE(c.UnitESPB, 1.6);
    }

    void appendCopiesTheLastRecordWhateverIsCurrent()
    {
        makeZone(3);
        ZoneRec* third = ZoneAt(TheZone(), 2);
        third->MeasureDate = "05/03/2010";
        third->AZNP = 45;
        third->Population = 6000;
        third->ESPB = 12.5;
        third->UnMetered.edit(0).Description = "School";
        third->UnMetered.edit(0).NumOff = 10;
        third->Metered.edit(0).Use = 1.2;
        // Moving the cursor to the first record shows that the append copies the last record, not
        // the current one.
        TheZone().CurrentZone = TheZone().FirstZone();
        // The flag stays false after the append: appending leaves ZoneSaved as it was, in either
        // direction.
        TheZone().ZoneSaved = false;

        AppendZoneRecord(TheZone());

        QCOMPARE(TheZone().RecordCount(), 4);
        ZoneRec* fourth = ZoneAt(TheZone(), 3);
        QCOMPARE(TheZone().CurrentZone, fourth);
        // The copy takes every field shown here except NightFlowReference, which starts empty.
        QVERIFY(fourth->NightFlowReference.isEmpty());
        QCOMPARE(fourth->MeasureDate, QStringLiteral("05/03/2010"));
        QCOMPARE(fourth->AZNP, 45.0);
        QCOMPARE(fourth->Population, 6000);
        QCOMPARE(fourth->ESPB, 12.5);
        QCOMPARE(fourth->UnMetered[0].Description, QStringLiteral("School"));
        QCOMPARE(fourth->Metered[0].Use, 1.2);
        QVERIFY(!TheZone().ZoneSaved);

        // Editing the copy's item leaves the third record's item untouched, so the two records
        // share no editable item.
        fourth->UnMetered.edit(0).NumOff = 99;
        QCOMPARE(third->UnMetered[0].NumOff, 10);
    }

    void appendLeavesTheSavedFlag()
    {
        makeZone(1);
        AppendZoneRecord(TheZone());
        QVERIFY(TheZone().ZoneSaved);
    }

    void appendToAZoneWithoutRecordsAddsABlankOne()
    {
        // ReleaseAllRecords leaves no records at all. Append then creates a blank record with one
        // item of each kind instead of copying.
        ReleaseAllRecords(TheZone());
        AppendZoneRecord(TheZone());
        QCOMPARE(TheZone().RecordCount(), 1);
        QCOMPARE(TheZone().CurrentZone, TheZone().FirstZone());
        QCOMPARE(TheZone().FirstZone()->UnMetered.size(), size_t(1));
        QCOMPARE(TheZone().FirstZone()->Metered.size(), size_t(1));
    }

    void removeRecord_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("first of two") << 2 << 0 << QStringList{"R2"};
        QTest::newRow("last of three") << 3 << 2 << QStringList{"R1", "R2"};
        QTest::newRow("middle of three") << 3 << 1 << QStringList{"R1", "R3"};
    }
    void removeRecord()
    {
        QFETCH(int, count);
        QFETCH(int, index);
        QFETCH(QStringList, left);
        makeZone(count);
        TheZone().ZoneSaved = false;
        // In every row the first record becomes current, and the cleared saved flag stays cleared.
        RemoveZoneRecord(TheZone(), index);
        QCOMPARE(references(), left);
        QCOMPARE(TheZone().CurrentZone, TheZone().FirstZone());
        QVERIFY(!TheZone().ZoneSaved);
    }

    void releasingARecordNullsItsItemCursors()
    {
        makeZone(2);
        TheZone().CurrentZone = ZoneAt(TheZone(), 1);
        AppendUnMetered(TheZone());
        AppendMetered(TheZone());
        QVERIFY(TheZone().CurrentUnMetered);
        // Record 1 was current and held both selected items, so removing it must null both item
        // cursors.
        RemoveZoneRecord(TheZone(), 1);
        QVERIFY(!TheZone().CurrentUnMetered);
        QVERIFY(!TheZone().CurrentMetered);
    }

    void releasingAnotherRecordKeepsItemCursors()
    {
        makeZone(2);
        TheZone().CurrentZone = ZoneAt(TheZone(), 1);
        AppendMetered(TheZone());
        MeteredRec* item = TheZone().CurrentMetered;
        RemoveZoneRecord(TheZone(), 0);
        QCOMPARE(TheZone().CurrentMetered, item);
        item->Use = 2; // still alive: the sanitizer build would catch a released item
    }

    void appendItemsAtTheEndAndMakesThemCurrent()
    {
        makeZone(1);
        AppendUnMetered(TheZone());
        ZoneRec& record = *TheZone().FirstZone();
        QCOMPARE(record.UnMetered.size(), size_t(2));
        QCOMPARE(TheZone().CurrentUnMetered, &record.UnMetered[1]);
        QCOMPARE(UnMeteredAt(TheZone(), 1), &record.UnMetered[1]);

        // With the list emptied, the append lands at index 0.
        record.Metered.clear();
        AppendMetered(TheZone());
        QCOMPARE(record.Metered.size(), size_t(1));
        QCOMPARE(MeteredAt(TheZone(), 0), TheZone().CurrentMetered);
        // Appending items does not clear the saved flag.
        QVERIFY(TheZone().ZoneSaved);
    }

    void removeItemsNullsOnlyTheirOwnCursor()
    {
        makeZone(1);
        AppendUnMetered(TheZone());
        UnmeteredRec* second = TheZone().CurrentUnMetered;
        // Removing the item before the current one keeps the cursor on the same object, which now
        // sits at index 0, so items keep their addresses through an erase.
        RemoveUnMetered(TheZone(), 0);
        QCOMPARE(TheZone().CurrentUnMetered, second);
        QCOMPARE(UnMeteredAt(TheZone(), 0), second);
        AppendUnMetered(TheZone());
        // Removing the current item itself nulls the cursor.
        RemoveUnMetered(TheZone(), 1);
        QVERIFY(!TheZone().CurrentUnMetered);

        AppendMetered(TheZone());
        RemoveMetered(TheZone(), 1);
        QVERIFY(!TheZone().CurrentMetered);
        QCOMPARE(TheZone().FirstZone()->Metered.size(), size_t(1));
        QVERIFY(TheZone().ZoneSaved);
    }

    // Taking a record out hands over the very object, cursors into it dropped; putting it back
    // restores it where it was.
    void takenRecordGoesBackWhereItWas()
    {
        makeZone(3);
        TheZone().CurrentZone = ZoneAt(TheZone(), 1);
        AppendUnMetered(TheZone());
        ZoneRec* second = ZoneAt(TheZone(), 1);
        std::unique_ptr<ZoneRec> taken = TakeZoneRecord(TheZone(), 1);
        QCOMPARE(taken.get(), second);
        QCOMPARE(references(), QStringList({"R1", "R3"}));
        QCOMPARE(TheZone().CurrentZone, TheZone().FirstZone());
        QVERIFY(!TheZone().CurrentUnMetered);
        // Only two records remain, so index 2 is out of range and nothing is taken.
        QVERIFY(!TakeZoneRecord(TheZone(), 2));

        // Putting the record back makes it current again.
        InsertZoneRecord(TheZone(), 1, std::move(taken));
        QCOMPARE(references(), QStringList({"R1", "R2", "R3"}));
        QCOMPARE(TheZone().CurrentZone, second);
    }

    void appendedRecordsAreTakenBackFromTheirFirst()
    {
        makeZone(2);
        TheZone().CurrentZone = ZoneAt(TheZone(), 0);
        std::vector<std::unique_ptr<ZoneRec>> records;
        for (const char* reference : {"A", "B"}) {
            records.push_back(NewBlankRecord());
            records.back()->NightFlowReference = reference;
        }
        const ZoneRec* a = records.front().get();
        // A current record already exists, so appending records leaves the first one current.
        AppendZoneRecords(TheZone(), std::move(records));
        QCOMPARE(references(), QStringList({"R1", "R2", "A", "B"}));
        QCOMPARE(TheZone().CurrentZone, TheZone().FirstZone());

        TheZone().CurrentZone = ZoneAt(TheZone(), 3);
        AppendMetered(TheZone());
        // Takes every record from index 2 to the end, in order. Record 3 was current and held the
        // metered cursor, so the cursor falls back to the first record and the item cursor is
        // cleared.
        records = TakeZoneRecords(TheZone(), 2);
        QCOMPARE(records.size(), size_t(2));
        QCOMPARE(records.front().get(), a);
        QCOMPARE(references(), QStringList({"R1", "R2"}));
        QCOMPARE(TheZone().CurrentZone, TheZone().FirstZone());
        QVERIFY(!TheZone().CurrentMetered);
    }

    void appendingToAZoneWithoutRecordsMakesTheFirstCurrent()
    {
        ReleaseAllRecords(TheZone());
        std::vector<std::unique_ptr<ZoneRec>> records;
        records.push_back(NewBlankRecord());
        AppendZoneRecords(TheZone(), std::move(records));
        QCOMPARE(TheZone().CurrentZone, TheZone().FirstZone());
        // Taking from index 0 empties the zone, and with no records left CurrentZone becomes null.
        QVERIFY(TakeZoneRecords(TheZone(), 0).size() == 1);
        QVERIFY(!TheZone().CurrentZone);
    }
};

QTEST_GUILESS_MAIN(TestZoneModel)
#include "tst_zonemodel.moc"

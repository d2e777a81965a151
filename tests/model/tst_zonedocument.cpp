/*
 * Checks TZoneDocument, which owns a Zone and its workbook data and reports each change through
 * its Changed signal. init builds a fresh document holding four numbered records, and only then
 * attaches a QSignalSpy, so each test sees only the signals its own calls cause. lastChange reads
 * the ZoneChange carried by the newest signal. The tests follow record counts, the current record
 * and item cursors, which records a change touches, and how import and range links follow records
 * as they are taken out and put back. links and references flatten the document into string lists
 * for comparison.
 */
#include "model/uZoneDocument.h"

#include <QSignalSpy>
#include <QtTest>

// The declaration lets QSignalSpy store a ZoneChange in a QVariant and lets lastChange read it
// back with value<ZoneChange>().
Q_DECLARE_METATYPE(ZoneChange)

namespace {

// A zone of `count` records whose references are "R0", "R1", ..., each with two unmetered and
// two metered items.
Zone numberedZone(int count)
{
    Zone zone;
    for (int i = 0; i < count; ++i) {
        auto record = NewBlankRecord();
        record->NightFlowReference = QStringLiteral("R%1").arg(i);
        record->AZNP = 50;
        // MeasuredMinNF differs from record to record (10, 11, 12, 13), so recomputed results can
        // be told apart.
        record->MeasuredMinNF = 10 + i;
        record->UnMetered.push_back(UnmeteredRec{QStringLiteral("School"), 2, 5});
        record->Metered.push_back(MeteredRec{QStringLiteral("Factory"), 1.5});
        zone.Records.push_back(std::move(record));
    }
    // The zone starts with its first record current, as a loaded zone would.
    zone.CurrentZone = zone.FirstZone();
    return zone;
}

// The workbook of the four-record zone: import 7 made records 1 and 3, import 9 record 2; records
// 0 and 3 have ranges (their first Min text names the record).
WorkbookData linkedWorkbook()
{
    WorkbookData data;
    data.imports.resize(2);
    data.imports[0].id = 7;
    data.imports[0].records = {1, 3};
    data.imports[1].id = 9;
    data.imports[1].records = {2};
    for (int record : {0, 3}) {
        RecordRanges ranges;
        ranges[0][0] = QStringLiteral("R%1").arg(record);
        data.ranges[record] = ranges;
    }
    return data;
}

// Record by record: "import:first range text", "-" for none.
QStringList links(const TZoneDocument& document)
{
    QStringList result;
    for (int i = 0; i < document.RecordCount(); ++i) {
        const RecordRanges* ranges = document.RangesOf(i);
        result << QStringLiteral("%1:%2")
                      .arg(document.ImportOfRecord(i).value_or(0))
                      .arg(ranges ? (*ranges)[0][0] : QStringLiteral("-"));
    }
    return result;
}

QStringList references(const TZoneDocument& document)
{
    QStringList result;
    for (const auto& record : document.TheZone().Records)
        result << record->NightFlowReference;
    return result;
}

} // namespace

// The document is the one owner of the zone: every change goes through it, recomputes what it
// affects, leaves the cursors where the change leaves them, and then says once what changed.
class TestZoneDocument : public QObject
{
    Q_OBJECT

    TZoneDocument* document = nullptr;
    // The spy is created after ReplaceZone in init, so the replacement is never counted.
    QSignalSpy* changes = nullptr;

    // last() is the newest emission, and at(0) is its single ZoneChange argument.
    ZoneChange lastChange() const { return changes->last().at(0).value<ZoneChange>(); }

private slots:
    void init()
    {
        // Registration must happen before the spy is built, or the spy cannot record the
        // ZoneChange argument.
        qRegisterMetaType<ZoneChange>();
        document = new TZoneDocument;
        document->ReplaceZone(numberedZone(4), QStringLiteral("four.zmd"));
        changes = new QSignalSpy(document, &TZoneDocument::Changed);
    }
    void cleanup()
    {
        delete changes;
        delete document;
    }

    void newZoneReplacesEverything()
    {
        document->NewZone();
        QCOMPARE(changes->size(), 1);
        const ZoneChange change = lastChange();
        QVERIFY(change.wholeZone);
        // NewZone reports all four old records as removed and one blank record as added.
        QCOMPARE(change.removed, 4);
        QCOMPARE(change.added, 1);
        QCOMPARE(document->RecordCount(), 1);
        QCOMPARE(document->CurrentZone(), document->ZoneAt(0));
        QVERIFY(document->FileName().isEmpty());
        QVERIFY(document->ZoneSaved());
    }

    void replaceZoneDropsTheOldCursors()
    {
        // This cursor points into the old zone. After ReplaceZone it must be null, since the
        // record it pointed into is gone.
        QVERIFY(document->SelectItem<UnmeteredRec>(1));
        Zone other;
        other.Records.push_back(NewBlankRecord());
        other.Records.push_back(NewBlankRecord());
        const ZoneRec* first = other.Records.front().get();
        document->ReplaceZone(std::move(other), QStringLiteral("other.zmd"));
        QCOMPARE(document->CurrentZone(), first);
        QVERIFY(!document->CurrentUnMetered());
        QCOMPARE(document->RecordCount(), 2);
        QCOMPARE(document->FileName(), QStringLiteral("other.zmd"));
        QVERIFY(lastChange().wholeZone);
    }

    void constantsRecomputeEveryRecord()
    {
        ZoneConstants constants = document->Constants();
        constants.UnitESPB = 3.2;
        const double before = document->ZoneAt(3)->ESPB;
        document->SetConstants(constants);
        QCOMPARE(changes->size(), 1);
        QVERIFY(lastChange().constants);
        QVERIFY(lastChange().Touches(3));
        QCOMPARE(document->Constants().UnitESPB, 3.2);
        QVERIFY(before > 0);
        // SetConstants recomputes every record, so record 3's ESPB must drop to half of what it
        // was before UnitESPB was set to 3.2.
        QVERIFY(qFuzzyCompare(document->ZoneAt(3)->ESPB, before / 2));
    }

    void recordInputsTouchOneRecordAndMakeItCurrent()
    {
        RecordInputs inputs = InputsOf(*document->ZoneAt(2));
        inputs.MeasuredMinNF = 99;
        document->SetRecordInputs(2, inputs);
        const ZoneChange change = lastChange();
        QVERIFY(!change.constants && !change.wholeZone);
        QVERIFY(change.Touches(2));
        QVERIFY(!change.Touches(1) && !change.Touches(3));
        QVERIFY(!change.ChangesRecordCount());
        QCOMPARE(document->CurrentZone(), document->ZoneAt(2));
        // Record 2's MeasuredMinNF goes from 12 to 99, while record 1 keeps 11. A gap of more than
        // 80 in ExcessNF shows that record 2 was recomputed.
        QVERIFY(document->ZoneAt(2)->ExcessNF > document->ZoneAt(1)->ExcessNF + 80);
    }

    void takenRecordsTakeTheirCursorsAlong()
    {
        document->SetCurrentZone(document->ZoneAt(2));
        QVERIFY(document->SelectItem<MeteredRec>(0));
        // Takes two records starting at index 1. Record 2 was current and its metered item was
        // selected, so both cursors must leave the removed records.
        const auto taken = document->TakeRecords(1, 2);
        QCOMPARE(taken.size(), std::size_t(2));
        QCOMPARE(references(*document), (QStringList{"R0", "R3"}));
        QVERIFY(!document->CurrentMetered());
        QCOMPARE(document->CurrentZone(), document->ZoneAt(0));
        const ZoneChange change = lastChange();
        QCOMPARE(change.first, 1);
        QCOMPARE(change.removed, 2);
        QCOMPARE(change.added, 0);
        QVERIFY(change.ChangesRecordCount());
    }

    void theCursorIsSetBeforeListenersHear()
    {
        const ZoneRec* seen = nullptr;
        // The seed is a non-null dummy address that is never dereferenced. A null result therefore
        // proves the handler ran and read a cleared cursor.
        const MeteredRec* item = reinterpret_cast<const MeteredRec*>(1);
        // The handler reads the cursors at the moment Changed is emitted. A document that emits
        // before moving its cursors fails the checks below.
        connect(document, &TZoneDocument::Changed, this, [&] {
            seen = document->CurrentZone();
            item = document->CurrentMetered();
        });
        document->SetCurrentZone(document->ZoneAt(3));
        QVERIFY(document->SelectItem<MeteredRec>(1));
        // The extra argument names the record to make current. The test expects index 1 to be
        // current once record 3 is taken.
        document->TakeRecords(3, 1, 1);
        QCOMPARE(seen, document->ZoneAt(1));
        QCOMPARE(item, nullptr);
    }

    void insertedRecordsAreComputedAndMayBecomeCurrent()
    {
        std::vector<std::unique_ptr<ZoneRec>> records;
        records.push_back(DuplicateRecord(*document->ZoneAt(0)));
        records.back()->MeasuredMinNF = 50;
        const ZoneRec* inserted = records.back().get();
        // The third argument picks the record that becomes current after the insert.
        document->InsertRecords(1, std::move(records), inserted);
        QCOMPARE(document->ZoneAt(1), inserted);
        QCOMPARE(document->CurrentZone(), inserted);
        // The copy's MeasuredMinNF is 50 where record 0 had 10. ExcessNF above 30 shows the record
        // was computed when it was inserted.
        QVERIFY(inserted->ExcessNF > 30);
        const ZoneChange change = lastChange();
        QCOMPARE(change.first, 1);
        QCOMPARE(change.added, 1);
        QCOMPARE(change.removed, 0);
    }

    void itemsChangeTheirRecordAndItsCursor()
    {
        // The place {2, 1} means record 2, index 1. The new item becomes the current unmetered
        // item, and its record becomes the current record.
        document->InsertItem<UnmeteredRec>({2, 1}, UnmeteredRec{QStringLiteral("Pool"), 1, 100});
        QCOMPARE(document->CurrentZone(), document->ZoneAt(2));
        QCOMPARE(document->CurrentUnMetered()->Description, QStringLiteral("Pool"));
        QVERIFY(lastChange().Touches(2));
        const auto place = document->PlaceOf(document->CurrentUnMetered());
        QVERIFY(place);
        QCOMPARE(place->record, 2);
        QCOMPARE(place->index, std::size_t(1));

        document->SetItem<UnmeteredRec>(*place, UnmeteredRec{QStringLiteral("Spa"), 2, 100});
        QCOMPARE(document->CurrentUnMetered()->NumOff, 2);
        document->EraseItem<UnmeteredRec>(*place);
        QVERIFY(!document->CurrentUnMetered());
        // The record is back to its two unmetered items. Insert, set and erase each emitted
        // exactly one signal.
        QCOMPARE(document->ZoneAt(2)->UnMetered.size(), std::size_t(2));
        QCOMPARE(changes->size(), 3);
    }

    // What the workbook keeps of a record stays with it as records come and go, and comes back
    // with it when it is put back.
    void workbookPositionsFollowTheRecords()
    {
        document->ReplaceZone(numberedZone(4), QStringLiteral("four.kvz"), linkedWorkbook());
        // Record 0 has ranges but no import, records 1 and 3 belong to import 7, and record 2
        // belongs to import 9.
        QCOMPARE(links(*document), QStringList({"0:R0", "7:-", "9:-", "7:R3"}));

        RecordLinks taken;
        // Passing &taken stores the links of records 1 and 2. Import 7 renumbers its remaining
        // record from 3 to 1.
        auto records = document->TakeRecords(1, 2, {}, &taken);
        QCOMPARE(links(*document), QStringList({"0:R0", "7:R3"}));
        QCOMPARE(document->ImportWithId(7)->records, std::vector<int>({1}));

        auto blank = NewBlankRecord();
        std::vector<std::unique_ptr<ZoneRec>> one;
        one.push_back(std::move(blank));
        // An insert without links shifts every later index by one: import 7 now lists record 2.
        document->InsertRecords(0, std::move(one));
        QCOMPARE(links(*document), QStringList({"0:-", "0:R0", "7:R3"}));

        // Handing taken back restores the links of the two records at their new indexes, so import
        // 7 lists records 2 and 4.
        document->InsertRecords(2, std::move(records), nullptr, &taken);
        QCOMPARE(links(*document), QStringList({"0:-", "0:R0", "7:-", "9:-", "7:R3"}));
        QCOMPARE(document->ImportWithId(7)->records, std::vector<int>({2, 4}));

        // A count of -1 takes every record. Import 9 keeps its entry with an empty list, and only
        // NewZone drops the imports themselves.
        document->TakeRecords(0, -1);
        QVERIFY(document->Workbook().ranges.empty());
        QVERIFY(document->ImportWithId(9)->records.empty());
        document->NewZone();
        QVERIFY(document->Workbook().imports.empty());
    }

    void importsComeAndGo()
    {
        document->ReplaceZone(numberedZone(4), QStringLiteral("four.kvz"), linkedWorkbook());
        // TakeImport removes the import and unlinks its records. A second take of the same id
        // finds nothing. AddImport restores the link through the records list the taken import
        // kept.
        std::optional<WorkbookImport> import = document->TakeImport(7);
        QVERIFY(import);
        QVERIFY(!document->ImportOfRecord(1));
        QCOMPARE(document->ImportOfRecord(2), std::optional<std::int64_t>(9));
        QVERIFY(!document->TakeImport(7));
        document->AddImport(std::move(*import));
        QCOMPARE(document->ImportOfRecord(3), std::optional<std::int64_t>(7));
    }

    // The settings touch no record; what a later Korvane wrote among them stays.
    void settingsAreAnnouncedAndKeepWhatALaterKorvaneWrote()
    {
        WorkbookData data;
        data.settings.others[QStringLiteral("later_setting")] = QStringLiteral("7");
        document->ReplaceZone(numberedZone(4), QStringLiteral("four.kvz"), data);
        // The ReplaceZone signal is dropped so that the count below covers SetSettings alone.
        changes->clear();
        ZoneSettings settings;
        settings.nightDayFactor = 20.5;
        settings.unitCost = 1.25;
        settings.currency = QStringLiteral("EUR");
        settings.privatePipeKm = 3;
        document->SetSettings(settings);
        QCOMPARE(changes->size(), 1);
        QVERIFY(lastChange().settings);
        QVERIFY(!lastChange().constants && !lastChange().Touches(0));
        QVERIFY(!lastChange().ChangesRecordCount());
        // SetSettings is given no others, yet Settings() must still hold the one read from the
        // workbook.
        settings.others = data.settings.others;
        QCOMPARE(document->Settings(), settings);
    }

    void savedFlagIsAnnounced()
    {
        QSignalSpy saved(document, &TZoneDocument::SavedChanged);
        // Setting false twice emits once, and SavedAs emits again. The signal follows real changes
        // of the flag only.
        document->SetSaved(false);
        document->SetSaved(false);
        document->SavedAs(QStringLiteral("later.zmd"));
        QCOMPARE(saved.size(), 2);
        QCOMPARE(document->FileName(), QStringLiteral("later.zmd"));
        QVERIFY(document->ZoneSaved());
        QCOMPARE(changes->size(), 0); // the flag is no change of the zone
    }
};

QTEST_GUILESS_MAIN(TestZoneDocument)
#include "tst_zonedocument.moc"

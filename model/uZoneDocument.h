#pragma once

#include "model/uGlobals.h"
#include "workbook/uWorkbookData.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The inputs of a record that the editing dialogs store; the use lists are not among them.
struct RecordInputs
{
    QString NightFlowReference;
    QString MeasureDate;
    double AZNP = 0;
    double MeasuredMinNF = 0;
    double MainsLength = 0;
    std::int32_t NumConnections = 0;
    std::int32_t NumProperties = 0;
    std::int32_t Population = 0;
};

RecordInputs InputsOf(const ZoneRec& record);

// Where a use item lives: the record's position in the zone and the item's in its list.
struct ItemPlace
{
    int record = -1;
    std::size_t index = 0;
};

// What one change of the zone touched, so that a listener redraws only that. The records are
// counted as the zone stands after the change: from `first`, `removed` records left the zone
// and `added` stand in their place, so an edit of one record in place is (index, 1, 1).
struct ZoneChange
{
    // Another zone altogether (New, Open): everything, and a view starts again from the top.
    bool wholeZone = false;
    // The zone constants, and with them every record's results.
    bool constants = false;
    int first = 0;
    int removed = 0;
    int added = 0;
    // The zone settings (night-day factor, unit cost, private pipe), which no record's results
    // depend on: only the leakage volumes change.
    bool settings = false;

    static ZoneChange OfWholeZone(int removed, int added);
    static ZoneChange OfConstants();
    static ZoneChange OfSettings();
    static ZoneChange OfRecord(int index);
    static ZoneChange OfRecords(int first, int removed, int added);

    // Whether what record `index` shows may have changed (every record, after the constants).
    bool Touches(int index) const;
    // Whether records came or went, so that the rows after `first` moved.
    bool ChangesRecordCount() const { return wholeZone || removed != added; }
};

// What the workbook keeps of some records beside them: the import that made each and its
// sensitivity ranges. Records that leave the zone take it with them, so that it comes back
// with them (Undo of a Delete, Redo of an Import).
struct RecordLinks
{
    std::vector<std::int64_t> imports;               // per record: its import's id, 0 for none
    std::vector<std::optional<RecordRanges>> ranges; // per record
};

class TZoneSetup;

// The zone the program works on, with its one owner. The windows read it here and hear of every
// change through Changed(); none changes it but through the methods below, which the undo steps
// call. Each change recomputes the results it affects, sets the cursors as the change leaves
// them (a cursor to a record or item that leaves the zone is dropped first) and only then says
// what changed, so a listener never sees stale results or a cursor to a released item.
class TZoneDocument : public QObject
{
    Q_OBJECT

public:
    explicit TZoneDocument(QObject* parent = nullptr);
    ~TZoneDocument() override;

    const Zone& TheZone() const { return m_zone; }
    const ZoneConstants& Constants() const { return m_zone.Constants; }
    int RecordCount() const { return m_zone.RecordCount(); }
    const ZoneRec* ZoneAt(int index) const { return ::ZoneAt(m_zone, index); }
    int IndexOfZone(const ZoneRec* record) const { return ::IndexOfZone(m_zone, record); }
    const ZoneRec* CurrentZone() const { return m_zone.CurrentZone; }
    const UnmeteredRec* CurrentUnMetered() const { return m_zone.CurrentUnMetered; }
    const MeteredRec* CurrentMetered() const { return m_zone.CurrentMetered; }
    template <class Item>
    const Item* CurrentItem() const;
    bool ZoneSaved() const { return m_zone.ZoneSaved; }
    // The file the zone was last read from or written to; empty for a new zone.
    const QString& FileName() const { return m_fileName; }

    // What the zone's workbook keeps beyond the zone; its record positions follow the records
    // through every insertion and removal.
    const WorkbookData& Workbook() const { return m_workbook; }
    const ZoneSettings& Settings() const { return m_workbook.settings; }
    // Each day's pressure profile over every import, in date order.
    std::vector<DayPressureProfile> PressureDays() const { return ZonePressureDays(m_workbook); }
    // The sensitivity ranges kept for record `index`; null when none are.
    const RecordRanges* RangesOf(int index) const;
    // The id of the import that made record `index`; nothing for a record typed or read from a
    // zone data file.
    std::optional<std::int64_t> ImportOfRecord(int index) const;
    // The import `id`; null when the zone has none of that id.
    const WorkbookImport* ImportWithId(std::int64_t id) const;
    // The save counter of the workbook last read or written (0 for none).
    std::int64_t WorkbookSaveCount() const { return m_workbook.saveCount; }

    // The place of the item stored at `item`, if the zone holds it.
    template <class Item>
    std::optional<ItemPlace> PlaceOf(const Item* item) const;

    // New: a fresh zone of one blank record, saved, without a file.
    void NewZone();
    // Open: `zone`, read from `fileName` with what its workbook keeps beside it, replaces the
    // zone; CurrentZone becomes its first record.
    void ReplaceZone(Zone zone, const QString& fileName, WorkbookData workbook = {});
    void SetConstants(const ZoneConstants& constants);
    // The inputs of record `index`, and the constants with them when given; the record becomes
    // CurrentZone.
    void SetRecordInputs(int index, const RecordInputs& inputs,
                         const std::optional<ZoneConstants>& constants = std::nullopt);
    // Puts `records` in at `index` (0 to the record count), in their order. `current`, one of
    // them, becomes CurrentZone; without it CurrentZone stays (FirstZone when there was none).
    // `links`, when given, are what the workbook kept of them when they were taken.
    void InsertRecords(int index, std::vector<std::unique_ptr<ZoneRec>> records,
                       const ZoneRec* current = nullptr, const RecordLinks* links = nullptr);
    // Hands over `count` records from `first`, every cursor into them dropped. CurrentZone then
    // becomes the record at `currentAfter` when that is given and the zone holds it; otherwise
    // it stays, or becomes FirstZone when it was among them. `links`, when given, receives
    // what the workbook kept of them, for InsertRecords to put back.
    std::vector<std::unique_ptr<ZoneRec>> TakeRecords(int first, int count,
                                                      std::optional<int> currentAfter = {},
                                                      RecordLinks* links = nullptr);
    // An import joins the zone's workbook; the records it names must already be in the zone.
    void AddImport(WorkbookImport import);
    // Takes the import `id` out of the workbook; nothing when there is none.
    std::optional<WorkbookImport> TakeImport(std::int64_t id);
    // The options the import `id` was read with, after it was read again.
    void SetImportOptions(std::int64_t id, std::vector<std::pair<QString, QString>> options);
    // The zone settings that the workbook keeps; the settings of a later Korvane (`others`)
    // stay as they are.
    void SetSettings(const ZoneSettings& settings);
    // Keeps `ranges` for record `index`, or none with nothing.
    void SetRanges(int index, std::optional<RecordRanges> ranges);
    // Use items: the record at place.record becomes CurrentZone; an inserted or set item becomes
    // the current item of its list, an erased one stops being it.
    template <class Item>
    void InsertItem(const ItemPlace& place, Item item);
    template <class Item>
    void EraseItem(const ItemPlace& place);
    template <class Item>
    void SetItem(const ItemPlace& place, const Item& item);

    // The cursors, as the windows move them; a move is no change of the zone.
    void SetCurrentZone(const ZoneRec* record);
    // Makes the item at `index` of CurrentZone's list current; null when there is none.
    template <class Item>
    const Item* SelectItem(int index);

    // Recomputes every record's results, as the grid shows them after each refill. Results
    // depend on the inputs alone, so nothing changes for a listener.
    void Recalculate();

    // The saved flag: false after an edit, true when the zone is as last read or written.
    void SetSaved(bool saved);
    // The zone has been written to `fileName`: that is now its file, and it is saved. After a
    // workbook save, `workbook` is the data as saved (its readings now in the file and its new
    // save counter); after a zone data file, nothing changes but the file.
    void SavedAs(const QString& fileName, const WorkbookData* workbook = nullptr);

signals:
    void Changed(const ZoneChange& change);
    void SavedChanged(bool saved);

private:
    // The one way to write the zone directly: the tests' set-up, as a file would bring a zone.
    friend class TZoneSetup;

    template <class Item>
    UseList<Item>* listAt(const ItemPlace& place);
    void announce(const ZoneChange& change);

    void shiftPositions(int from, int by);

    Zone m_zone;
    QString m_fileName;
    WorkbookData m_workbook;
};

extern template const UnmeteredRec* TZoneDocument::CurrentItem() const;
extern template const MeteredRec* TZoneDocument::CurrentItem() const;
extern template std::optional<ItemPlace> TZoneDocument::PlaceOf(const UnmeteredRec*) const;
extern template std::optional<ItemPlace> TZoneDocument::PlaceOf(const MeteredRec*) const;
extern template void TZoneDocument::InsertItem(const ItemPlace&, UnmeteredRec);
extern template void TZoneDocument::InsertItem(const ItemPlace&, MeteredRec);
extern template void TZoneDocument::EraseItem<UnmeteredRec>(const ItemPlace&);
extern template void TZoneDocument::EraseItem<MeteredRec>(const ItemPlace&);
extern template void TZoneDocument::SetItem(const ItemPlace&, const UnmeteredRec&);
extern template void TZoneDocument::SetItem(const ItemPlace&, const MeteredRec&);
extern template const UnmeteredRec* TZoneDocument::SelectItem(int);
extern template const MeteredRec* TZoneDocument::SelectItem(int);

/*
 * Drives the logger import window and the main grid through the import workflow, and checks the
 * zone, the undo history and the window's message after each step. The helpers build zones from
 * ZoneRec records and install them with ReplaceZone. They feed files to the Add files button
 * through Prompts and wait until the window's preview is current before pressing Import, because
 * the read finishes later than the click. init starts a fresh main window with the import window
 * open, and cleanup destroys every form, so no zone or history carries over between tests.
 * initTestCase points the settings at the test's temporary directory once, before any test.
 */
#include "tests/support/mainwindowtest.h"

#include "logger/uNightRecords.h"
#include "model/uZoneDocument.h"
#include "ui/fmDate.h"
#include "ui/fmLoggerImport.h"
#include "ui/uLoggerNightFilter.h"
#include "ui/uLoggerNightModel.h"
#include "ui/uMainGridModel.h"
#include "ui/uUndoCommands.h"
#include "ui/uZoneHistory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QUndoStack>

// The import as an engineer works it: the zone's facts for the new nights, the new zone's blank
// record, nights that replace what an import brought, the nights list, the burst the import
// brings, and the main grid's Delete of many records.

namespace {

QString loggerFixture(const char* name)
{
    // KORVANE_SOURCE_DIR is joined with the fixtures folder at compile time, so only the file name
    // is appended at run time.
    return QStringLiteral(KORVANE_SOURCE_DIR "/tests/logger/fixtures/") + QLatin1String(name);
}

TfrmLoggerImport* window()
{
    return frmLoggerImport();
}

// Finds a child of the import window by object name and returns null when no child of that type
// has the name, so every name used in the tests must match the window's object names exactly.
template <class Widget>
Widget* control(const char* name)
{
    return window()->findChild<Widget*>(QLatin1String(name));
}

void addFile(const QString& file)
{
    // The file name is set before the click, so Add files picks it up without a real dialog being
    // shown.
    Prompts::setNextFileName(file);
    QTest::mouseClick(control<QPushButton>("AddFilesBtn"), Qt::LeftButton);
}

bool waitForPreview()
{
    // Polls for up to 20000 ms until the window says its preview is current, and returns false on
    // time-out, which is why callers wrap it in QVERIFY. Reading statuses or pressing Import
    // before this would act on the previous preview.
    return QTest::qWaitFor([] { return window()->PreviewCurrent(); }, 20000);
}

void importNights()
{
    QTest::mouseClick(control<QPushButton>("ImportBtn"), Qt::LeftButton);
}

QStringList statuses()
{
    // Reads the night model directly, in its own order, unlike shownColumn, which sees what the
    // sorted and filtered table shows.
    QStringList texts;
    for (const NightResult& night : window()->NightModel()->Nights())
        texts << TLoggerNightModel::StatusText(night.status);
    return texts;
}

QStringList shownColumn(int column)
{
    // Uses the model the table view actually shows, so sorting and the Show filter change what
    // comes back.
    const QAbstractItemModel* view = control<QTableView>("NightTable")->model();
    QStringList texts;
    for (int row = 0; row < view->rowCount(); ++row)
        texts << view->index(row, column).data().toString();
    return texts;
}

std::unique_ptr<ZoneRec> record(const QString& reference, const QString& date, double mnf)
{
    // The fixed mains length (30), connections (700), properties (720) and population (1800) are
    // the facts that factsFromTheLastRecordGoIntoEveryNight expects the window to take from the
    // zone's last record.
    std::unique_ptr<ZoneRec> made = NewBlankRecord();
    made->NightFlowReference = reference;
    made->MeasureDate = date;
    made->MeasuredMinNF = mnf;
    made->AZNP = 45;
    made->MainsLength = 30;
    made->NumConnections = 700;
    made->NumProperties = 720;
    made->Population = 1800;
    return made;
}

// A zone of `records`, as a file would bring it.
void setZone(std::vector<std::unique_ptr<ZoneRec>> records)
{
    Zone zone;
    zone.Records = std::move(records);
    // The first record becomes current, as for a freshly opened file, and ReplaceZone takes the
    // whole zone by move.
    zone.CurrentZone = zone.FirstZone();
    ReplaceZone(std::move(zone));
}

QString date(int day, int month = 3)
{
    // Builds the date as day, separator, month, separator, year, each part two digits and using
    // the separator TDateFm currently uses. For example, date(4) with "/" gives "04/03/2024".
    const QString separator = TDateFm::DateSeparator();
    return QStringLiteral("%1%2%3%4")
               .arg(day, 2, 10, QLatin1Char('0'))
               .arg(separator)
               .arg(month, 2, 10, QLatin1Char('0'))
               .arg(separator) +
           QStringLiteral("2024");
}

QUndoStack* history()
{
    return frmMain()->History();
}

} // namespace

// Every slot runs against the import window that init opens, and m_dir holds the settings and the
// generated burst export for the whole run.
class TestImportWorkflow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // `days` days of readings a minute from 1 March 2024, m³/h into the zone and 50 m of
    // pressure, the flow `rise` m³/h higher from day `burstDay` on; each day has its own small
    // offset, and the flow moves within the night, so that no night reads as a stuck logger.
    QString burstExport(int days, int burstDay, double rise)
    {
        QByteArray text = "Timestamp,Inlet (m3/h),Pressure (m)\n";
        const QDateTime first(QDate(2024, 3, 1), QTime(0, 0));
        for (int minute = 0; minute < days * 24 * 60; ++minute) {
            const int day = minute / (24 * 60);
            // Worked example: on day 0 at minute 0 the flow is 10 + (0 − 5) × 0.02 = 9.9. On day
            // 19 at minute 0, (19 × 37) % 11 is 10, so the flow is 10 + 0.1 + 3.5 = 13.6. The
            // in-day term climbs by up to 2.4 over the day, and minute % 7 adds up to 0.06.
            const double flow = 10 + ((day * 37) % 11 - 5) * 0.02 + (day >= burstDay ? rise : 0) +
                                (minute % (24 * 60)) / 600.0 + (minute % 7) * 0.01;
            text += first.addSecs(qint64(minute) * 60).toString("yyyy-MM-dd HH:mm").toLatin1() +
                    ',' + QByteArray::number(flow, 'f', 3) + ",50\n";
        }
        // Each call rewrites the same burst.csv in m_dir.
        return writeTestFile(m_dir, QStringLiteral("burst.csv"), text);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        KeepSettingsIn(m_dir);
    }

    void init() { QVERIFY(startWithImportWindow()); }
    void cleanup() { DestroyForms(); }

    // Setting the zone fills the window's fields from its only record. The values changed in the
    // window (mains 12.5, population 999) go into every imported night, while the untouched fields
    // keep the record's 700 and 720. The existing record keeps its own 30 m.
    void factsFromTheLastRecordGoIntoEveryNight()
    {
        std::vector<std::unique_ptr<ZoneRec>> records;
        records.push_back(record("typed", date(15, 2), 12));
        setZone(std::move(records));
        auto* mains = control<QDoubleSpinBox>("MainsLengthEdit");
        QCOMPARE(mains->value(), 30.0);
        QCOMPARE(control<QSpinBox>("ConnectionsEdit")->value(), 700);
        QCOMPARE(control<QSpinBox>("PropertiesEdit")->value(), 720);
        QCOMPARE(control<QSpinBox>("PopulationEdit")->value(), 1800);
        mains->setValue(12.5);
        control<QSpinBox>("PopulationEdit")->setValue(999);

        addFile(loggerFixture("wide.csv"));
        QVERIFY(waitForPreview());
        importNights();
        // One typed record plus the fixture's two ok nights; the third night is excluded and adds
        // nothing.
        QCOMPARE(TheZone().RecordCount(), 3);
        for (int index = 1; index < 3; ++index) {
            const ZoneRec& added = *ZoneAt(index);
            QCOMPARE(added.MainsLength, 12.5);
            QCOMPARE(added.NumConnections, 700);
            QCOMPARE(added.NumProperties, 720);
            QCOMPARE(added.Population, 999);
        }
        QCOMPARE(ZoneAt(0)->MainsLength, 30.0);
    }

    // A new zone's single blank record is replaced by the import instead of kept, so two nights
    // give two records, not three. Both changes are one history step, and undoing it brings back
    // the blank record with an empty reference, a zero mains length and its single UnMetered
    // entry.
    void aNewZonesBlankRecordIsReplacedInTheSameStep()
    {
        QCOMPARE(TheZone().RecordCount(), 1);
        control<QDoubleSpinBox>("MainsLengthEdit")->setValue(42.5);
        control<QSpinBox>("ConnectionsEdit")->setValue(3100);
        addFile(loggerFixture("wide.csv"));
        QVERIFY(waitForPreview());
        importNights();

        QCOMPARE(TheZone().RecordCount(), 2);
        QCOMPARE(grid()->model()->rowCount(), 2);
        for (int index = 0; index < 2; ++index) {
            QVERIFY(CameFromImport(*ZoneAt(index)));
            QCOMPARE(ZoneAt(index)->MainsLength, 42.5);
            QCOMPARE(ZoneAt(index)->NumConnections, 3100);
        }
        QCOMPARE(TheZone().CurrentZone, FirstZone());
        // A count of one shows that removing the blank record and adding the nights was a single
        // undoable step.
        QCOMPARE(history()->count(), 1);
        QCOMPARE(history()->undoText(), QStringLiteral("Import 2 nights"));

        history()->undo();
        QCOMPARE(TheZone().RecordCount(), 1);
        QCOMPARE(grid()->model()->rowCount(), 1);
        QVERIFY(FirstZone()->NightFlowReference.isEmpty());
        QCOMPARE(FirstZone()->MainsLength, 0.0);
        QCOMPARE(FirstZone()->UnMetered.size(), std::size_t(1));
        QCOMPARE(TheZone().CurrentZone, FirstZone());
        history()->redo();
        QCOMPARE(TheZone().RecordCount(), 2);
        QVERIFY(CameFromImport(*FirstZone()));
    }

    // A record that a step has changed is the engineer's: it stays.
    void aTouchedBlankRecordStays()
    {
        RecordInputs inputs = InputsOf(*FirstZone());
        inputs.MainsLength = 5;
        // Editing the blank record through an EditRecordStep makes it the engineer's, so the
        // import appends after it: 1 + 2 = 3 records, and the first is not marked as imported.
        DoZoneStep(new EditRecordStep(Document(), QStringLiteral("Edit"), 0, inputs));
        addFile(loggerFixture("wide.csv"));
        QVERIFY(waitForPreview());
        importNights();
        QCOMPARE(TheZone().RecordCount(), 3);
        QVERIFY(!CameFromImport(*FirstZone()));
    }

    void replacingTakesTheImportedNightsOnlyAsOneStep()
    {
        std::vector<std::unique_ptr<ZoneRec>> records;
        // The day-1 record carries a reference in the form the import writes and the day-2 record
        // a typed one. Only the first counts as import-made, so ReplaceCheck turns day 1 into
        // "replaced" and leaves day 2 as "exists".
        records.push_back(record("logger 01:00-02:00", date(1), 99));
        records.push_back(record("typed", date(2), 77));
        setZone(std::move(records));
        addFile(loggerFixture("wide.csv"));
        QVERIFY(waitForPreview());
        QCOMPARE(statuses(), (QStringList{"exists", "exists", "excluded"}));
        // Before replacing, every usable night already exists, so there is nothing to import and
        // the button stays disabled.
        QVERIFY(!control<QPushButton>("ImportBtn")->isEnabled());

        control<QCheckBox>("ReplaceCheck")->setChecked(true);
        QCOMPARE(statuses(), (QStringList{"replaced", "exists", "excluded"}));
        QVERIFY(control<QPushButton>("ImportBtn")->isEnabled());
        importNights();
        QCOMPARE(TheZone().RecordCount(), 2);
        // The day-1 record now has the fixture's MNF and window, while the typed day-2 record
        // keeps its 77. The step names one night, not two.
        QCOMPARE(FirstZone()->MeasuredMinNF, 18.619);
        QCOMPARE(FirstZone()->NightFlowReference, QStringLiteral("logger 01:45-02:30"));
        QCOMPARE(ZoneAt(1)->MeasuredMinNF, 77.0);
        QCOMPARE(window()->Message(),
                 QStringLiteral("0 records added to the zone, 1 replaced; 1 night excluded, 1 "
                                "night already in the zone."));
        QCOMPARE(history()->undoText(), QStringLiteral("Import 1 night"));

        history()->undo();
        QCOMPARE(TheZone().RecordCount(), 2);
        QCOMPARE(FirstZone()->MeasuredMinNF, 99.0);
        QCOMPARE(FirstZone()->NightFlowReference, QStringLiteral("logger 01:00-02:00"));
    }

    void everyNightAlreadyInTheZoneIsSaid()
    {
        std::vector<std::unique_ptr<ZoneRec>> records;
        for (int day = 1; day <= 3; ++day)
            records.push_back(record("typed", date(day), 20));
        setZone(std::move(records));
        addFile(loggerFixture("wide.csv"));
        QVERIFY(waitForPreview());
        QCOMPARE(window()->Message(), QStringLiteral("Every night is already in the zone."));
    }

    void theNightsListSortsAndFilters()
    {
        addFile(loggerFixture("wide.csv"));
        QVERIFY(waitForPreview());
        auto* table = control<QTableView>("NightTable");
        QCOMPARE(shownColumn(TLoggerNightModel::StatusColumn),
                 (QStringList{"ok", "ok", "excluded"}));

        // Sorting by MNF descending and then by date ascending reverses the order, which shows
        // that the fixture's MNFs rise with the date.
        table->sortByColumn(TLoggerNightModel::MnfColumn, Qt::DescendingOrder);
        const QStringList mnfs = shownColumn(TLoggerNightModel::MnfColumn);
        QCOMPARE(mnfs, (QStringList{"20.42", "19.52", "18.62"}));
        table->sortByColumn(TLoggerNightModel::DateColumn, Qt::AscendingOrder);
        QCOMPARE(shownColumn(TLoggerNightModel::MnfColumn),
                 (QStringList{"18.62", "19.52", "20.42"}));

        auto* show = control<QComboBox>("ShowBox");
        show->setCurrentText(QStringLiteral("Excluded"));
        QCOMPARE(shownColumn(TLoggerNightModel::StatusColumn), QStringList{"excluded"});
        show->setCurrentText(QStringLiteral("To import"));
        QCOMPARE(shownColumn(TLoggerNightModel::StatusColumn), (QStringList{"ok", "ok"}));
        // Before the import nothing is in the zone, so this filter shows no rows. After the
        // import, the two ok nights turn to "exists" and appear under it.
        show->setCurrentText(QStringLiteral("Already in the zone"));
        QCOMPARE(shownColumn(TLoggerNightModel::StatusColumn), QStringList());
        importNights();
        QCOMPARE(shownColumn(TLoggerNightModel::StatusColumn), (QStringList{"exists", "exists"}));
        show->setCurrentText(QStringLiteral("All nights"));
        QCOMPARE(table->model()->rowCount(), 3);
    }

    void theMessageSaysWhenABurstBegan()
    {
        control<QDoubleSpinBox>("MainsLengthEdit")->setValue(20);
        // Forty days with a 3.5 m³/h rise from day index 19, counted from 1 March, so the burst
        // begins on 20 March, which is date(20). The "+2.2" is the window's own figure and is
        // checked only as text.
        addFile(burstExport(40, 19, 3.5));
        QVERIFY(waitForPreview());
        QVERIFY2(control<QPushButton>("ImportBtn")->isEnabled(), qPrintable(window()->Message()));
        importNights();
        QCOMPARE(TheZone().RecordCount(), 40);
        const QString message = window()->Message();
        QVERIFY2(message.endsWith(
                     QStringLiteral(" A burst of +2.2 (+3.5 m³/h) began on %1.").arg(date(20))),
                 qPrintable(message));
    }

    void importedRecordsShowInTheirOwnColour()
    {
        std::vector<std::unique_ptr<ZoneRec>> records;
        records.push_back(record("typed", date(15, 2), 12));
        setZone(std::move(records));
        addFile(loggerFixture("wide.csv"));
        QVERIFY(waitForPreview());
        importNights();
        const QAbstractItemModel* model = grid()->model();
        // The typed record in row 0 has no foreground colour and no "Imported" tooltip. Rows 1 and
        // 2 came from the import and show ImportedColour in column 3.
        QVERIFY(!model->index(0, 0).data(Qt::ForegroundRole).isValid());
        QVERIFY(!model->index(0, 0).data(Qt::ToolTipRole).toString().contains("Imported"));
        for (int row = 1; row < 3; ++row) {
            QCOMPARE(model->index(row, 3).data(Qt::ForegroundRole).value<QColor>(),
                     TMainGridModel::ImportedColour());
            QVERIFY(model->index(row, 3)
                        .data(Qt::ToolTipRole)
                        .toString()
                        .startsWith(QStringLiteral("Imported from logger data\n")));
        }
    }

    void deleteTakesEverySelectedRecordAsOneStep_data()
    {
        // first is the row the selection starts at, and left holds the references expected to
        // remain. Both rows end with only R0, so a selection that starts at row 0 still keeps the
        // first record.
        QTest::addColumn<int>("first");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("rows 2 to 6") << 1 << QStringList{"R0"};
        QTest::newRow("every row: the first stays") << 0 << QStringList{"R0"};
    }
    void deleteTakesEverySelectedRecordAsOneStep()
    {
        QFETCH(int, first);
        QFETCH(QStringList, left);
        // The import window is closed so that the Delete key reaches the main grid.
        window()->close();
        showRecords(6);
        grid()->setFocus();
        grid()->SelectCell(first, 0);
        const QAbstractItemModel* model = grid()->model();
        // Extends the selection from row first to the last row, over every column, as whole rows.
        grid()->selectionModel()->select(
            QItemSelection(model->index(first, 0), model->index(5, model->columnCount() - 1)),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QTest::keyClick(grid(), Qt::Key_Delete);

        QStringList references;
        for (const auto& remaining : TheZone().Records)
            references << remaining->NightFlowReference;
        QCOMPARE(references, left);
        QCOMPARE(model->rowCount(), 1);
        // Either selection deletes five records in one step, and undoing it restores all six in
        // order, with the second record current.
        QCOMPARE(history()->undoText(), QStringLiteral("Delete 5 records"));
        QCOMPARE(history()->count(), 1);

        history()->undo();
        references.clear();
        for (const auto& remaining : TheZone().Records)
            references << remaining->NightFlowReference;
        QCOMPARE(references, (QStringList{"R0", "R1", "R2", "R3", "R4", "R5"}));
        QCOMPARE(model->rowCount(), 6);
        QCOMPARE(TheZone().CurrentZone, ZoneAt(1));
    }
};

KORVANE_GUI_TEST_MAIN(TestImportWorkflow)
#include "tst_importworkflow.moc"

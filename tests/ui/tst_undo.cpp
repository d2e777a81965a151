/*
 * Drives the undo and redo history through the same windows a user works in, and checks each kind
 * of step against a byte snapshot of the zone file. Every test starts from the three-record zone
 * that exampleZone builds after startMainWindow. takeStep performs one named step, so the
 * data-driven rows can share it. The tests check the Undo and Redo action texts, the saved flag
 * and the single Changed signal per step. They also check that open windows refresh and what
 * happens to editor cursors when undo removes what they point at.
 */
#include "tests/support/mainwindowtest.h"

#include "ui/fmMeteredEditor.h"
#include "ui/fmNormalNightUse.h"
#include "ui/fmUnMeteredEditor.h"
#include "ui/fmZoneConstants.h"
#include "ui/uUndoCommands.h"
#include "ui/uZoneHistory.h"
#include "zonefile/uZoneFile.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUndoStack>

namespace {

// Three records NF-001 to NF-003, each with the unmetered items Hospital and School and the
// metered items Factory and Laundry; the zone counts as saved.
void exampleZone()
{
    // Starts from a fresh zone so each test begins with the same constants; the use lists are
    // cleared before filling so the first record holds exactly the two items of each kind.
    NewZone();
    ZoneRec& first = *FirstZone();
    first.UnMetered.clear();
    first.Metered.clear();
    first.UnMetered.push_back(UnmeteredRec{"Hospital", 3, 250});
    first.UnMetered.push_back(UnmeteredRec{"School", 10, 5});
    first.Metered.push_back(MeteredRec{"Factory", 1.2});
    first.Metered.push_back(MeteredRec{"Laundry", 0.3});
    first.AZNP = 45;
    AppendZoneRecord();
    AppendZoneRecord();
    // References are set after appending so each record has its own, which step names quote, for
    // example NF-002 for index 1.
    for (int i = 0; i < 3; ++i)
        ZoneAt(i)->NightFlowReference = QStringLiteral("NF-00%1").arg(i + 1);
    // Marking the zone saved makes this the state undo must return to, so tests can check that
    // undoing a step sets ZoneSaved back to true.
    TheZone().ZoneSaved = true;
    // Refreshing makes the main grid show all three records before any step selects a row in it.
    frmMain()->RefreshView();
}

// Opens the normal night use dialog on the second record.
void openNightUse()
{
    frmMain()->MainGrid()->SelectCell(1, 0);
    run("actNormalNightUse");
    QVERIFY(frmNormalNightUse()->isVisible());
}

// One step of each kind, taken through the windows as a user takes it.
void takeStep(const QString& step)
{
    if (step == "zone constants") {
        run("actZoneConstants");
        // 55 replaces the mains loss of 40 that undoRefreshesTheOpenWindows expects to see again
        // after undo.
        type(frmZoneConstants(), "MainLoss", "55");
        click(frmZoneConstants(), "SaveBtn");
    } else if (step == "zone variables") {
        frmMain()->MainGrid()->SelectCell(1, 0);
        run("actZoneVariables");
        type(form("frmZoneVariables"), "AZNP", "51");
        click(form("frmZoneVariables"), "SaveBtn");
    } else if (step == "background losses") {
        frmMain()->MainGrid()->SelectCell(1, 0);
        run("actBackgroundLosses");
        type(form("frmBackgroundLosses"), "ConnLoss", "4");
        type(form("frmBackgroundLosses"), "PropNum", "700");
        click(form("frmBackgroundLosses"), "SaveBtn");
    } else if (step == "normal night use") {
        openNightUse();
        type(frmNormalNightUse(), "Pop", "99");
        type(frmNormalNightUse(), "UnitUse", "12");
        click(frmNormalNightUse(), "SaveBtn");
    } else if (step == "add unmetered item") {
        openNightUse();
        // A right click on the heading appends a blank item and opens its editor; cancelling the
        // editor still leaves the append as one step, as the row for this step expects.
        rightClickHeading("UnmeteredGrid");
        click(frmUnMeteredEditor(), "CancelBtn");
    } else if (step == "add metered item") {
        openNightUse();
        rightClickHeading("MeteredGrid");
        click(MeteredEditorFm(), "CancelBtn");
    } else if (step == "edit unmetered item") {
        openNightUse();
        // Row 1 is School, which the step's name quotes; 12 replaces its count of 10.
        rightClickItem("UnmeteredGrid", 1);
        type(frmUnMeteredEditor(), "Number", "12");
        click(frmUnMeteredEditor(), "SaveBtn");
    } else if (step == "edit metered item") {
        openNightUse();
        rightClickItem("MeteredGrid", 0);
        type(MeteredEditorFm(), "Description", "Brewery");
        click(MeteredEditorFm(), "SaveBtn");
    } else if (step == "delete unmetered item" || step == "delete metered item") {
        openNightUse();
        // Row 0 is Hospital or Factory, the names the delete rows expect, and the Delete key on
        // the dialog's grid is the whole step.
        QTableWidget* grid = useGrid(step.contains("unmetered") ? "UnmeteredGrid" : "MeteredGrid");
        grid->setCurrentCell(0, 0);
        QTest::keyClick(grid, Qt::Key_Delete);
    } else if (step == "new line") {
        run("actNewLine");
    } else if (step == "delete record" || step == "delete record without reference") {
        // Without a reference the step falls back to a row-based name: index 1 is shown as row 2.
        if (step.contains("without"))
            ZoneAt(1)->NightFlowReference.clear();
        frmMain()->MainGrid()->SelectCell(1, 0);
        QTest::keyClick(frmMain()->MainGrid(), Qt::Key_Delete);
    } else if (step == "append records") {
        std::vector<std::unique_ptr<ZoneRec>> records;
        // One blank record and a duplicate of the first are moved into the step, so the vector no
        // longer holds them; the undo text is the name given here.
        records.push_back(NewBlankRecord());
        records.push_back(DuplicateRecord(*ZoneAt(0)));
        DoZoneStep(new AppendRecordsStep(Document(), QStringLiteral("Import 2 records"),
                                         std::move(records)));
    }
}

QByteArray zoneBytes()
{
    // The bytes a save would write serve as a whole-zone snapshot: equal bytes mean undo restored
    // everything the file records.
    return ZoneFileContent(TheZone());
}

} // namespace

// init builds a fresh main window and example zone for each slot, and cleanup destroys the forms
// so no window or history carries over; m_dir gives save and open a scratch folder.
class TestUndo : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void init()
    {
        QVERIFY(startMainWindow());
        exampleZone();
    }
    void cleanup() { DestroyForms(); }

    void nothingToUndoAtFirst()
    {
        QCOMPARE(action("actUndo")->text(), QStringLiteral("Undo"));
        QVERIFY(!action("actUndo")->isEnabled());
        QCOMPARE(action("actRedo")->text(), QStringLiteral("Redo"));
        QVERIFY(!action("actRedo")->isEnabled());
        // Undo with an empty history must do nothing at all, not even show a message.
        run("actUndo");
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    // Each step changes the zone and marks it changed; Undo brings back the zone as it was,
    // saved again, and Redo the zone as the step left it.
    void eachStepIsUndoneAndRedone_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("name");
        QTest::newRow("zone constants") << "zone constants"
                                        << "Edit zone constants";
        QTest::newRow("zone variables") << "zone variables"
                                        << "Edit record NF-002";
        QTest::newRow("background losses") << "background losses"
                                           << "Edit background losses of record NF-002";
        QTest::newRow("normal night use") << "normal night use"
                                          << "Edit normal night use of record NF-002";
        QTest::newRow("add unmetered item") << "add unmetered item"
                                            << "Add unmetered use item";
        QTest::newRow("add metered item") << "add metered item"
                                          << "Add metered use item";
        QTest::newRow("edit unmetered item") << "edit unmetered item"
                                             << "Edit unmetered use item School";
        QTest::newRow("edit metered item") << "edit metered item"
                                           << "Edit metered use item Factory";
        QTest::newRow("delete unmetered item") << "delete unmetered item"
                                               << "Delete unmetered use item Hospital";
        QTest::newRow("delete metered item") << "delete metered item"
                                             << "Delete metered use item Factory";
        QTest::newRow("new line") << "new line"
                                  << "New line";
        QTest::newRow("delete record") << "delete record"
                                       << "Delete record NF-002";
        QTest::newRow("delete record without reference") << "delete record without reference"
                                                         << "Delete record on row 2";
        QTest::newRow("append records") << "append records"
                                        << "Import 2 records";
    }
    void eachStepIsUndoneAndRedone()
    {
        QFETCH(QString, step);
        QFETCH(QString, name);
        // Clearing before the snapshot keeps the cleared reference out of the difference, so only
        // the step itself changes the bytes.
        if (step.contains("without")) {
            ZoneAt(1)->NightFlowReference.clear();
            frmMain()->RefreshView();
        }
        const QByteArray before = zoneBytes();
        takeStep(step);
        QVERIFY2(Prompts::shownMessages().isEmpty(), qPrintable(Prompts::lastMessage()));
        const QByteArray after = zoneBytes();
        QVERIFY(after != before);
        QVERIFY(!TheZone().ZoneSaved);
        QCOMPARE(action("actUndo")->text(), QStringLiteral("Undo ") + name);
        // One history entry shows that the step, however many dialogs it went through, was
        // recorded as one.
        QCOMPARE(frmMain()->History()->count(), 1);

        run("actUndo");
        QCOMPARE(zoneBytes(), before);
        QVERIFY(TheZone().ZoneSaved);
        // The row count is compared with the zone because new line, delete and append change the
        // number of records.
        QCOMPARE(frmMain()->MainGrid()->model()->rowCount(), TheZone().RecordCount());
        QCOMPARE(action("actRedo")->text(), QStringLiteral("Redo ") + name);
        // Undo is disabled after one undo since the single entry was the whole history.
        QVERIFY(!action("actUndo")->isEnabled());

        run("actRedo");
        QCOMPARE(zoneBytes(), after);
        QVERIFY(!TheZone().ZoneSaved);
        QCOMPARE(frmMain()->MainGrid()->model()->rowCount(), TheZone().RecordCount());
    }

    // Every step, done, undone or redone, is announced once by the zone document, which is all
    // a window needs to listen to: one added later edits no other window to hear of changes.
    void eachStepIsAnnouncedOnce_data() { eachStepIsUndoneAndRedone_data(); }
    void eachStepIsAnnouncedOnce()
    {
        QFETCH(QString, step);
        QSignalSpy changes(&Document(), &TZoneDocument::Changed);
        takeStep(step);
        // The spy counts cumulatively: one signal for the step, a second for undo and a third for
        // redo.
        QCOMPARE(changes.size(), 1);
        run("actUndo");
        QCOMPARE(changes.size(), 2);
        run("actRedo");
        QCOMPARE(changes.size(), 3);
    }

    void undoToTheLastSaveMarksTheZoneSavedAgain()
    {
        takeStep("new line");
        // The preset file name answers the save dialog, so the save runs without a user.
        Prompts::setNextFileName(m_dir.filePath(QStringLiteral("saved.zmd")));
        run("actSave");
        QVERIFY(TheZone().ZoneSaved);
        const QByteArray saved = zoneBytes();
        takeStep("zone constants");
        QVERIFY(!TheZone().ZoneSaved);

        // Undoing back to the state that was saved sets ZoneSaved again, which is why closing at
        // this point asks nothing.
        run("actUndo");
        QVERIFY(TheZone().ZoneSaved);
        QCOMPARE(zoneBytes(), saved);
        QVERIFY(frmMain()->close()); // nothing to ask
        frmMain()->show();
        // Undoing past the save point, here the new line, leaves the zone different from the file;
        // redoing back to the save point marks it saved again.
        run("actUndo");
        QVERIFY(!TheZone().ZoneSaved);
        run("actRedo");
        QVERIFY(TheZone().ZoneSaved);
        run("actRedo");
        QVERIFY(!TheZone().ZoneSaved);
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    void aNewStepAfterUndoDropsTheUndoneSteps()
    {
        takeStep("new line");
        run("actUndo");
        // A new step after an undo clears the redo side, so the undone new line can't come back
        // and the record count stays 3.
        takeStep("zone constants");
        QVERIFY(!action("actRedo")->isEnabled());
        QCOMPARE(frmMain()->History()->count(), 1);
        QCOMPARE(TheZone().RecordCount(), 3);
    }

    void keysUndoAndRedo_data()
    {
        QTest::addColumn<int>("redoModifiers");
        QTest::addColumn<int>("redoKey");
        QTest::newRow("Ctrl+Shift+Z")
            << int(Qt::ControlModifier | Qt::ShiftModifier) << int(Qt::Key_Z);
        QTest::newRow("Ctrl+Y") << int(Qt::ControlModifier) << int(Qt::Key_Y);
    }
    void keysUndoAndRedo()
    {
        QFETCH(int, redoModifiers);
        QFETCH(int, redoKey);
        takeStep("new line");
        // Ctrl+Z is sent to the main grid, so the shortcut works while the grid has focus; 3
        // records means the new line was removed, and 4 that redo put it back.
        QTest::keyClick(frmMain()->MainGrid(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(TheZone().RecordCount(), 3);
        QTest::keyClick(frmMain()->MainGrid(), Qt::Key(redoKey),
                        Qt::KeyboardModifiers(redoModifiers));
        QCOMPARE(TheZone().RecordCount(), 4);
    }

    void newAndOpenStartAFreshHistory()
    {
        const QString file = m_dir.filePath(QStringLiteral("fresh.zmd"));
        Prompts::setNextFileName(file);
        run("actSave");
        takeStep("new line");
        // No answers the question about unsaved changes, so New goes ahead without saving and
        // starts an empty history.
        Prompts::setNextAnswer(QMessageBox::No);
        run("actNew");
        QVERIFY(!action("actUndo")->isEnabled());
        QVERIFY(TheZone().ZoneSaved);

        takeStep("zone constants");
        Prompts::setNextAnswer(QMessageBox::No);
        Prompts::setNextFileName(file);
        // Opening the file saved at the start brings back its 3 records, with no history and a
        // saved zone.
        run("actOpen");
        QCOMPARE(TheZone().RecordCount(), 3);
        QVERIFY(!action("actUndo")->isEnabled());
        QVERIFY(TheZone().ZoneSaved);
    }

    void aFailedOpenKeepsTheHistory()
    {
        takeStep("new line");
        Prompts::setNextAnswer(QMessageBox::No);
        Prompts::setNextFileName(m_dir.filePath(QStringLiteral("missing.zmd")));
        // The file does not exist, so open fails after the question; the history from before must
        // survive it.
        run("actOpen");
        QCOMPARE(Prompts::shownMessages().size(), 2); // the question, then the error box
        QVERIFY(action("actUndo")->isEnabled());
        run("actUndo");
        QCOMPARE(TheZone().RecordCount(), 3);
    }

    // Undo and redo show their result at once in the grid and in every open window, on the
    // record the step touched.
    void undoRefreshesTheOpenWindows()
    {
        takeStep("zone constants");
        run("actZoneConstants");
        QCOMPARE(box(frmZoneConstants(), "MainLoss")->text(), QStringLiteral("55.00"));
        openNightUse();
        QTableWidget* grid = useGrid("UnmeteredGrid");
        grid->setCurrentCell(0, 0);
        QTest::keyClick(grid, Qt::Key_Delete);
        QCOMPARE(grid->rowCount(), 1);
        // Selecting another row checks that undo moves the selection back to the record the step
        // touched, row 1.
        frmMain()->MainGrid()->SelectCell(2, 0);

        run("actUndo");
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("Hospital"));
        QCOMPARE(frmMain()->MainGrid()->CurrentRow(), 1);
        QCOMPARE(TheZone().CurrentZone, ZoneAt(1));
        // The second undo reverts the constants, and the constants window that is still open shows
        // 40.00 again without being reopened.
        run("actUndo");
        QCOMPARE(box(frmZoneConstants(), "MainLoss")->text(), QStringLiteral("40.00"));
        QCOMPARE(TheZone().Constants.MainsLosses, 40.0);
    }

    // The sensitivity window's ranges come from the record: they follow an undone step too.
    void undoRefreshesTheSensitivityWindow()
    {
        frmMain()->MainGrid()->SelectCell(1, 0);
        run("actSensitivity");
        const auto* grid = form("frmStats")->findChild<QTableWidget*>("StatDataGrid");
        // aznpRow names the grid row this test reads; its column 2 text is kept before the step
        // for comparison.
        const int aznpRow = 10;
        const QString saved = grid->item(aznpRow, 2)->text();
        takeStep("zone variables");

        run("actUndo");
        QCOMPARE(grid->item(aznpRow, 2)->text(), saved);
        // Redo brings back the AZNP of 51 from the zone variables step, and the title still names
        // the record the window is on.
        run("actRedo");
        QVERIFY2(grid->item(aznpRow, 2)->text().startsWith(QStringLiteral("51")),
                 qPrintable(grid->item(aznpRow, 2)->text()));
        QCOMPARE(form("frmStats")->windowTitle(),
                 QStringLiteral("Sensitivity Analysis - record NF-002"));
    }

    void stepsKeepTheirRecordsInsteadOfCopies()
    {
        // Pointers are compared, not contents: undoing a delete must put back the same ZoneRec
        // object, so pointers held elsewhere stay valid.
        ZoneRec* second = ZoneAt(1);
        takeStep("delete record");
        run("actUndo");
        QCOMPARE(ZoneAt(1), second);

        takeStep("append records");
        // Index 4 is the second appended record, the duplicate, since the example zone holds
        // indices 0 to 2.
        ZoneRec* appended = ZoneAt(4);
        run("actUndo");
        run("actRedo");
        QCOMPARE(ZoneAt(4), appended);
    }

    // An editor left open on an item that a step takes away has nothing to save into; the
    // cursor is dropped, never left on the item, and the editor says so.
    void anItemTakenAwayByUndoIsNeverWritten()
    {
        openNightUse();
        rightClickHeading("UnmeteredGrid");
        QVERIFY(TheZone().CurrentUnMetered);
        type(frmUnMeteredEditor(), "Description", "Orphan");
        // The undo removes the item appended by the right click while its editor stays open with
        // typed text.
        run("actUndo");
        QVERIFY(!TheZone().CurrentUnMetered);
        QCOMPARE(ZoneAt(1)->UnMetered.size(), size_t(2));
        click(frmUnMeteredEditor(), "SaveBtn");
        QCOMPARE(Prompts::lastMessage(),
                 QStringLiteral("The use item being edited no longer exists. Nothing was saved."));

        run("actRedo"); // the item comes back, and an open editor with it
        QVERIFY(TheZone().CurrentUnMetered);
        // After redo the cursor points at the restored third item, index 2, so the save that
        // follows writes there.
        QCOMPARE(&ZoneAt(1)->UnMetered[2], TheZone().CurrentUnMetered);
        rightClickItem("UnmeteredGrid", 2);
        type(frmUnMeteredEditor(), "Description", "Pool");
        click(frmUnMeteredEditor(), "SaveBtn");
        QCOMPARE(ZoneAt(1)->UnMetered[2].Description, QStringLiteral("Pool"));
    }

    void aRecordTakenAwayByUndoTakesItsCursorsAlong()
    {
        takeStep("new line");
        // Row 3 is the record the new line added, so the editor's cursor points into the record
        // that undo will remove.
        frmMain()->MainGrid()->SelectCell(3, 0);
        run("actNormalNightUse");
        rightClickItem("MeteredGrid", 0);
        QVERIFY(TheZone().CurrentMetered);
        run("actUndo");
        QVERIFY(!TheZone().CurrentMetered);
        QCOMPARE(TheZone().RecordCount(), 3);
        // The current record moves to one that still exists in the zone.
        QVERIFY(IndexOfZone(TheZone().CurrentZone) >= 0);
        takeStep("zone constants"); // releases the record the undone step held
        // Saving after the record is released must not write anything; the loop checks that every
        // remaining record still has exactly its two metered items.
        click(MeteredEditorFm(), "SaveBtn");
        QCOMPARE(Prompts::lastMessage(),
                 QStringLiteral("The use item being edited no longer exists. Nothing was saved."));
        for (const auto& record : TheZone().Records)
            QCOMPARE(record->Metered.size(), size_t(2));
    }
};

KORVANE_GUI_TEST_MAIN(TestUndo)
#include "tst_undo.moc"

/*
 * Checks the unmetered and metered use editors opened from the normal night use dialog, working on
 * the current record of a new zone filled by exampleLists. Each slot right-clicks a grid heading
 * to append an item, or a grid row to edit one. It then types into the editor's boxes, saves or
 * closes the editor, and compares the record and the dialog's grids. The tests cover the live
 * unmetered total, conversion of typed numbers before anything is stored, and rounding to the
 * three decimals shown. They also cover reloading when the editor is pointed at another item, and
 * refusing to write an item released while its editor was open.
 */
#include "tests/support/guitest.h"

#include "model/uGlobals.h"
#include "ui/fmMain.h"
#include "ui/fmMeteredEditor.h"
#include "ui/fmNormalNightUse.h"
#include "ui/fmUnMeteredEditor.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

// init resets prompts and zone state and builds the forms before each slot, and cleanup destroys
// them, so no editor stays open across slots.
class TestUseEditors : public QObject
{
    Q_OBJECT

    static QString shown(QWidget* editor, const char* name) { return box(editor, name)->text(); }

    // Waits until the dialog is the active window so later right clicks reach its grids; the
    // result is meant for QVERIFY.
    static bool showUseDialog()
    {
        ShowForm(frmNormalNightUse());
        return waitActive(frmNormalNightUse());
    }

    // The current record of the zone, which exampleLists fills and the checks read.
    static ZoneRec& record() { return *TheZone().CurrentZone; }

    // Two unmetered items, "Hospital" 3 x 250 and "School" 10 x 5, and two metered ones.
    static void exampleLists()
    {
        ZoneRec& r = record();
        r.UnMetered.clear();
        r.Metered.clear();
        r.UnMetered.push_back(UnmeteredRec{"Hospital", 3, 250});
        r.UnMetered.push_back(UnmeteredRec{"School", 10, 5});
        r.Metered.push_back(MeteredRec{"Factory", 1.2});
        // 0.12345 has more decimals than the three the editors show, which
        // saveWithoutEditsStoresTheShownUse relies on.
        r.Metered.push_back(MeteredRec{"Laundry", 0.12345});
    }

private slots:
    void init()
    {
        Prompts::clear();
        ResetZoneState();
        CreateForms();
        // ResetZoneState and NewZone give each slot a new zone with a current record, which
        // exampleLists then fills.
        NewZone();
        exampleLists();
        frmMain()->show();
    }
    void cleanup() { DestroyForms(); }

    void appendedItemsOpenBlank()
    {
        QVERIFY(showUseDialog());
        rightClickHeading("UnmeteredGrid");
        QVERIFY(frmUnMeteredEditor()->isVisible());
        QCOMPARE(shown(frmUnMeteredEditor(), "Description"), "");
        QCOMPARE(shown(frmUnMeteredEditor(), "Number"), "0");
        // A new item shows 0 for its count and 0.000 for its uses, three decimals.
        QCOMPARE(shown(frmUnMeteredEditor(), "Use"), "0.000");
        QCOMPARE(shown(frmUnMeteredEditor(), "Total"), "0.000");
        rightClickHeading("MeteredGrid");
        QVERIFY(MeteredEditorFm()->isVisible());
        QCOMPARE(shown(MeteredEditorFm(), "Description"), "");
        QCOMPARE(shown(MeteredEditorFm(), "Use"), "0.000");
    }

    void unmeteredTotalIsLiveReadOnlyAndSkippedByTab()
    {
        QVERIFY(showUseDialog());
        rightClickItem("UnmeteredGrid", 0);
        QCOMPARE(shown(frmUnMeteredEditor(), "Number"), "3");
        QCOMPARE(shown(frmUnMeteredEditor(), "Use"), "250.000");
        // Total is number times unit use divided by 1000: 3 x 250 = 750 shows as 0.750.
        QCOMPARE(shown(frmUnMeteredEditor(), "Total"), "0.750");
        type(frmUnMeteredEditor(), "Number", "4");
        // Typing updates the total at once: 4 x 250 / 1000 = 1.000, and below, 2.5 x 250 / 1000 =
        // 0.625.
        QCOMPARE(shown(frmUnMeteredEditor(), "Total"), "1.000");
        type(frmUnMeteredEditor(), "Number", "2.5");
        QCOMPARE(shown(frmUnMeteredEditor(), "Total"), "0.625");
        // Total can't be typed into or focused, and it shows the arrow cursor rather than a text
        // cursor.
        QLineEdit* total = box(frmUnMeteredEditor(), "Total");
        QVERIFY(total->isReadOnly());
        QCOMPARE(total->focusPolicy(), Qt::NoFocus);
        QCOMPARE(total->cursor().shape(), Qt::ArrowCursor);
        // The test expects the focus to rest on CancelBtn rather than on Total.
        QVERIFY(frmUnMeteredEditor()->focusWidget() ==
                frmUnMeteredEditor()->findChild<QPushButton*>("CancelBtn"));
    }

    void saveStoresTheItemAndReturnsToTheUseDialog()
    {
        QVERIFY(showUseDialog());
        rightClickItem("UnmeteredGrid", 1);
        type(frmUnMeteredEditor(), "Description", "Pool");
        // An empty Number box is stored as 0, as the NumOff check below shows.
        type(frmUnMeteredEditor(), "Number", "");
        type(frmUnMeteredEditor(), "Use", "12.5");
        click(frmUnMeteredEditor(), "SaveBtn");
        QVERIFY(!frmUnMeteredEditor()->isVisible());
        const UnmeteredRec& item = record().UnMetered[1];
        QCOMPARE(item.Description, "Pool");
        QCOMPARE(item.NumOff, 0);
        QCOMPARE(item.Use, 12.5);
        QCOMPARE(useGrid("UnmeteredGrid")->item(1, 0)->text(), "Pool");
        // Saving marks the zone changed.
        QVERIFY(!TheZone().ZoneSaved);

        rightClickItem("MeteredGrid", 0);
        type(MeteredEditorFm(), "Description", "Brewery");
        type(MeteredEditorFm(), "Use", "2.25");
        click(MeteredEditorFm(), "SaveBtn");
        QVERIFY(!MeteredEditorFm()->isVisible());
        QCOMPARE(record().Metered[0].Description, "Brewery");
        QCOMPARE(record().Metered[0].Use, 2.25);
        // The metered grid shows the stored 2.25 with three decimals.
        QCOMPARE(useGrid("MeteredGrid")->item(0, 1)->text(), "2.250");
        QVERIFY(!TheZone().ZoneSaved);
    }

    void saveWithoutEditsStoresTheShownUse()
    {
        record().UnMetered.edit(0).Use = 0.12345;
        QVERIFY(showUseDialog());
        rightClickItem("UnmeteredGrid", 0);
        click(frmUnMeteredEditor(), "SaveBtn");
        // Saving without typing stores the value shown in the box, 0.12345 rounded to 0.123, not
        // the longer value held before.
        QCOMPARE(record().UnMetered[0].Use, 0.123);
        rightClickItem("MeteredGrid", 1);
        click(MeteredEditorFm(), "SaveBtn");
        // The Laundry item from exampleLists goes the same way: 0.12345 becomes 0.123.
        QCOMPARE(record().Metered[1].Use, 0.123);
    }

    // Both numbers are read before anything is stored: a box that does not convert is named and
    // gets the focus, and the item stays as it was, description included.
    void aBoxThatDoesNotConvertStoresNothing_data()
    {
        QTest::addColumn<bool>("metered");
        QTest::addColumn<QByteArray>("badBox");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("unmetered number") << false << QByteArray("Number") << "2.5"
                                          << "Number: ''2.5'' is not a valid integer value.";
        QTest::newRow("unmetered use")
            << false << QByteArray("Use") << "1,5"
            << "Unit Use (litres/hr): '1,5' is not a valid floating point value.";
        QTest::newRow("metered use")
            << true << QByteArray("Use") << "abc"
            << "Total Use (m³/hr): 'abc' is not a valid floating point value.";
    }
    void aBoxThatDoesNotConvertStoresNothing()
    {
        QFETCH(bool, metered);
        QFETCH(QByteArray, badBox);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QWidget* editor = metered ? static_cast<QWidget*>(MeteredEditorFm()) : frmUnMeteredEditor();
        QVERIFY(showUseDialog());
        rightClickItem(metered ? "MeteredGrid" : "UnmeteredGrid", 0);
        QVERIFY(waitActive(editor));
        type(editor, "Description", "Clinic");
        // A valid Use leaves Number as the only bad box in the first row, so the message names
        // Number alone.
        if (!metered)
            type(editor, "Use", "99");
        type(editor, badBox.constData(), typed);
        click(editor, "SaveBtn");
        // Exactly one message is shown, and ZoneSaved stays true because nothing was stored.
        QCOMPARE(Prompts::shownMessages(), QStringList{message});
        QCOMPARE(editor->focusWidget(), box(editor, badBox.constData()));
        QVERIFY(editor->isVisible());
        QVERIFY(TheZone().ZoneSaved);
        if (metered) {
            // The description typed as Clinic is not kept either, since both numbers are read
            // before anything is written.
            QCOMPARE(record().Metered[0].Description, "Factory");
            QCOMPARE(record().Metered[0].Use, 1.2);
        } else {
            const UnmeteredRec& item = record().UnMetered[0];
            QCOMPARE(item.Description, "Hospital");
            QCOMPARE(item.NumOff, 3);
            QCOMPARE(item.Use, 250.0);
        }
    }

    void closingWithoutSaveStoresNothing_data()
    {
        QTest::addColumn<bool>("metered");
        QTest::addColumn<QString>("how");
        // Two kinds of item times three ways of closing make six rows.
        for (bool metered : {false, true})
            for (const char* how : {"cancel", "escape", "close box"})
                QTest::addRow("%s, %s", metered ? "metered" : "unmetered", how)
                    << metered << QString(how);
    }
    void closingWithoutSaveStoresNothing()
    {
        QFETCH(bool, metered);
        QFETCH(QString, how);
        QVERIFY(showUseDialog());
        rightClickItem(metered ? "MeteredGrid" : "UnmeteredGrid", 0);
        QWidget* editor = metered ? static_cast<QWidget*>(MeteredEditorFm()) : frmUnMeteredEditor();
        QVERIFY(waitActive(editor));
        type(editor, "Description", "Changed");
        type(editor, "Use", "7");
        if (how == "cancel")
            click(editor, "CancelBtn");
        else if (how == "escape")
            QTest::keyClick(box(editor, "Use"), Qt::Key_Escape);
        else
            editor->close();
        QVERIFY(!editor->isVisible());
        QCOMPARE(metered ? record().Metered[0].Description : record().UnMetered[0].Description,
                 metered ? "Factory" : "Hospital");
        QCOMPARE(metered ? record().Metered[0].Use : record().UnMetered[0].Use,
                 metered ? 1.2 : 250.0);
    }

    void switchingAwayAndBackKeepsUnsavedEdits()
    {
        QVERIFY(showUseDialog());
        rightClickItem("UnmeteredGrid", 0);
        QVERIFY(waitActive(frmUnMeteredEditor()));
        type(frmUnMeteredEditor(), "Description", "Edited");
        // Activating the dialog leaves the editor open with its typed text.
        frmNormalNightUse()->activateWindow();
        QVERIFY(waitActive(frmNormalNightUse()));
        rightClickItem("UnmeteredGrid", 0);
        QVERIFY(waitActive(frmUnMeteredEditor()));
        // Pointed at the same item again, the editor keeps the typed text instead of reloading the
        // stored Hospital.
        QCOMPARE(shown(frmUnMeteredEditor(), "Description"), "Edited");
    }

    // Pointed at another item while open, an editor reloads: it shows and stores that item and
    // leaves the one it was first loaded from alone.
    void pointedAtAnotherItemTheEditorReloads_data()
    {
        QTest::addColumn<bool>("metered");
        QTest::newRow("unmetered") << false;
        QTest::newRow("metered") << true;
    }
    void pointedAtAnotherItemTheEditorReloads()
    {
        QFETCH(bool, metered);
        const char* gridName = metered ? "MeteredGrid" : "UnmeteredGrid";
        QWidget* editor = metered ? static_cast<QWidget*>(MeteredEditorFm()) : frmUnMeteredEditor();
        QVERIFY(showUseDialog());
        rightClickItem(gridName, 0);
        type(editor, "Description", "Typed for the first");
        // Pointing at row 1 while the editor holds unsaved text for row 0 drops that text and
        // loads the second item.
        rightClickItem(gridName, 1);
        QVERIFY(editor->isVisible());
        QCOMPARE(shown(editor, "Description"), metered ? "Laundry" : "School");
        type(editor, "Description", "Second");
        click(editor, "SaveBtn");
        const QString first =
            metered ? record().Metered[0].Description : record().UnMetered[0].Description;
        const QString second =
            metered ? record().Metered[1].Description : record().UnMetered[1].Description;
        // The first item keeps its stored description, because the text typed for it was never
        // saved.
        QCOMPARE(first, metered ? "Factory" : "Hospital");
        QCOMPARE(second, "Second");
    }

    void releasedItemIsNotWrittenAndTheUserIsTold_data()
    {
        QTest::addColumn<bool>("metered");
        QTest::addColumn<QString>("release");
        for (bool metered : {false, true})
            for (const char* release : {"item deleted", "record deleted", "zone replaced"})
                QTest::addRow("%s, %s", metered ? "metered" : "unmetered", release)
                    << metered << QString(release);
    }
    void releasedItemIsNotWrittenAndTheUserIsTold()
    {
        QFETCH(bool, metered);
        QFETCH(QString, release);
        const char* gridName = metered ? "MeteredGrid" : "UnmeteredGrid";
        QWidget* editor = metered ? static_cast<QWidget*>(MeteredEditorFm()) : frmUnMeteredEditor();
        // A second record is appended and filled as the current record; the record-deleted row
        // expects that removing index 1 takes away the record being edited.
        AppendZoneRecord();
        exampleLists();
        QVERIFY(showUseDialog());
        rightClickItem(gridName, 0);
        type(editor, "Description", "Orphan");
        if (release == "item deleted") {
            useGrid(gridName)->setCurrentCell(0, 0);
            QTest::keyClick(useGrid(gridName), Qt::Key_Delete);
        } else if (release == "record deleted") {
            RemoveZoneRecord(1);
        } else {
            // NewZone replaces the whole zone, so every record and item the editor could point at
            // is gone.
            NewZone();
        }
        // Save after the release shows the message and closes the editor.
        click(editor, "SaveBtn");
        QCOMPARE(Prompts::lastMessage(),
                 "The use item being edited no longer exists. Nothing was saved.");
        QVERIFY(!editor->isVisible());
        // No record left in the zone may hold the typed Orphan text.
        for (const auto& r : TheZone().Records) {
            for (const auto& item : r->UnMetered)
                QVERIFY(item.Description != "Orphan");
            for (const auto& item : r->Metered)
                QVERIFY(item.Description != "Orphan");
        }
    }

    // After a release, the item the user points at next may live where the released one did;
    // the editor loads it instead of keeping the released item's texts.
    void pointedAgainAfterAReleaseTheEditorReloads()
    {
        QVERIFY(showUseDialog());
        rightClickItem("UnmeteredGrid", 0);
        type(frmUnMeteredEditor(), "Description", "Stale");
        // Replacing the zone releases the item while the editor still shows Stale.
        NewZone();
        // FormActivate reloads the dialog's grids from the new zone's current record.
        frmNormalNightUse()->FormActivate();
        rightClickItem("UnmeteredGrid", 0);
        // Row 0 of the new zone is blank, so the editor must show its empty description and a
        // count of 0, not the stale text.
        QCOMPARE(shown(frmUnMeteredEditor(), "Description"), "");
        QCOMPARE(shown(frmUnMeteredEditor(), "Number"), "0");
        // Saving writes to the new item without the released-item message.
        click(frmUnMeteredEditor(), "SaveBtn");
        QCOMPARE(record().UnMetered[0].Description, "");
        QVERIFY(Prompts::shownMessages().isEmpty());
    }
};

KORVANE_GUI_TEST_MAIN(TestUseEditors)
#include "tst_useeditors.moc"

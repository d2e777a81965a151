/*
 * Drives the normal night use dialog with a real record. exampleRecord fills the current record
 * with a population and with unmetered and metered items, and then the dialog is shown. The tests
 * type into its boxes, click, right-click or press keys on its two grids, and check the labels,
 * cells, item editors, the record and the zone constants that result. Static helpers find child
 * widgets by object name; box and grid stop the run with qFatal when a widget is missing. init
 * clears the prompts, resets zone state, creates the forms and a new zone; cleanup destroys the
 * forms.
 */
#include "tests/support/guitest.h"

#include "model/uGlobals.h"
#include "ui/fmMain.h"
#include "ui/fmMeteredEditor.h"
#include "ui/fmNormalNightUse.h"
#include "ui/fmUnMeteredEditor.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

class TestNormalNightUse : public QObject
{
    Q_OBJECT

    static QLineEdit* box(const char* name)
    {
        auto* found = frmNormalNightUse()->findChild<QLineEdit*>(QLatin1String(name));
        // A missing box stops the run with its name instead of failing later on a null pointer.
        if (!found)
            qFatal("no box %s", name);
        return found;
    }

    static QString label(const char* name)
    {
        return frmNormalNightUse()->findChild<QLabel*>(QLatin1String(name))->text();
    }

    static QTableWidget* grid(const QByteArray& name)
    {
        auto* found = frmNormalNightUse()->findChild<QTableWidget*>(QLatin1String(name));
        if (!found)
            qFatal("no grid %s", name.constData());
        return found;
    }

    static QString cell(const QByteArray& name, int row, int column)
    {
        const QTableWidgetItem* item = grid(name)->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }

    static void type(const char* name, const QString& text)
    {
        // Cleared first so the typed keys replace the text rather than add to it.
        box(name)->clear();
        QTest::keyClicks(box(name), text);
    }

    static void click(const char* name)
    {
        QTest::mouseClick(frmNormalNightUse()->findChild<QPushButton*>(QLatin1String(name)),
                          Qt::LeftButton);
    }

    static void rightClickRow(const QByteArray& name, int row)
    {
        QTableWidget* g = grid(name);
        // Right-clicks the centre of the row's first cell.
        QTest::mouseClick(g->viewport(), Qt::RightButton, {},
                          g->visualRect(g->model()->index(row, 0)).center());
    }

    static bool showDialog()
    {
        ShowForm(frmNormalNightUse());
        return waitActive(frmNormalNightUse());
    }

    static QWidget* editorOf(const QByteArray& gridName)
    {
        // UnmeteredGrid maps to the unmetered editor; any other name maps to the metered editor.
        return gridName == "UnmeteredGrid" ? static_cast<QWidget*>(frmUnMeteredEditor())
                                           : static_cast<QWidget*>(MeteredEditorFm());
    }

    static size_t itemCount(const QByteArray& gridName)
    {
        const ZoneRec& record = *TheZone().CurrentZone;
        // Counts the items on the current record itself, not the grid rows, so tests can compare
        // the model with the view.
        return gridName == "UnmeteredGrid" ? record.UnMetered.size() : record.Metered.size();
    }

    // Population 2500, two unmetered items of 3 at 250 l/hr, metered items of 1.2 and 0.3.
    static ZoneRec& exampleRecord()
    {
        // The dialog is filled from the current record, so the example data is written straight
        // into it.
        ZoneRec& record = *TheZone().CurrentZone;
        record.NightFlowReference = "Week 12";
        record.Population = 2500;
        record.UnMetered.clear();
        record.Metered.clear();
        for (const char* name : {"Hospital", "School"}) {
            AppendUnMetered();
            TheZone().CurrentUnMetered->Description = name;
            TheZone().CurrentUnMetered->NumOff = 3;
            TheZone().CurrentUnMetered->Use = 250;
        }
        for (double use : {1.2, 0.3}) {
            AppendMetered();
            TheZone().CurrentMetered->Description = "Factory";
            TheZone().CurrentMetered->Use = use;
        }
        // Each append leaves the new item current; clearing both makes the dialog open with no
        // item current.
        TheZone().CurrentUnMetered = nullptr;
        TheZone().CurrentMetered = nullptr;
        TheZone().Constants.ZoneName = "North";
        return record;
    }

private slots:
    void init()
    {
        Prompts::clear();
        ResetZoneState();
        CreateForms();
        NewZone();
        frmMain()->show();
    }
    void cleanup() { DestroyForms(); }

    void labelsReadUndefinedAndUnknownUntilTheFirstFill()
    {
        // Before the first fill, the labels keep their initial texts.
        for (const char* name : {"DomNU", "NonDomNUUnMet", "NonDomNUMet", "TotalNightUse"})
            QCOMPARE(label(name), "Undefined");
        QCOMPARE(label("ZoneLabel"), "Unknown");
        QCOMPARE(label("RefLabel"), "Unknown");
    }

    void gridsHaveHeadingsWidthsAndNoInCellEditing()
    {
        const QTableWidget* unmetered = grid("UnmeteredGrid");
        QStringList headings;
        for (int column = 0; column < unmetered->columnCount(); ++column)
            headings << unmetered->horizontalHeaderItem(column)->text();
        QCOMPARE(headings,
                 QStringList({"Description", "Num Off", "Unit Use (l/hr)", "Total Use (m³/hr)"}));
        QCOMPARE(unmetered->columnWidth(0), 105);
        QCOMPARE(unmetered->columnWidth(1), 69);
        const QTableWidget* metered = grid("MeteredGrid");
        QCOMPARE(metered->columnCount(), 2);
        QCOMPARE(metered->horizontalHeaderItem(1)->text(), "Metered Use (m³/hr)");
        QCOMPARE(metered->columnWidth(1), 140);
        for (const QTableWidget* g : {unmetered, metered})
            QCOMPARE(g->editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    void fillComputesRowsSumsAndTotal()
    {
        exampleRecord();
        QVERIFY(showDialog());
        QCOMPARE(label("ZoneLabel"), "North");
        QCOMPARE(label("RefLabel"), "Week 12");
        QCOMPARE(box("Pop")->text(), "2500");
        // Active shows ActivePopulation as a percentage to two decimals.
        QCOMPARE(box("Active")->text(), "6.00");
        QCOMPARE(box("UnitUse")->text(), "10.00");
        // 2500 people at 6.00% active is 150, and 150 at 10 l/hr is 1500 l/hr, shown as 1.50
        // m³/hr.
        QCOMPARE(label("DomNU"), "1.50");
        QCOMPARE(grid("UnmeteredGrid")->rowCount(), 2);
        QCOMPARE(cell("UnmeteredGrid", 1, 0), "School");
        QCOMPARE(cell("UnmeteredGrid", 1, 1), "3");
        QCOMPARE(cell("UnmeteredGrid", 1, 2), "250.000");
        // 3 off at 250 l/hr is 750 l/hr, which is 0.750 m³/hr; two such rows sum to 1.50.
        QCOMPARE(cell("UnmeteredGrid", 1, 3), "0.750");
        QCOMPARE(label("NonDomNUUnMet"), "1.50");
        QCOMPARE(grid("MeteredGrid")->rowCount(), 2);
        QCOMPARE(cell("MeteredGrid", 0, 1), "1.200");
        // The metered uses 1.2 + 0.3.
        QCOMPARE(label("NonDomNUMet"), "1.50");
        // 1.50 domestic + 1.50 unmetered + 1.50 metered.
        QCOMPARE(label("TotalNightUse"), "4.50");
        // After the fill, focus lands on Cancel.
        QVERIFY(frmNormalNightUse()->focusWidget() ==
                frmNormalNightUse()->findChild<QPushButton*>("CancelBtn"));
    }

    void domesticUseFollowsTheBoxes_data()
    {
        QTest::addColumn<QByteArray>("boxName");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("domestic");
        QTest::addColumn<QString>("total");
        // 5000 people doubles domestic use to 3.00, so the total is 3.00 + 1.50 + 1.50 = 6.00.
        QTest::newRow("population") << QByteArray("Pop") << "5000"
                                    << "3.00"
                                    << "6.00";
        // 12% active also gives 2500 × 0.12 × 10 = 3000 l/hr, which is 3.00.
        QTest::newRow("active") << QByteArray("Active") << "12"
                                << "3.00"
                                << "6.00";
        // 2500 × 0.06 × 5 = 750 l/hr, which is 0.75, so the total is 3.75.
        QTest::newRow("unit use") << QByteArray("UnitUse") << "5"
                                  << "0.75"
                                  << "3.75";
        // An empty box counts as zero people, leaving only the items' 3.00.
        QTest::newRow("empty population") << QByteArray("Pop") << ""
                                          << "0.00"
                                          << "3.00";
    }
    void domesticUseFollowsTheBoxes()
    {
        QFETCH(QByteArray, boxName);
        QFETCH(QString, text);
        QFETCH(QString, domestic);
        QFETCH(QString, total);
        exampleRecord();
        QVERIFY(showDialog());
        // The labels follow the typed text without any Save.
        type(boxName, text);
        QCOMPARE(label("DomNU"), domestic);
        QCOMPARE(label("TotalNightUse"), total);
    }

    void rightClickOnAnItemRowEditsThatItem_data()
    {
        QTest::addColumn<QByteArray>("gridName");
        QTest::newRow("unmetered") << QByteArray("UnmeteredGrid");
        QTest::newRow("metered") << QByteArray("MeteredGrid");
    }
    void rightClickOnAnItemRowEditsThatItem()
    {
        QFETCH(QByteArray, gridName);
        ZoneRec& record = exampleRecord();
        QVERIFY(showDialog());
        // Right-clicking row 1 makes the second item current and opens its editor, appending
        // nothing.
        rightClickRow(gridName, 1);
        QVERIFY(editorOf(gridName)->isVisible());
        QCOMPARE(grid(gridName)->currentRow(), 1);
        if (gridName == "UnmeteredGrid")
            QCOMPARE(TheZone().CurrentUnMetered, &record.UnMetered[1]);
        else
            QCOMPARE(TheZone().CurrentMetered, &record.Metered[1]);
        QCOMPARE(itemCount(gridName), size_t(2));
    }

    void rightClickOffTheItemsAppendsAnItemThatStaysWhenCancelled_data()
    {
        QTest::addColumn<QByteArray>("gridName");
        QTest::addColumn<QString>("where");
        for (const char* name : {"UnmeteredGrid", "MeteredGrid"})
            for (const char* where : {"heading", "below", "beside"})
                QTest::addRow("%s %s", name, where) << QByteArray(name) << QString(where);
    }
    void rightClickOffTheItemsAppendsAnItemThatStaysWhenCancelled()
    {
        QFETCH(QByteArray, gridName);
        QFETCH(QString, where);
        exampleRecord();
        QVERIFY(showDialog());
        QTableWidget* g = grid(gridName);
        // The header's length is the width of all the columns, so a point 5 pixels past it is
        // beside them.
        const int lastColumnEnd = g->horizontalHeader()->length();
        if (where == "heading")
            QTest::mouseClick(g->horizontalHeader()->viewport(), Qt::RightButton, {},
                              QPoint(10, 5));
        else if (where == "below")
            QTest::mouseClick(g->viewport(), Qt::RightButton, {},
                              QPoint(10, g->viewport()->height() - 3));
        else
            QTest::mouseClick(g->viewport(), Qt::RightButton, {}, QPoint(lastColumnEnd + 5, 5));
        QWidget* editor = editorOf(gridName);
        QVERIFY(editor->isVisible());
        // Each of these clicks appends a third item before the editor opens.
        QCOMPARE(itemCount(gridName), size_t(3));

        QTest::mouseClick(editor->findChild<QPushButton*>("CancelBtn"), Qt::LeftButton);
        QVERIFY(!editor->isVisible());
        // Cancel in the editor keeps the appended item, and the zone stays marked changed.
        QCOMPARE(itemCount(gridName), size_t(3));
        QCOMPARE(g->rowCount(), 3);
        QCOMPARE(cell(gridName, 2, 0), "");
        // A new unmetered item shows a Num Off of 0; a new metered item shows a use of 0.000.
        QCOMPARE(cell(gridName, 2, 1), gridName == "UnmeteredGrid" ? "0" : "0.000");
        QVERIFY(!TheZone().ZoneSaved);
    }

    void deleteRemovesTheCurrentItemButNeverTheLast_data()
    {
        QTest::addColumn<QByteArray>("gridName");
        QTest::newRow("unmetered") << QByteArray("UnmeteredGrid");
        QTest::newRow("metered") << QByteArray("MeteredGrid");
    }
    void deleteRemovesTheCurrentItemButNeverTheLast()
    {
        QFETCH(QByteArray, gridName);
        ZoneRec& record = exampleRecord();
        // Distinct values on the second items show which item survives the delete.
        record.UnMetered.edit(1).NumOff = 4;
        record.Metered.edit(1).Description = "Laundry";
        QVERIFY(showDialog());
        QTableWidget* g = grid(gridName);
        g->setFocus();
        g->setCurrentCell(0, 0);
        // Delete removes the current item, the one in row 0.
        QTest::keyClick(g, Qt::Key_Delete);
        QCOMPARE(itemCount(gridName), size_t(1));
        QCOMPARE(g->rowCount(), 1);
        if (gridName == "UnmeteredGrid") {
            QCOMPARE(record.UnMetered[0].NumOff, 4);
            // 4 off at 250 l/hr is 1000 l/hr, which is 1.000 m³/hr.
            QCOMPARE(cell(gridName, 0, 3), "1.000");
            QCOMPARE(label("NonDomNUUnMet"), "1.00");
        } else {
            QCOMPARE(record.Metered[0].Description, "Laundry");
            QCOMPARE(label("NonDomNUMet"), "0.30");
        }

        // A second Delete on the one remaining item removes nothing.
        QTest::keyClick(g, Qt::Key_Delete);
        QCOMPARE(itemCount(gridName), size_t(1));
        QCOMPARE(g->rowCount(), 1);
        QVERIFY(!TheZone().ZoneSaved);
    }

    // Insert appends an item and opens its editor; Enter and F2 open the current item's.
    void keysOpenTheItemEditors_data()
    {
        QTest::addColumn<QByteArray>("gridName");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("items");
        QTest::addColumn<QString>("description");
        for (const char* name : {"UnmeteredGrid", "MeteredGrid"}) {
            const bool unmetered = QByteArray(name) == "UnmeteredGrid";
            const QString second = unmetered ? "School" : "Factory";
            // Insert appends a blank third item, so its editor's description is empty; Enter and
            // F2 edit the current row 1 item.
            QTest::addRow("%s Insert", name) << QByteArray(name) << int(Qt::Key_Insert) << 3 << "";
            QTest::addRow("%s Enter", name)
                << QByteArray(name) << int(Qt::Key_Return) << 2 << second;
            QTest::addRow("%s F2", name) << QByteArray(name) << int(Qt::Key_F2) << 2 << second;
        }
    }
    void keysOpenTheItemEditors()
    {
        QFETCH(QByteArray, gridName);
        QFETCH(int, key);
        QFETCH(int, items);
        QFETCH(QString, description);
        exampleRecord();
        QVERIFY(showDialog());
        QTableWidget* g = grid(gridName);
        g->setFocus();
        g->setCurrentCell(1, 0);
        QTest::keyClick(g, Qt::Key(key));
        QWidget* editor = editorOf(gridName);
        QVERIFY(editor->isVisible());
        QCOMPARE(itemCount(gridName), size_t(items));
        QCOMPARE(editor->findChild<QLineEdit*>("Description")->text(), description);
        QCOMPARE(g->rowCount(), items);
    }

    void anyKeyInAGridRefillsTheDialog()
    {
        exampleRecord();
        QVERIFY(showDialog());
        type("Pop", "9999");
        QTest::keyClick(grid("MeteredGrid"), Qt::Key_Down);
        // A key in a grid refills the boxes from the record, dropping the unsaved 9999.
        QCOMPARE(box("Pop")->text(), "2500");
    }

    void emptyListShowsNoRowsAndARightClickAppendsTheFirstItem()
    {
        ZoneRec& record = exampleRecord();
        record.UnMetered.clear();
        QVERIFY(showDialog());
        QTableWidget* g = grid("UnmeteredGrid");
        QCOMPARE(g->rowCount(), 0);
        QCOMPARE(label("NonDomNUUnMet"), "0.00");
        // Delete on an empty list does nothing.
        QTest::keyClick(g, Qt::Key_Delete);
        QVERIFY(record.UnMetered.empty());

        // With no rows, any right-click point appends the first item.
        QTest::mouseClick(g->viewport(), Qt::RightButton, {}, QPoint(10, 10));
        QCOMPARE(record.UnMetered.size(), size_t(1));
        QVERIFY(frmUnMeteredEditor()->isVisible());
    }

    void saveStoresPopulationAndConstants()
    {
        ZoneRec& record = exampleRecord();
        // 6.004 shows as 6.00 in the Active box, and Save stores what the box reads, so 6.0 comes
        // back.
        TheZone().Constants.ActivePopulation = 6.004;
        QVERIFY(showDialog());
        type("Pop", "3000");
        type("UnitUse", "12.5");
        click("SaveBtn");
        QVERIFY(!frmNormalNightUse()->isVisible());
        QCOMPARE(record.Population, 3000);
        QCOMPARE(TheZone().Constants.ActivePopulation, 6.0);
        QCOMPARE(TheZone().Constants.UnitNightUse, 12.5);
        QVERIFY(!TheZone().ZoneSaved);
    }

    void aBoxThatDoesNotConvertStoresNothing_data()
    {
        QTest::addColumn<QByteArray>("badBox");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("population") << QByteArray("Pop") << "25x"
                                    << "Population: ''25x'' is not a valid integer value.";
        QTest::newRow("active") << QByteArray("Active") << "6,5"
                                << "% Active: '6,5' is not a valid floating point value.";
        QTest::newRow("unit use") << QByteArray("UnitUse") << "ten"
                                  << "Unit Use (l/hr): 'ten' is not a valid floating point value.";
    }
    void aBoxThatDoesNotConvertStoresNothing()
    {
        QFETCH(QByteArray, badBox);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        ZoneRec& record = exampleRecord();
        QVERIFY(showDialog());
        type("Pop", "3000");
        type("Active", "8");
        // Pop and Active hold valid values, yet one box that fails to convert leaves all three
        // values unstored.
        type(badBox, typed);
        click("SaveBtn");
        QCOMPARE(Prompts::shownMessages(), QStringList{message});
        // The one message gives the box's caption and the typed text, and focus returns to that
        // box while the dialog stays open.
        QCOMPARE(QApplication::focusWidget(), box(badBox));
        QVERIFY(frmNormalNightUse()->isVisible());
        QCOMPARE(record.Population, 2500);
        QCOMPARE(TheZone().Constants.ActivePopulation, 6.0);
        QCOMPARE(TheZone().Constants.UnitNightUse, 10.0);
        // Nothing changed, so the zone is still marked saved.
        QVERIFY(TheZone().ZoneSaved);
    }

    void closingWithoutSaveKeepsItemChangesAndStoresNothingElse_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("escape") << "escape";
        QTest::newRow("close box") << "close";
    }
    void closingWithoutSaveKeepsItemChangesAndStoresNothingElse()
    {
        QFETCH(QString, how);
        ZoneRec& record = exampleRecord();
        QVERIFY(showDialog());
        grid("UnmeteredGrid")->setCurrentCell(0, 0);
        // Deleting an item changes the record at once; only the boxes wait for Save.
        QTest::keyClick(grid("UnmeteredGrid"), Qt::Key_Delete);
        type("Pop", "100");
        if (how == "cancel")
            click("CancelBtn");
        else if (how == "escape")
            QTest::keyClick(box("Pop"), Qt::Key_Escape);
        else
            frmNormalNightUse()->close();
        QVERIFY(!frmNormalNightUse()->isVisible());
        QCOMPARE(record.UnMetered.size(), size_t(1));
        QCOMPARE(record.Population, 2500);
        QVERIFY(!TheZone().ZoneSaved); // by the deleted item
    }

    void withoutARecordNothingIsStoredAndTheUserIsTold()
    {
        QVERIFY(showDialog());
        // Releasing every record while the dialog is open leaves it with no record to work on.
        ReleaseAllRecords();
        QTest::mouseClick(grid("UnmeteredGrid")->viewport(), Qt::RightButton, {}, QPoint(10, 10));
        QCOMPARE(Prompts::lastMessage(), "There is no measurement record to edit.");
        QVERIFY(!frmUnMeteredEditor()->isVisible());
        QTest::keyClick(grid("MeteredGrid"), Qt::Key_Delete);

        type("Active", "50");
        click("SaveBtn");
        // Save reports that nothing was stored, and the constant keeps its value.
        QCOMPARE(Prompts::lastMessage(),
                 "There is no measurement record to edit. Nothing was saved.");
        QCOMPARE(TheZone().Constants.ActivePopulation, 6.0);
        QVERIFY(TheZone().ZoneSaved);
    }
};

KORVANE_GUI_TEST_MAIN(TestNormalNightUse)
#include "tst_normalnightuse.moc"

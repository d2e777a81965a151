/*
 * Drives the main window through its actions, keys and mouse clicks, then checks the zone, the
 * grid and the windows each command shows. Every test starts a fresh main window in init and
 * destroys every form in cleanup, so the global zone and the forms never carry over. The helpers
 * turn grid positions into viewport points and read the status label and menu texts. Commands run
 * by action name, and questions the program asks are recorded by Prompts, whose shownMessages list
 * lets a test check that nothing was asked.
 */
#include "tests/support/mainwindowtest.h"

#include "ui/fmReport.h"
#include "ui/uIcons.h"
#include "ui/uMainGrid.h"
#include "ui/uMainGridModel.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace {

// The point is in the widget's own coordinates; for the grid the widget is its viewport, which
// receives the mouse events.
void rightClick(QWidget* widget, QPoint position)
{
    QTest::mouseClick(widget, Qt::RightButton, Qt::NoModifier, position);
}

// visualRect is in viewport coordinates, so the point suits clicks and moves on
// grid()->viewport().
QPoint cellCentre(int row, int column)
{
    return grid()->visualRect(grid()->model()->index(row, column)).center();
}

// Lands 20 pixels below the last row, in the blank area under the rows; it needs at least one row,
// since rowCount() - 1 picks the last.
QPoint belowTheLastRow()
{
    const QRect last =
        grid()->visualRect(grid()->model()->index(grid()->model()->rowCount() - 1, 0));
    return {last.center().x(), last.bottom() + 20};
}

// Column descriptions go to the label named StatusPanel, not to the status bar's own message,
// which the menu test expects to stay empty.
QString statusText()
{
    return frmMain()->findChild<QLabel*>(QStringLiteral("StatusPanel"))->text();
}

// Separators come back as "-" so the expected lists show where each group ends.
QStringList menuItems(const QMenu* menu)
{
    QStringList items;
    for (const QAction* item : menu->actions())
        items << (item->isSeparator() ? QStringLiteral("-") : item->text());
    return items;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(startMainWindow()); }
    void cleanup() { DestroyForms(); }

    void startsWithANewZone()
    {
        // The title has nothing after the dash for the new, unnamed zone; closing the unchanged
        // zone then asks nothing.
        QCOMPARE(frmMain()->windowTitle(), QStringLiteral("Korvane - "));
        QCOMPARE(grid()->model()->rowCount(), 1);
        QCOMPARE(TheZone().CurrentZone, FirstZone());
        QVERIFY(frmMain()->close());
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    void actionsHaveTheirCaptionsCategoriesAndHints_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("hint");
        // Names the data row after the action, so a failure shows which action differs.
        const auto row = [](const char* name, const char* caption, const char* category,
                            const char* hint) {
            QTest::newRow(name) << name << caption << category << hint;
        };
        row("actNew", "New", "File", "");
        row("actOpen", "Open", "File", "");
        row("actSave", "Save", "File", "");
        row("actExit", "Exit", "File", "");
        row("actUndo", "Undo", "Edit", "");
        row("actRedo", "Redo", "Edit", "");
        row("actZoneConstants", "Zone constants", "Edit", "Zonal constants");
        row("actZoneVariables", "Zone variables", "Edit", "Zonal variables");
        row("actNormalNightUse", "Normal night use", "Edit", "Zonal normal night flow");
        row("actBackgroundLosses", "Background losses", "Edit", "Zonal background losses");
        row("actNewLine", "New line", "Edit", "");
        row("actReports", "Reports", "Tools", "Preview report");
        row("actGraphs", "Graphs", "Tools", "Graph data");
        row("actSensitivity", "Sensitivity analysis", "Tools", "");
        // Captions are compared as written, with the ampersand that marks an access key.
        row("actTrend", "Night flow &trend", "Tools", "The whole record and its steps");
        row("actLeakage", "Leakage &volume", "Tools",
            "Leakage per day, month and year, with the ILI");
        row("actLoggerImport", "Import &logger data...", "Tools",
            "Nightly records from logger files");
        row("actHelpContents", "Help contents", "Help", "View Help File");
        row("actHelpAbout", "Help about", "Help", "");
    }
    void actionsHaveTheirCaptionsCategoriesAndHints()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, category);
        QFETCH(QString, hint);
        QAction* item = action(qPrintable(name));
        QCOMPARE(item->text(), caption);
        // The category is read as an object property by name, not from a QAction member.
        QCOMPARE(item->property("category").toString(), category);
        QCOMPARE(item->statusTip(), hint);
    }

    void menuAndToolBarListTheCommandsInOrder()
    {
        const QList<QAction*> menus = frmMain()->menuBar()->actions();
        // The menu bar has four menus; items outside the action table, such as Export, Copy and
        // the summary report, still appear in them.
        QCOMPARE(menus.size(), 4);
        QCOMPARE(menus[0]->text(), QStringLiteral("&File"));
        QCOMPARE(menuItems(menus[0]->menu()),
                 (QStringList{"New", "Open", "Save", "-", "&Export...", "-", "Exit"}));
        QCOMPARE(menus[1]->text(), QStringLiteral("&Edit"));
        QCOMPARE(menuItems(menus[1]->menu()),
                 (QStringList{"Undo", "Redo", "-", "&Copy", "-", "Zone constants", "Zone variables",
                              "-", "Normal night use", "Background losses", "-", "New line"}));
        QCOMPARE(menus[2]->text(), QStringLiteral("&Tools"));
        QCOMPARE(
            menuItems(menus[2]->menu()),
            (QStringList{"Reports", "Graphs", "Sensitivity analysis", "Night flow &trend",
                         "Leakage &volume", "&Summary report...", "-", "Import &logger data..."}));
        QCOMPARE(menus[3]->text(), QStringLiteral("&Help"));
        QCOMPARE(menuItems(menus[3]->menu()), (QStringList{"Help contents", "-", "Help about"}));
        // Making an item with a hint active would put that hint in the status bar's message; the
        // message must stay empty.
        menus[1]->menu()->setActiveAction(action("actZoneConstants"));
        QCOMPARE(frmMain()->statusBar()->currentMessage(), QString()); // hints are not shown

        auto* toolBar = frmMain()->findChild<QToolBar*>(QStringLiteral("ActionToolBar1"));
        QVERIFY(toolBar);
        QStringList buttons;
        // Tool bar buttons have their own texts, with access keys that differ from the captions,
        // so each text is read from the button the tool bar made for its action.
        for (QAction* item : toolBar->actions()) {
            auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(item));
            buttons << (item->isSeparator() ? QStringLiteral("-") : button->text());
        }
        QCOMPARE(buttons, (QStringList{"  &Open", "Sa&ve", "-", "&Zone constants",
                                       "Zo&ne variables", "-", "No&rmal night use",
                                       "&Background losses", "N&ew line", "Import &logger data",
                                       "-", "Re&ports", "&Graphs", "&Sensitivity analysis",
                                       "N&ight flow trend", "-", "&Help contents"}));
    }

    void theWindowIsWideEnoughForEveryToolBarButton()
    {
        auto* toolBar = frmMain()->findChild<QToolBar*>(QStringLiteral("ActionToolBar1"));
        // A tool bar narrower than its preferred width would move buttons behind Qt's extension
        // button, so that button must be absent or hidden.
        QVERIFY(toolBar->width() >= toolBar->sizeHint().width());
        const auto* extension =
            toolBar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        QVERIFY(!extension || !extension->isVisible());
    }

    void toolBarButtonsRunTheirActions()
    {
        auto* button = frmMain()->findChild<QToolButton*>(QStringLiteral("actNewLineButton"));
        QVERIFY(button);
        QVERIFY(button->toolTip().isEmpty());
        // The click adds a record to the new zone's one, and the grid follows without an explicit
        // refresh.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(TheZone().RecordCount(), 2);
        QCOMPARE(grid()->model()->rowCount(), 2);
        QTest::keyClick(frmMain(), Qt::Key_N, Qt::AltModifier); // Zo&ne variables
        // QTRY_VERIFY lets the event loop run until the window shows.
        QTRY_VERIFY(form("frmZoneVariables")->isVisible());
    }

    // The menus open by their access keys, which the menu bar keeps where a tool bar button's
    // letter is the same; F1 opens the guide from any window.
    void menusHaveAccessKeysAndF1OpensTheGuide()
    {
        QTest::keyClick(frmMain(), Qt::Key_E, Qt::AltModifier);
        QTRY_VERIFY(QApplication::activePopupWidget());
        QCOMPARE(QApplication::activePopupWidget(), frmMain()->menuBar()->actions()[1]->menu());
        QApplication::activePopupWidget()->close();
        // Alt+E must only open the menu and not also run New line, whose tool button shares the
        // letter, so the count stays 1.
        QCOMPARE(TheZone().RecordCount(), 1);

        run("actZoneConstants");
        QTRY_VERIFY(form("frmZoneConstants")->isActiveWindow());
        // F1 goes to the Zone constants window rather than the main window, showing that the guide
        // opens from any window.
        QTest::keyClick(form("frmZoneConstants"), Qt::Key_F1);
        QWidget* guide = form(QStringLiteral("frmHelp"));
        QVERIFY(guide);
        QVERIFY(guide->isVisible());
    }

    void toolBarButtonsShowIcons()
    {
        auto* toolBar = frmMain()->findChild<QToolBar*>(QStringLiteral("ActionToolBar1"));
        for (QAction* item : toolBar->actions()) {
            const auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(item));
            if (!button)
                continue; // a separator
            // Each button must draw a 24-pixel pixmap; the button text names the one that fails.
            QVERIFY2(!button->icon().pixmap(24).isNull(), qPrintable(button->text()));
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        }
    }

    // Where the desktop has no icon theme, or a theme lacks an icon, the program's own drawing
    // stands in: every drawing is in the resources at both sizes.
    void ownIconsStandInForTheTheme()
    {
        // The search paths are put back after the loop and before any check, so a failure leaves
        // the theme paths as later tests expect.
        const QStringList searchPaths = QIcon::themeSearchPaths();
        QIcon::setThemeSearchPaths({}); // no theme anywhere
        const QDir drawings(QStringLiteral(KORVANE_SOURCE_DIR "/ui/icons"));
        const QStringList names = drawings.entryList({QStringLiteral("*.svg")});
        QStringList missing;
        for (const QString& name : names) {
            // chopped(4) drops ".svg", giving the name ThemeIcon takes.
            const QIcon icon = ThemeIcon(name.chopped(4));
            // The icon must report exactly the 24 and 48 pixel sizes, in that order.
            if (icon.availableSizes() != QList<QSize>{{24, 24}, {48, 48}})
                missing << name;
        }
        QIcon::setThemeSearchPaths(searchPaths);
        // An empty folder would let the missing list pass with nothing checked.
        QVERIFY(!names.isEmpty());
        QCOMPARE(missing, QStringList());
    }

    void commandsShowTheirWindow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("window");
        // True marks commands that must make the selected row's record current.
        QTest::addColumn<bool>("onCurrentRecord");
        QTest::newRow("Zone constants") << "actZoneConstants"
                                        << "frmZoneConstants" << false;
        QTest::newRow("Zone variables") << "actZoneVariables"
                                        << "frmZoneVariables" << true;
        QTest::newRow("Normal night use") << "actNormalNightUse"
                                          << "frmNormalNightUse" << true;
        QTest::newRow("Background losses") << "actBackgroundLosses"
                                           << "frmBackgroundLosses" << true;
        QTest::newRow("Reports") << "actReports"
                                 << "frmReport" << false;
        QTest::newRow("Graphs") << "actGraphs"
                                << "frmGraph" << false;
        QTest::newRow("Sensitivity analysis") << "actSensitivity"
                                              << "frmStats" << true;
        QTest::newRow("Night flow trend") << "actTrend"
                                          << "frmTrend" << false;
        QTest::newRow("Leakage volume") << "actLeakage"
                                        << "frmLeakage" << false;
        QTest::newRow("Import logger data") << "actLoggerImport"
                                            << "frmLoggerImport" << false;
        QTest::newRow("Help about") << "actHelpAbout"
                                    << "frmAbout" << false;
    }
    void commandsShowTheirWindow()
    {
        QFETCH(QString, name);
        QFETCH(QString, window);
        QFETCH(bool, onCurrentRecord);
        // Row 1 is selected while the first record is made current, so only a command that follows
        // the selection moves CurrentZone to record 1.
        showRecords(3);
        grid()->SelectCell(1, 0);
        TheZone().CurrentZone = FirstZone();
        run(qPrintable(name));
        QVERIFY(form(window)->isVisible());
        if (onCurrentRecord)
            QCOMPARE(TheZone().CurrentZone, ZoneAt(1));
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    void helpContentsOpensTheUserGuide()
    {
        run("actHelpContents");
        QVERIFY2(Prompts::shownMessages().isEmpty(), qPrintable(Prompts::lastMessage()));
        QWidget* guide = form(QStringLiteral("frmHelp"));
        QVERIFY(guide);
        QVERIFY(guide->isVisible());
    }

    void reportsTakesItsRangeFromTheSelectedRows()
    {
        showRecords(5);
        grid()->SelectCell(0, 0);
        // Two Shift+Down presses from row 0 select rows 0 to 2, giving Start 0 and Finish 2; a
        // single cell in row 3 later gives 3 to 3.
        QTest::keyClick(grid(), Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(grid(), Qt::Key_Down, Qt::ShiftModifier);
        run("actReports");
        QCOMPARE(frmReport()->Start, 0);
        QCOMPARE(frmReport()->Finish, 2);

        grid()->SelectCell(3, 2);
        run("actReports");
        QCOMPARE(frmReport()->Start, 3);
        QCOMPARE(frmReport()->Finish, 3);
    }

    void ctrlXClosesTheWindow()
    {
        // The zone is unchanged, so Ctrl+X closes the window without a question.
        QTest::keyClick(grid(), Qt::Key_X, Qt::ControlModifier);
        QVERIFY(!frmMain()->isVisible());
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    void newLineAppendsACopyOfTheLastRecord()
    {
        showRecords(3);
        ZoneAt(2)->AZNP = 42;
        // The record was edited directly, so the grid is refilled before the copy is made.
        frmMain()->RefreshView();
        grid()->SelectCell(0, 0);
        run("actNewLine");
        QCOMPARE(grid()->model()->rowCount(), 4);
        QCOMPARE(TheZone().CurrentZone, ZoneAt(3));
        // The copy keeps the last record's pressure of 42 but not its reference, and becomes
        // current even though row 0 was selected.
        QCOMPARE(cell(3, 0), QString());
        QCOMPARE(cell(3, 2), QStringLiteral("42.00"));
        QVERIFY(!TheZone().ZoneSaved);
        QVERIFY(!frmMain()->close()); // the question is cancelled
        QCOMPARE(Prompts::shownMessages(), QStringList{saveChanges});
    }

    void rightClickOnADataCellOpensItsColumnsDialog_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("window");
        // Column 4 opens the background losses dialog and column 5 the normal night use dialog;
        // every other column opens zone variables.
        const QStringList windows{"frmZoneVariables", "frmZoneVariables",    "frmZoneVariables",
                                  "frmZoneVariables", "frmBackgroundLosses", "frmNormalNightUse",
                                  "frmZoneVariables", "frmZoneVariables",    "frmZoneVariables"};
        for (int column = 0; column < 9; ++column)
            QTest::addRow("column %d", column) << column << windows[column];
    }
    void rightClickOnADataCellOpensItsColumnsDialog()
    {
        QFETCH(int, column);
        QFETCH(QString, window);
        showRecords(4);
        // Row 0 is selected first, so the right click must move the current record and the
        // selection to row 2, leaving one row selected and no record added.
        grid()->SelectCell(0, 0);
        rightClick(grid()->viewport(), cellCentre(2, column));
        QCOMPARE(TheZone().CurrentZone, ZoneAt(2));
        QCOMPARE(grid()->CurrentRow(), 2);
        QCOMPARE(grid()->selectionModel()->selectedRows().size(), 1);
        QVERIFY(grid()->selectionModel()->isRowSelected(2));
        QVERIFY(form(window)->isVisible());
        QCOMPARE(TheZone().RecordCount(), 4);
    }

    void rightClickOnAHeadingOrTheBlankAreaAddsALine_data()
    {
        QTest::addColumn<bool>("onHeading");
        QTest::newRow("heading") << true;
        QTest::newRow("blank area") << false;
    }
    void rightClickOnAHeadingOrTheBlankAreaAddsALine()
    {
        QFETCH(bool, onHeading);
        showRecords(2);
        // At {20, 5} the click falls on the first heading.
        if (onHeading)
            rightClick(grid()->horizontalHeader()->viewport(), {20, 5});
        else
            rightClick(grid()->viewport(), belowTheLastRow());
        // Either click appends a line and makes it current; the new line has an empty reference
        // while the earlier rows keep theirs.
        QCOMPARE(TheZone().RecordCount(), 3);
        QCOMPARE(grid()->model()->rowCount(), 3);
        QCOMPARE(TheZone().CurrentZone, ZoneAt(2));
        QCOMPARE(cell(2, 0), QString());
        QCOMPARE(cell(1, 0), QStringLiteral("R1"));
    }

    void deleteRemovesTheCurrentRowButNeverTheLast()
    {
        showRecords(3);
        const ZonePointer second = ZoneAt(1);
        grid()->setFocus();
        grid()->SelectCell(0, 0);
        // Deleting row 0 makes the second record first and current, and the remaining rows move
        // up.
        QTest::keyClick(grid(), Qt::Key_Delete);
        QCOMPARE(TheZone().RecordCount(), 2);
        QCOMPARE(FirstZone(), second);
        QCOMPARE(TheZone().CurrentZone, second);
        QCOMPARE(grid()->model()->rowCount(), 2);
        QCOMPARE(cell(0, 0), QStringLiteral("R1"));
        QCOMPARE(cell(1, 0), QStringLiteral("R2"));

        grid()->SelectCell(1, 0);
        // Deleting the last of two rows moves the current row and the selection back to row 0.
        QTest::keyClick(grid(), Qt::Key_Delete);
        QCOMPARE(TheZone().RecordCount(), 1);
        QCOMPARE(grid()->CurrentRow(), 0);
        QVERIFY(grid()->selectionModel()->isRowSelected(0));

        // With one record left Delete removes nothing, but the zone stays unsaved from the earlier
        // deletes and nothing is asked.
        QTest::keyClick(grid(), Qt::Key_Delete);
        QCOMPARE(TheZone().RecordCount(), 1);
        QCOMPARE(cell(0, 0), QStringLiteral("R1"));
        QVERIFY(!TheZone().ZoneSaved);
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    void negativeExcessShowsWithALeadingMinus()
    {
        // With pressure 50, use 3.254 and no measured flow, normal night use shows 3.25, the
        // excess is 0 − 3.254 = −3.25, and −3.254 / 1.6 ≈ −2.03 shows as −2.0 bursts.
        FirstZone()->AZNP = 50;
        FirstZone()->Metered.edit(0).Use = 3.254;
        run("actZoneConstants");
        form("frmZoneConstants")->hide(); // returning to the main window refreshes it
        QCOMPARE(cell(0, 5), QStringLiteral("3.25"));
        QCOMPARE(cell(0, 7), QStringLiteral("-3.25"));
        QCOMPARE(cell(0, 8), QStringLiteral("-2.0"));
    }

    void activationRefreshesTitleAndResults()
    {
        TheZone().Constants.ZoneName = QStringLiteral("North");
        FirstZone()->MeasuredMinNF = 7;
        // The About window takes the focus first, so reactivating the main window must pick up the
        // name and flow set directly on the zone; with no losses, a measured 7 gives an excess of
        // 7.00.
        ShowForm(form("frmAbout"));
        QTRY_VERIFY(!frmMain()->isActiveWindow());
        frmMain()->activateWindow();
        QTRY_COMPARE(frmMain()->windowTitle(), QStringLiteral("Korvane - North"));
        QCOMPARE(cell(0, 3), QStringLiteral("7.00"));
        QCOMPARE(cell(0, 7), QStringLiteral("7.00"));
    }

    void statusBarNamesTheColumnUnderThePointer()
    {
        // The label stays empty until the pointer crosses a heading or cell; below the rows it
        // keeps the last column's text.
        QCOMPARE(statusText(), QString());
        QTest::mouseMove(grid()->horizontalHeader()->viewport(), {10, 5});
        QCOMPARE(statusText(), QStringLiteral("Measurement reference number"));
        QTest::mouseMove(grid()->viewport(), cellCentre(0, 8));
        QCOMPARE(statusText(), QStringLiteral("Equivalent service pipe bursts"));
        QTest::mouseMove(grid()->viewport(), belowTheLastRow());
        QCOMPARE(statusText(), QStringLiteral("Equivalent service pipe bursts"));
        // The grid shows the editing hint as its tool tip.
        QCOMPARE(grid()->toolTip(), QStringLiteral("Right mouse button to edit"));
    }

    void resizingGivesEveryColumnTheSameWidth()
    {
        grid()->setColumnWidth(2, 300); // dragged wider by the user
        frmMain()->resize(1100, 500);
        // After the resize every column gets the same width, including one the user widened: the
        // viewport width less 12 pixels, divided by 9 with integer division.
        QTRY_COMPARE(grid()->columnWidth(2), grid()->columnWidth(0));
        const int width = (grid()->viewport()->width() - 12) / 9;
        for (int column = 0; column < 9; ++column)
            QCOMPARE(grid()->columnWidth(column), width);
    }

    void aZoneWithoutRecordsStaysUsable()
    {
        // The fixture zone has a name but no records.
        Prompts::setNextFileName(QStringLiteral(KORVANE_FIXTURES "/main_norecords.zmd"));
        run("actOpen");
        QVERIFY2(Prompts::shownMessages().isEmpty(), qPrintable(Prompts::lastMessage()));
        QCOMPARE(TheZone().RecordCount(), 0);
        QCOMPARE(frmMain()->windowTitle(), QStringLiteral("Korvane - Empty zone"));
        QCOMPARE(grid()->model()->rowCount(), 0);

        // Each command that works on one record shows the no-records message instead of its
        // window, and no record becomes current.
        for (const char* name :
             {"actZoneVariables", "actNormalNightUse", "actBackgroundLosses", "actSensitivity"}) {
            Prompts::clear();
            run(name);
            QCOMPARE(Prompts::shownMessages(), QStringList{noRecords});
        }
        for (const char* name :
             {"frmZoneVariables", "frmNormalNightUse", "frmBackgroundLosses", "frmStats"})
            QVERIFY2(!form(name)->isVisible(), name);
        QCOMPARE(TheZone().CurrentZone, nullptr);

        grid()->setFocus();
        // Delete on the empty grid removes nothing; Reports then gets Start 0 and Finish −1, an
        // empty range.
        QTest::keyClick(grid(), Qt::Key_Delete);
        run("actReports");
        QCOMPARE(frmReport()->Start, 0);
        QCOMPARE(frmReport()->Finish, -1);

        // A right click on the empty grid adds a first record with one metered and one unmetered
        // entry, and makes it current.
        rightClick(grid()->viewport(), {20, 20});
        QCOMPARE(TheZone().RecordCount(), 1);
        QCOMPARE(FirstZone()->UnMetered.size(), size_t(1));
        QCOMPARE(FirstZone()->Metered.size(), size_t(1));
        QCOMPARE(TheZone().CurrentZone, FirstZone());
        QCOMPARE(grid()->model()->rowCount(), 1);
        QCOMPARE(cell(0, 2), QStringLiteral("0.00"));
    }

    void hidingAWindowWhileTheMainWindowClosesRefreshesNothing()
    {
        // Hiding Graph after the main window has closed must not refresh it, so the title keeps
        // the name it had before the change.
        ShowForm(form("frmGraph"));
        QVERIFY(frmMain()->close());
        TheZone().Constants.ZoneName = QStringLiteral("After");
        form("frmGraph")->hide();
        QCOMPARE(frmMain()->windowTitle(), QStringLiteral("Korvane - "));
        ShowForm(form("frmAbout"));
        DestroyForms(); // destroys a visible window with its watcher
        // Once the forms are destroyed, frmMain() returns null.
        QVERIFY(!frmMain());
    }
};

KORVANE_GUI_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"

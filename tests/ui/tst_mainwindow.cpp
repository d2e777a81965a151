#include "guitest.h"

#include "fmMain.h"
#include "fmReport.h"
#include "model/uGlobals.h"
#include "uForms.h"
#include "uMainGrid.h"
#include "uMainGridModel.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

namespace {

const QString noRecords = QStringLiteral("The zone has no measurement records.");
const QString saveChanges = QStringLiteral("Save Changes ?");

TMainGrid* grid()
{
    return frmMain->MainGrid();
}

QString cell(int row, int column)
{
    const QAbstractItemModel* model = grid()->model();
    return model->data(model->index(row, column)).toString();
}

QAction* action(const char* name)
{
    auto* found = frmMain->findChild<QAction*>(QLatin1String(name));
    if (!found)
        qFatal("no action %s", name);
    return found;
}

// Runs a command as the menu does: from an event, so a failure reaches the error box.
void run(const char* name)
{
    QMetaObject::invokeMethod(action(name), &QAction::trigger, Qt::QueuedConnection);
    QCoreApplication::sendPostedEvents(action(name), QEvent::MetaCall);
}

QWidget* form(const QString& name)
{
    return frmMain->findChild<QWidget*>(name);
}

// Makes the zone hold `count` records with references R0, R1, ... and shows them.
void showRecords(int count)
{
    NewZone();
    FirstZone()->NightFlowReference = QStringLiteral("R0");
    for (int i = 1; i < count; ++i) {
        AppendZoneRecord();
        ZoneAt(i)->NightFlowReference = QStringLiteral("R%1").arg(i);
    }
    frmMain->RefreshView();
}

void rightClick(QWidget* widget, QPoint position)
{
    QTest::mouseClick(widget, Qt::RightButton, Qt::NoModifier, position);
}

QPoint cellCentre(int row, int column)
{
    return grid()->visualRect(grid()->model()->index(row, column)).center();
}

QPoint belowTheLastRow()
{
    const QRect last =
        grid()->visualRect(grid()->model()->index(grid()->model()->rowCount() - 1, 0));
    return {last.center().x(), last.bottom() + 20};
}

QString statusText()
{
    return frmMain->findChild<QLabel*>(QStringLiteral("StatusPanel"))->text();
}

QStringList menuItems(const QMenu* menu)
{
    QStringList items;
    for (const QAction* item : menu->actions())
        items << (item->isSeparator() ? QStringLiteral("-") : item->text());
    return items;
}

QByteArray fileBytes(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString tempFile(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void init()
    {
        Prompts::clear();
        ResetZoneState();
        CreateForms();
        frmMain->show();
        frmMain->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frmMain));
    }
    void cleanup() { DestroyForms(); }

    void startsWithANewZone()
    {
        QCOMPARE(frmMain->windowTitle(), QStringLiteral("Korvane - "));
        QCOMPARE(grid()->model()->rowCount(), 1);
        QCOMPARE(TheZone().CurrentZone, FirstZone());
        QVERIFY(frmMain->close());
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    void actionsHaveTheirCaptionsCategoriesAndHints_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("hint");
        const auto row = [](const char* name, const char* caption, const char* category,
                            const char* hint) {
            QTest::newRow(name) << name << caption << category << hint;
        };
        row("actNew", "New", "File", "");
        row("actOpen", "Open", "File", "");
        row("actSave", "Save", "File", "");
        row("actExit", "Exit", "File", "");
        row("actZoneConstants", "Zone constants", "Edit", "Zonal constants");
        row("actZoneVariables", "Zone variables", "Edit", "Zonal variables");
        row("actNormalNightUse", "Normal night use", "Edit", "Zonal normal night flow");
        row("actBackgroundLosses", "Background losses", "Edit", "Zonal background losses");
        row("actNewLine", "New line", "Edit", "");
        row("actReports", "Reports", "Tools", "Preview report");
        row("actGraphs", "Graphs", "Tools", "Graph data");
        row("actSensitivity", "Sensitivity analysis", "Tools", "");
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
        QCOMPARE(item->property("category").toString(), category);
        QCOMPARE(item->statusTip(), hint);
    }

    void menuAndToolBarListTheCommandsInOrder()
    {
        const QList<QAction*> menus = frmMain->menuBar()->actions();
        QCOMPARE(menus.size(), 4);
        QCOMPARE(menus[0]->text(), QStringLiteral("File"));
        QCOMPARE(menuItems(menus[0]->menu()), (QStringList{"New", "Open", "Save", "-", "Exit"}));
        QCOMPARE(menus[1]->text(), QStringLiteral("Edit"));
        QCOMPARE(menuItems(menus[1]->menu()),
                 (QStringList{"Zone constants", "Zone variables", "-", "Normal night use",
                              "Background losses", "-", "New line"}));
        QCOMPARE(menus[2]->text(), QStringLiteral("Tools"));
        QCOMPARE(menuItems(menus[2]->menu()),
                 (QStringList{"Reports", "Graphs", "Sensitivity analysis"}));
        QCOMPARE(menus[3]->text(), QStringLiteral("Help"));
        QCOMPARE(menuItems(menus[3]->menu()), (QStringList{"Help contents", "-", "Help about"}));
        menus[1]->menu()->setActiveAction(action("actZoneConstants"));
        QCOMPARE(frmMain->statusBar()->currentMessage(), QString()); // hints are not shown

        auto* toolBar = frmMain->findChild<QToolBar*>(QStringLiteral("ActionToolBar1"));
        QVERIFY(toolBar);
        QStringList buttons;
        for (QAction* item : toolBar->actions()) {
            auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(item));
            buttons << (item->isSeparator() ? QStringLiteral("-") : button->text());
        }
        QCOMPARE(buttons, (QStringList{"  &Open", "-", "&Zone constants", "Zo&ne variables", "-",
                                       "No&rmal night use", "&Background losses", "N&ew line", "-",
                                       "Re&ports", "&Graphs", "&Sensitivity analysis", "-",
                                       "&Help contents"}));
    }

    void toolBarButtonsRunTheirActions()
    {
        auto* button = frmMain->findChild<QToolButton*>(QStringLiteral("actNewLineButton"));
        QVERIFY(button);
        QVERIFY(button->toolTip().isEmpty());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(TheZone().RecordCount(), 2);
        QTest::keyClick(frmMain, Qt::Key_E, Qt::AltModifier); // N&ew line
        QTRY_COMPARE(TheZone().RecordCount(), 3);
        QCOMPARE(grid()->model()->rowCount(), 3);
    }

    void commandsShowTheirWindow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("window");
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
        QTest::newRow("Help about") << "actHelpAbout"
                                    << "frmAbout" << false;
    }
    void commandsShowTheirWindow()
    {
        QFETCH(QString, name);
        QFETCH(QString, window);
        QFETCH(bool, onCurrentRecord);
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
        QTest::keyClick(grid(), Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(grid(), Qt::Key_Down, Qt::ShiftModifier);
        run("actReports");
        QCOMPARE(frmReport->Start, 0);
        QCOMPARE(frmReport->Finish, 2);

        grid()->SelectCell(3, 2);
        run("actReports");
        QCOMPARE(frmReport->Start, 3);
        QCOMPARE(frmReport->Finish, 3);
    }

    void newReplacesTheZoneWithoutAPrompt_data()
    {
        QTest::addColumn<bool>("byShortcut");
        QTest::newRow("action") << false;
        QTest::newRow("Ctrl+N") << true;
    }
    void newReplacesTheZoneWithoutAPrompt()
    {
        QFETCH(bool, byShortcut);
        showRecords(3);
        TheZone().Constants.ZoneName = QStringLiteral("Old");
        TheZone().ZoneSaved = false;
        frmMain->RefreshView();
        QCOMPARE(frmMain->windowTitle(), QStringLiteral("Korvane - Old"));
        if (byShortcut)
            QTest::keyClick(grid(), Qt::Key_N, Qt::ControlModifier);
        else
            run("actNew");
        QCOMPARE(frmMain->windowTitle(), QStringLiteral("Korvane - "));
        QCOMPARE(TheZone().RecordCount(), 1);
        QVERIFY(TheZone().ZoneSaved);
        QCOMPARE(grid()->model()->rowCount(), 1);
        const QStringList expected{"", "", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.0"};
        for (int column = 0; column < 9; ++column)
            QCOMPARE(cell(0, column), expected[column]);
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    void saveWritesThePickedFile_data()
    {
        QTest::addColumn<bool>("byShortcut");
        QTest::newRow("action") << false;
        QTest::newRow("Ctrl+S") << true;
    }
    void saveWritesThePickedFile()
    {
        QFETCH(bool, byShortcut);
        const QString name = tempFile(QStringLiteral("saved.zmd"));
        QFile::remove(name);
        TheZone().ZoneSaved = false;
        Prompts::setNextFileName(name);
        if (byShortcut)
            QTest::keyClick(grid(), Qt::Key_S, Qt::ControlModifier);
        else
            run("actSave");
        QVERIFY2(Prompts::shownMessages().isEmpty(), qPrintable(Prompts::lastMessage()));
        QVERIFY(QFile::exists(name));
        QVERIFY(TheZone().ZoneSaved);
        Prompts::setNextFileName({}); // cancelled: nothing happens
        run("actSave");
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    void openReadsThePickedFile_data()
    {
        QTest::addColumn<bool>("byShortcut");
        QTest::newRow("action") << false;
        QTest::newRow("Ctrl+O") << true;
    }
    void openReadsThePickedFile()
    {
        QFETCH(bool, byShortcut);
        const QString name = tempFile(QStringLiteral("three.zmd"));
        showRecords(3);
        TheZone().Constants.ZoneName = QStringLiteral("Three");
        Prompts::setNextFileName(name);
        run("actSave");
        QVERIFY2(Prompts::shownMessages().isEmpty(), qPrintable(Prompts::lastMessage()));
        run("actNew");

        Prompts::setNextFileName(name);
        if (byShortcut)
            QTest::keyClick(grid(), Qt::Key_O, Qt::ControlModifier);
        else
            run("actOpen");
        QVERIFY2(Prompts::shownMessages().isEmpty(), qPrintable(Prompts::lastMessage()));
        QCOMPARE(frmMain->windowTitle(), QStringLiteral("Korvane - Three"));
        QCOMPARE(grid()->model()->rowCount(), 3);
        QCOMPARE(cell(2, 0), QStringLiteral("R2"));
        QCOMPARE(grid()->CurrentRow(), 0);
    }

    // Each row: the answer to "Save Changes ?", then the names picked in the save and the open
    // dialog ("-" for no dialog expected, "" for a cancelled one).
    void openAsksToSaveChanges_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("saveName");
        QTest::addColumn<QString>("openName");
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("opened");
        QTest::newRow("Cancel") << int(QMessageBox::Cancel) << "-"
                                << "-" << false << false;
        QTest::newRow("Yes, save cancelled") << int(QMessageBox::Yes) << ""
                                             << "-" << false << false;
        QTest::newRow("Yes, open cancelled") << int(QMessageBox::Yes) << "written.zmd"
                                             << "" << true << false;
        QTest::newRow("Yes, then open") << int(QMessageBox::Yes) << "written.zmd"
                                        << "other.zmd" << true << true;
        QTest::newRow("No, then open") << int(QMessageBox::No) << "-"
                                       << "other.zmd" << false << true;
        QTest::newRow("No, open cancelled") << int(QMessageBox::No) << "-"
                                            << "" << false << false;
    }
    void openAsksToSaveChanges()
    {
        QFETCH(int, answer);
        QFETCH(QString, saveName);
        QFETCH(QString, openName);
        QFETCH(bool, written);
        QFETCH(bool, opened);
        const QString writtenFile = tempFile(QStringLiteral("written.zmd"));
        const QString otherFile = tempFile(QStringLiteral("other.zmd"));
        QFile::remove(writtenFile);
        NewZone();
        TheZone().Constants.ZoneName = QStringLiteral("Other");
        Prompts::setNextFileName(otherFile);
        run("actSave");
        QVERIFY(QFile::exists(otherFile));

        showRecords(2);
        TheZone().Constants.ZoneName = QStringLiteral("Edited");
        TheZone().ZoneSaved = false;
        const ZonePointer first = FirstZone();
        Prompts::setNextAnswer(QMessageBox::StandardButton(answer));
        for (const QString& name : {saveName, openName}) {
            if (name != "-")
                Prompts::setNextFileName(name.isEmpty() ? QString() : tempFile(name));
        }
        // What a dialog that should not appear would pick, to catch it appearing.
        const QString unexpected = tempFile(QStringLiteral("unexpected.zmd"));
        Prompts::setNextFileName(unexpected);
        run("actOpen");

        QCOMPARE(Prompts::shownMessages(), QStringList{saveChanges});
        QVERIFY(!QFile::exists(unexpected));
        QCOMPARE(QFile::exists(writtenFile), written);
        if (opened) {
            QCOMPARE(TheZone().Constants.ZoneName, QStringLiteral("Other"));
            QCOMPARE(grid()->model()->rowCount(), 1);
            QVERIFY(TheZone().ZoneSaved);
        } else {
            QCOMPARE(FirstZone(), first);
            QCOMPARE(TheZone().Constants.ZoneName, QStringLiteral("Edited"));
            QCOMPARE(TheZone().ZoneSaved, written);
        }
    }

    // A zone that needs UTF-8 must not make the next Windows-1252 zone UTF-8 too.
    void saveAsKeepsEachZonesEncoding()
    {
        const QByteArray rest = "MainsLosses = 40.000\r\nConnectionLosses = 3.000\r\n"
                                "PropertyLosses = 1.000\r\nActivePopulation = 6.000\r\n"
                                "UnitNightUse = 10.000\r\nBackgroundPCF = 1.500\r\n"
                                "BurstPCF = 0.500\r\nUnitESPB = 1.600\r\n";
        const QByteArray zurich = "[Zone Constants]\r\nZone Name = Z\xFCrich S\xFC"
                                  "d\r\n" +
                                  rest;
        const QByteArray lodz = "\xEF\xBB\xBF[Zone Constants]\r\nZone Name = Łódź\r\n" + rest;
        const auto write = [this](const QString& name, const QByteArray& bytes) {
            QFile file(tempFile(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        write(QStringLiteral("zurich.zmd"), zurich);
        write(QStringLiteral("lodz.zmd"), lodz);
        const auto openAndSaveAs = [this](const QString& from, const QString& to) {
            Prompts::setNextFileName(tempFile(from));
            run("actOpen");
            Prompts::setNextFileName(tempFile(to));
            run("actSave");
            return fileBytes(tempFile(to));
        };
        QCOMPARE(openAndSaveAs(QStringLiteral("zurich.zmd"), QStringLiteral("a1.zmd")), zurich);
        QCOMPARE(openAndSaveAs(QStringLiteral("lodz.zmd"), QStringLiteral("b.zmd")), lodz);
        QCOMPARE(openAndSaveAs(QStringLiteral("zurich.zmd"), QStringLiteral("a2.zmd")), zurich);
        QVERIFY2(Prompts::shownMessages().isEmpty(), qPrintable(Prompts::lastMessage()));
    }

    void openOfABadFileKeepsTheZone_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("message"); // the end of the error box's text
        QTest::newRow("missing") << tempFile(QStringLiteral("missing.zmd")) << "File not found.";
        QTest::newRow("bad integer") << QStringLiteral(KORVANE_FIXTURES "/main_badinteger.zmd")
                                     << "is not a valid integer value.";
        QTest::newRow("a device") << "/dev/zero"
                                  << "\"/dev/zero\" is not a regular file.";
        QTest::newRow("a folder") << QStringLiteral(KORVANE_FIXTURES) << "\" is a folder.";
        QTest::newRow("an empty file")
            << tempFile(QStringLiteral("empty.zmd")) << "is empty: not a zone data file.";
    }
    void openOfABadFileKeepsTheZone()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, message);
        QFile(tempFile(QStringLiteral("empty.zmd"))).open(QIODevice::WriteOnly);
        showRecords(2);
        TheZone().Constants.ZoneName = QStringLiteral("Kept");
        frmMain->RefreshView();
        grid()->SelectCell(1, 3);
        const ZonePointer first = FirstZone();
        Prompts::setNextFileName(fileName);
        run("actOpen");
        QCOMPARE(Prompts::shownMessages().size(), 1); // the error box
        QVERIFY2(Prompts::lastMessage().endsWith(message), qPrintable(Prompts::lastMessage()));
        QCOMPARE(FirstZone(), first);
        QCOMPARE(TheZone().RecordCount(), 2);
        QCOMPARE(TheZone().Constants.ZoneName, QStringLiteral("Kept"));
        QCOMPARE(frmMain->windowTitle(), QStringLiteral("Korvane - Kept"));
        QCOMPARE(grid()->model()->rowCount(), 2);
        QCOMPARE(cell(1, 0), QStringLiteral("R1"));
        QCOMPARE(grid()->CurrentRow(), 1);
    }

    // Each row: the answer to "Save Changes ?" and the name picked in the save dialog ("-" for
    // none expected, "" for a cancelled dialog, "?" for a folder that does not exist).
    void closingAsksToSaveChanges_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("saveName");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("messages");
        QTest::newRow("Cancel") << int(QMessageBox::Cancel) << "-" << false << 1;
        QTest::newRow("Yes, save cancelled") << int(QMessageBox::Yes) << "" << false << 1;
        QTest::newRow("Yes, saved") << int(QMessageBox::Yes) << "closing.zmd" << true << 1;
        QTest::newRow("Yes, write fails") << int(QMessageBox::Yes) << "?" << false << 2;
        QTest::newRow("No") << int(QMessageBox::No) << "-" << true << 1;
    }
    void closingAsksToSaveChanges()
    {
        QFETCH(int, answer);
        QFETCH(QString, saveName);
        QFETCH(bool, closes);
        QFETCH(int, messages);
        showRecords(2);
        TheZone().ZoneSaved = false;
        const ZonePointer first = FirstZone();
        const QString unexpected = tempFile(QStringLiteral("unexpected.zmd"));
        Prompts::setNextAnswer(QMessageBox::StandardButton(answer));
        Prompts::setNextFileName(saveName == "-"   ? unexpected
                                 : saveName == "?" ? tempFile(QStringLiteral("no/such/folder.zmd"))
                                 : saveName.isEmpty() ? QString()
                                                      : tempFile(saveName));
        run("actExit");

        QCOMPARE(Prompts::shownMessages().first(), saveChanges);
        QCOMPARE(Prompts::shownMessages().size(), messages);
        QVERIFY(!QFile::exists(unexpected));
        QCOMPARE(frmMain->isVisible(), !closes);
        QCOMPARE(FirstZone(), first);
        QCOMPARE(TheZone().RecordCount(), 2);
        if (saveName == "closing.zmd")
            QVERIFY(QFile::exists(tempFile(saveName)));
        if (!closes)
            QVERIFY(!TheZone().ZoneSaved);
    }

    void ctrlXClosesTheWindow()
    {
        QTest::keyClick(grid(), Qt::Key_X, Qt::ControlModifier);
        QVERIFY(!frmMain->isVisible());
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    void newLineAppendsACopyOfTheLastRecord()
    {
        showRecords(3);
        ZoneAt(2)->AZNP = 42;
        frmMain->RefreshView();
        grid()->SelectCell(0, 0);
        run("actNewLine");
        QCOMPARE(grid()->model()->rowCount(), 4);
        QCOMPARE(TheZone().CurrentZone, ZoneAt(3));
        QCOMPARE(cell(3, 0), QString());
        QCOMPARE(cell(3, 2), QStringLiteral("42.00"));
        QVERIFY(frmMain->close());
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    void rightClickOnADataCellOpensItsColumnsDialog_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("window");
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
        if (onHeading)
            rightClick(grid()->horizontalHeader()->viewport(), {20, 5});
        else
            rightClick(grid()->viewport(), belowTheLastRow());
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
        QTest::keyClick(grid(), Qt::Key_Delete);
        QCOMPARE(TheZone().RecordCount(), 2);
        QCOMPARE(FirstZone(), second);
        QCOMPARE(TheZone().CurrentZone, second);
        QCOMPARE(grid()->model()->rowCount(), 2);
        QCOMPARE(cell(0, 0), QStringLiteral("R1"));
        QCOMPARE(cell(1, 0), QStringLiteral("R2"));

        grid()->SelectCell(1, 0);
        QTest::keyClick(grid(), Qt::Key_Delete);
        QCOMPARE(TheZone().RecordCount(), 1);
        QCOMPARE(grid()->CurrentRow(), 0);
        QVERIFY(grid()->selectionModel()->isRowSelected(0));

        QTest::keyClick(grid(), Qt::Key_Delete);
        QCOMPARE(TheZone().RecordCount(), 1);
        QCOMPARE(cell(0, 0), QStringLiteral("R1"));
        QVERIFY(TheZone().ZoneSaved);
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    void negativeExcessShowsWithALeadingMinus()
    {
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
        ShowForm(form("frmAbout"));
        QTRY_VERIFY(!frmMain->isActiveWindow());
        frmMain->activateWindow();
        QTRY_COMPARE(frmMain->windowTitle(), QStringLiteral("Korvane - North"));
        QCOMPARE(cell(0, 3), QStringLiteral("7.00"));
        QCOMPARE(cell(0, 7), QStringLiteral("7.00"));
    }

    void statusBarNamesTheColumnUnderThePointer()
    {
        QCOMPARE(statusText(), QString());
        QTest::mouseMove(grid()->horizontalHeader()->viewport(), {10, 5});
        QCOMPARE(statusText(), QStringLiteral("Measurement reference number"));
        QTest::mouseMove(grid()->viewport(), cellCentre(0, 8));
        QCOMPARE(statusText(), QStringLiteral("Equivalent service pipe bursts"));
        QTest::mouseMove(grid()->viewport(), belowTheLastRow());
        QCOMPARE(statusText(), QStringLiteral("Equivalent service pipe bursts"));
        QCOMPARE(grid()->toolTip(), QStringLiteral("Right mouse button to edit"));
    }

    void resizingGivesEveryColumnTheSameWidth()
    {
        grid()->setColumnWidth(2, 300); // dragged wider by the user
        frmMain->resize(1100, 500);
        QTRY_COMPARE(grid()->columnWidth(2), grid()->columnWidth(0));
        const int width = (grid()->viewport()->width() - 12) / 9;
        for (int column = 0; column < 9; ++column)
            QCOMPARE(grid()->columnWidth(column), width);
    }

    void aZoneWithoutRecordsStaysUsable()
    {
        Prompts::setNextFileName(QStringLiteral(KORVANE_FIXTURES "/main_norecords.zmd"));
        run("actOpen");
        QVERIFY2(Prompts::shownMessages().isEmpty(), qPrintable(Prompts::lastMessage()));
        QCOMPARE(TheZone().RecordCount(), 0);
        QCOMPARE(frmMain->windowTitle(), QStringLiteral("Korvane - Empty zone"));
        QCOMPARE(grid()->model()->rowCount(), 0);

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
        QTest::keyClick(grid(), Qt::Key_Delete);
        run("actReports");
        QCOMPARE(frmReport->Start, 0);
        QCOMPARE(frmReport->Finish, -1);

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
        ShowForm(form("frmGraph"));
        QVERIFY(frmMain->close());
        TheZone().Constants.ZoneName = QStringLiteral("After");
        form("frmGraph")->hide();
        QCOMPARE(frmMain->windowTitle(), QStringLiteral("Korvane - "));
        ShowForm(form("frmAbout"));
        DestroyForms(); // destroys a visible window with its watcher
        QVERIFY(!frmMain);
    }
};

KORVANE_GUI_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"

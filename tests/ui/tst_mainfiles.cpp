/*
 * Drives the main window through its New, Save, Open and Exit actions, and the Ctrl+N, Ctrl+S and
 * Ctrl+O shortcuts, checking the window, the zone, the grid and the files written. Prompts stands
 * in for the message boxes and file dialogs: a test queues answers and file names in the order the
 * dialogs are expected, runs an action, then compares the messages shown and the names offered.
 * init starts a fresh main window before each test function and each data row, and cleanup
 * destroys the forms afterwards. Files go into one QTemporaryDir that lives as long as the test
 * object, so tests remove their files before use.
 */
#include "tests/support/mainwindowtest.h"

#include <QTemporaryDir>

namespace {

// Reads the whole file; a file that cannot be opened yields a marker text instead of an empty
// array, so a QCOMPARE against expected bytes fails visibly.
QByteArray fileBytes(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

// New, Open, Save and closing: the "Save Changes ?" question, the file dialogs and the question
// before a file is replaced.
class TestMainFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Path inside the shared temporary folder; the folder is the same for every test and row.
    QString tempFile(const QString& name) const { return m_dir.filePath(name); }

private slots:
    // QVERIFY here fails the current test if the window cannot be started.
    void init() { QVERIFY(startMainWindow()); }
    void cleanup() { DestroyForms(); }

    // Each test with a byShortcut column runs once through the action and once through its key
    // shortcut on the grid.
    void newReplacesAZoneWithoutChangesAtOnce_data()
    {
        QTest::addColumn<bool>("byShortcut");
        QTest::newRow("action") << false;
        QTest::newRow("Ctrl+N") << true;
    }
    void newReplacesAZoneWithoutChangesAtOnce()
    {
        QFETCH(bool, byShortcut);
        // Three records and a known name, refreshed so the title shows the name before New.
        showRecords(3);
        TheZone().Constants.ZoneName = QStringLiteral("Old");
        frmMain()->RefreshView();
        QCOMPARE(frmMain()->windowTitle(), QStringLiteral("Korvane - Old"));
        if (byShortcut)
            QTest::keyClick(grid(), Qt::Key_N, Qt::ControlModifier);
        else
            run("actNew");
        // After New, the title ends in the empty zone name and the zone holds one blank record
        // that counts as saved.
        QCOMPARE(frmMain()->windowTitle(), QStringLiteral("Korvane - "));
        QCOMPARE(TheZone().RecordCount(), 1);
        QVERIFY(TheZone().ZoneSaved);
        QCOMPARE(grid()->model()->rowCount(), 1);
        // Nine columns of the blank record: two empty text cells, six values shown with two
        // decimals and one with one decimal.
        const QStringList expected{"", "", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.0"};
        for (int column = 0; column < 9; ++column)
            QCOMPARE(cell(0, column), expected[column]);
        // No question at all: nothing here marked the zone as unsaved.
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    // As Open does: Yes saves first (a cancelled save stops New), No drops the changes, Cancel
    // keeps everything.
    void newAsksToSaveChanges_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("saveName");
        QTest::addColumn<bool>("replaced");
        // "-" means no save dialog is expected, so no file name is queued; "" queues a cancelled
        // dialog.
        QTest::newRow("Cancel") << int(QMessageBox::Cancel) << "-" << false;
        QTest::newRow("Yes, save cancelled") << int(QMessageBox::Yes) << "" << false;
        QTest::newRow("Yes, saved") << int(QMessageBox::Yes) << "before-new.zmd" << true;
        QTest::newRow("No") << int(QMessageBox::No) << "-" << true;
    }
    void newAsksToSaveChanges()
    {
        QFETCH(int, answer);
        QFETCH(QString, saveName);
        QFETCH(bool, replaced);
        showRecords(3);
        // Marking the zone unsaved is what makes New ask "Save Changes ?".
        TheZone().ZoneSaved = false;
        Prompts::setNextAnswer(QMessageBox::StandardButton(answer));
        if (saveName != "-")
            Prompts::setNextFileName(saveName.isEmpty() ? QString() : tempFile(saveName));
        run("actNew");
        // Exactly one question in every row, whatever the answer.
        QCOMPARE(Prompts::shownMessages(), QStringList{saveChanges});
        QCOMPARE(TheZone().RecordCount(), replaced ? 1 : 3);
        QCOMPARE(grid()->model()->rowCount(), replaced ? 1 : 3);
        // A replaced zone is a new saved one; when New stops, the zone keeps its unsaved state.
        QCOMPARE(TheZone().ZoneSaved, replaced);
        if (!saveName.isEmpty() && saveName != "-")
            QVERIFY(QFile::exists(tempFile(saveName)));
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
        // Removed first so the existence check proves this save wrote it, not an earlier row.
        QFile::remove(name);
        TheZone().ZoneSaved = false;
        Prompts::setNextFileName(name);
        if (byShortcut)
            QTest::keyClick(grid(), Qt::Key_S, Qt::ControlModifier);
        else
            run("actSave");
        // On failure, prints the last message so the reason shows in the test log.
        QVERIFY2(Prompts::shownMessages().isEmpty(), qPrintable(Prompts::lastMessage()));
        QVERIFY(QFile::exists(name));
        QVERIFY(TheZone().ZoneSaved);
        // An empty name is a cancelled dialog: a second save with it shows no message.
        Prompts::setNextFileName({}); // cancelled: nothing happens
        run("actSave");
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    // Another file is replaced only after the question, the zone's own file without one; No
    // brings the save dialog back.
    void saveAsksBeforeReplacingAnotherFile_data()
    {
        QTest::addColumn<bool>("ownFile");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("another file, Yes") << false << int(QMessageBox::Yes) << true;
        QTest::newRow("another file, No") << false << int(QMessageBox::No) << false;
        QTest::newRow("the zone's own file") << true << int(QMessageBox::NoButton) << true;
    }
    void saveAsksBeforeReplacingAnotherFile()
    {
        QFETCH(bool, ownFile);
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        const QString existing = tempFile(QStringLiteral("existing.zmd"));
        QFile::remove(existing);
        Prompts::setNextFileName(existing);
        // The first save makes existing.zmd the zone's own file.
        run("actSave");
        if (!ownFile)
            run("actNew"); // a new zone: the file is no longer its own
        TheZone().Constants.ZoneName = QStringLiteral("Replacing");
        TheZone().ZoneSaved = false;
        // Clears the messages and offered names of the set-up save so the checks below see only
        // the save under test.
        Prompts::clear();

        // Queue: the existing file, then the answer to the replace question, then a cancelled
        // dialog. With No, the dialog reappears and takes the empty name; with Yes or the zone's
        // own file, the empty name is never used.
        Prompts::setNextFileName(existing);
        if (answer != QMessageBox::NoButton)
            Prompts::setNextAnswer(QMessageBox::StandardButton(answer));
        Prompts::setNextFileName(QString()); // the dialog again, cancelled
        run("actSave");

        const QStringList asked{Prompts::replaceText(existing)};
        // For the zone's own file no question is shown, which is why that row queues no answer.
        QCOMPARE(Prompts::shownMessages(), ownFile ? QStringList() : asked);
        // The question names the file without its folder.
        QCOMPARE(Prompts::replaceText(existing),
                 QStringLiteral("existing.zmd already exists.\nDo you want to replace it?"));
        QFile file(existing);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Only a replaced file holds the renamed zone.
        QCOMPARE(file.readAll().contains("Replacing"), replaced);
        QCOMPARE(TheZone().ZoneSaved, replaced);
        // One dialog when the file was replaced, two when No brought the dialog back.
        QCOMPARE(Prompts::offeredFileNames().size(), replaced ? 1 : 2);
    }

    void saveOffersTheZonesOwnFileOrItsName()
    {
        // A slash in the zone name is not kept in the offered name; the first offer has no folder
        // and the .kvz extension.
        TheZone().Constants.ZoneName = QStringLiteral("North/East");
        run("actSave");
        QCOMPARE(Prompts::offeredFileNames().last(), QStringLiteral("North_East.kvz"));

        const QString file = tempFile(QStringLiteral("offered.zmd"));
        QFile::remove(file);
        Prompts::setNextFileName(file);
        run("actSave");
        // Once saved, the next save offers the zone's own file.
        run("actSave");
        QCOMPARE(Prompts::offeredFileNames().last(), file);

        run("actNew");
        TheZone().Constants.ZoneName = QStringLiteral("South");
        run("actSave");
        // A new zone is offered its name with .kvz in the folder of the last file used.
        QCOMPARE(Prompts::offeredFileNames().last(), tempFile(QStringLiteral("South.kvz")));

        Prompts::setNextFileName(file);
        run("actOpen");
        // An opened file becomes the zone's own file and is offered back on save.
        run("actSave");
        QCOMPARE(Prompts::offeredFileNames().last(), file);
    }

    void openReadsThePickedFile_data()
    {
        QTest::addColumn<bool>("byShortcut");
        QTest::newRow("action") << false;
        QTest::newRow("Ctrl+O") << true;
    }
    // Saves a three-record zone, replaces it with New, then opens the saved file again.
    void openReadsThePickedFile()
    {
        QFETCH(bool, byShortcut);
        const QString name = tempFile(QStringLiteral("three.zmd"));
        QFile::remove(name);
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
        QCOMPARE(frmMain()->windowTitle(), QStringLiteral("Korvane - Three"));
        QCOMPARE(grid()->model()->rowCount(), 3);
        QCOMPARE(cell(2, 0), QStringLiteral("R2"));
        // Opening moves the current row to the first row.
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
        // other.zmd is written from a fresh zone named "Other" with one record, the file Open
        // reads in the rows that open.
        const QString writtenFile = tempFile(QStringLiteral("written.zmd"));
        const QString otherFile = tempFile(QStringLiteral("other.zmd"));
        QFile::remove(writtenFile);
        QFile::remove(otherFile);
        NewZone();
        TheZone().Constants.ZoneName = QStringLiteral("Other");
        Prompts::setNextFileName(otherFile);
        run("actSave");
        QVERIFY(QFile::exists(otherFile));

        showRecords(2);
        TheZone().Constants.ZoneName = QStringLiteral("Edited");
        TheZone().ZoneSaved = false;
        // Kept to prove the zone object itself is not replaced when Open stops.
        const ZonePointer first = FirstZone();
        Prompts::setNextAnswer(QMessageBox::StandardButton(answer));
        // Names are queued in dialog order: save dialog first, then open dialog, each skipped when
        // "-".
        for (const QString& name : {saveName, openName}) {
            if (name != "-")
                Prompts::setNextFileName(name.isEmpty() ? QString() : tempFile(name));
        }
        // What a dialog that should not appear would pick, to catch it appearing.
        const QString unexpected = tempFile(QStringLiteral("unexpected.zmd"));
        // Queued last: if a dialog appears that should not, a save would create this file and an
        // open would show an error, both of which the checks below catch.
        Prompts::setNextFileName(unexpected);
        run("actOpen");

        // In every row the only message is the question; an extra error box would fail here.
        QCOMPARE(Prompts::shownMessages(), QStringList{saveChanges});
        QVERIFY(!QFile::exists(unexpected));
        QCOMPARE(QFile::exists(writtenFile), written);
        if (opened) {
            QCOMPARE(TheZone().Constants.ZoneName, QStringLiteral("Other"));
            QCOMPARE(grid()->model()->rowCount(), 1);
            QVERIFY(TheZone().ZoneSaved);
        } else {
            // When nothing is opened the zone stays the same object with its edited name.
            QCOMPARE(FirstZone(), first);
            QCOMPARE(TheZone().Constants.ZoneName, QStringLiteral("Edited"));
            // With Yes and a written file but a cancelled open, the zone counts as saved;
            // otherwise it stays unsaved.
            QCOMPARE(TheZone().ZoneSaved, written);
        }
    }

    // A zone that needs UTF-8 must not make the next Windows-1252 zone UTF-8 too.
    void saveAsKeepsEachZonesEncoding()
    {
        // Shared tail of both zone files, with CRLF line ends and three decimals, so a
        // byte-for-byte round trip also checks the number format and line ends.
        const QByteArray rest = "MainsLosses = 40.000\r\nConnectionLosses = 3.000\r\n"
                                "PropertyLosses = 1.000\r\nActivePopulation = 6.000\r\n"
                                "UnitNightUse = 10.000\r\nBackgroundPCF = 1.500\r\n"
                                "BurstPCF = 0.500\r\nUnitESPB = 1.600\r\n";
        // The literal is split after the last \xFC so the following d is not read as part of the
        // hex escape.
        const QByteArray zurich = "[Zone Constants]\r\nZone Name = Z\xFCrich S\xFC"
                                  "d\r\n" +
                                  rest;
        // Starts with the UTF-8 byte order mark.
        const QByteArray lodz = "\xEF\xBB\xBF[Zone Constants]\r\nZone Name = Łódź\r\n" + rest;
        // A failing QVERIFY returns only from this lambda, but the test is still marked failed;
        // the file closes when QFile goes out of scope, before Open reads it.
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
        // Open then Save As must give back the exact bytes; the order a1, b, a2 checks that the
        // UTF-8 zone does not carry its encoding into the zone opened after it.
        QCOMPARE(openAndSaveAs(QStringLiteral("zurich.zmd"), QStringLiteral("a1.zmd")), zurich);
        QCOMPARE(openAndSaveAs(QStringLiteral("lodz.zmd"), QStringLiteral("b.zmd")), lodz);
        QCOMPARE(openAndSaveAs(QStringLiteral("zurich.zmd"), QStringLiteral("a2.zmd")), zurich);
        QVERIFY2(Prompts::shownMessages().isEmpty(), qPrintable(Prompts::lastMessage()));
    }

    void openOfABadFileKeepsTheZone_data()
    {
        QTest::addColumn<QString>("fileName");
        // Matched with endsWith, so the start of the text, such as the file name, may vary.
        QTest::addColumn<QString>("message"); // the end of the error box's text
        QTest::newRow("missing") << tempFile(QStringLiteral("missing.zmd")) << "File not found.";
        QTest::newRow("bad integer") << QStringLiteral(KORVANE_FIXTURES "/main_badinteger.zmd")
                                     << "is not a valid integer value.";
        // A Unix device file, opened to check files that are not regular are refused.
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
        // Opening for writing and letting the QFile go out of scope leaves a zero-length file for
        // the "an empty file" row.
        QFile(tempFile(QStringLiteral("empty.zmd"))).open(QIODevice::WriteOnly);
        showRecords(2);
        TheZone().Constants.ZoneName = QStringLiteral("Kept");
        frmMain()->RefreshView();
        // Row 1 is made current so the last check can prove a failed Open leaves the selection
        // alone.
        grid()->SelectCell(1, 3);
        const ZonePointer first = FirstZone();
        Prompts::setNextFileName(fileName);
        run("actOpen");
        // One message: the error box, with no "Save Changes ?" since the zone was not marked
        // unsaved.
        QCOMPARE(Prompts::shownMessages().size(), 1); // the error box
        QVERIFY2(Prompts::lastMessage().endsWith(message), qPrintable(Prompts::lastMessage()));
        QCOMPARE(FirstZone(), first);
        QCOMPARE(TheZone().RecordCount(), 2);
        QCOMPARE(TheZone().Constants.ZoneName, QStringLiteral("Kept"));
        QCOMPARE(frmMain()->windowTitle(), QStringLiteral("Korvane - Kept"));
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
        // "-" queues a name that must stay unused, "?" a path in a folder that does not exist so
        // the write fails with a second message, "" a cancelled dialog.
        Prompts::setNextFileName(saveName == "-"   ? unexpected
                                 : saveName == "?" ? tempFile(QStringLiteral("no/such/folder.zmd"))
                                 : saveName.isEmpty() ? QString()
                                                      : tempFile(saveName));
        // Exit closes the window only when the question allows it.
        run("actExit");

        QCOMPARE(Prompts::shownMessages().first(), saveChanges);
        QCOMPARE(Prompts::shownMessages().size(), messages);
        QVERIFY(!QFile::exists(unexpected));
        // The window hides only in the rows where closing goes on.
        QCOMPARE(frmMain()->isVisible(), !closes);
        // The zone object and its records remain even after the window closes.
        QCOMPARE(FirstZone(), first);
        QCOMPARE(TheZone().RecordCount(), 2);
        if (saveName == "closing.zmd")
            QVERIFY(QFile::exists(tempFile(saveName)));
        // Any stop, including a failed write, leaves the zone unsaved.
        if (!closes)
            QVERIFY(!TheZone().ZoneSaved);
    }
};

KORVANE_GUI_TEST_MAIN(TestMainFiles)
#include "tst_mainfiles.moc"

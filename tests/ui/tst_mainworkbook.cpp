/*
 * Drives the main window through Open and Save of workbook (.kvz) and zone data (.zmd) files, with
 * Prompts standing in for the file dialogs and message boxes. Prompts takes the next file name and
 * answer, and records the filters, offered names and messages it showed. Most tests build a
 * workbook with importedZone, write it with SaveWorkbook and open it through OpenZoneFile. They
 * then run actions by name and check both the document and what LoadWorkbook or LoadZone reads
 * back from disk. Every test starts from startMainWindow and ends with DestroyForms.
 */
#include "model/uZoneDocument.h"
#include "tests/support/mainwindowtest.h"
#include "tests/workbook/workbooktest.h"
#include "workbook/uZoneFiles.h"
#include "zonefile/uZoneFile.h"

#include "ui/fmStats.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace workbooktest;

namespace {

// The tests compare the two filters joined by ";;", so the order of the halves shows which kind of
// file the dialog offers first.
const QString workbookFilter = QStringLiteral("Korvane zone (*.kvz)");
const QString dataFileFilter = QStringLiteral("Zone data file (*.zmd)");

// Two records, the second made by an import of a day's readings, with ranges and a note.
LoadedWorkbook importedZone()
{
    // Only record 1 is tied to the import (import.records = {1}), so ImportOfRecord(0) stays empty
    // after opening.
    LoadedWorkbook made;
    made.zone.Constants.ZoneName = QStringLiteral("Kept");
    for (int i = 0; i < 2; ++i) {
        made.zone.Records.push_back(NewBlankRecord());
        // The references R0 and R1 tell the two records apart.
        made.zone.Records.back()->NightFlowReference = QStringLiteral("R%1").arg(i);
    }
    // Id 3 is what ImportOfRecord(1) must report once the workbook is opened.
    WorkbookImport import;
    import.id = 3;
    import.madeAt = QDateTime(QDate(2024, 5, 2), QTime(9, 0), Qt::UTC);
    import.files = {
        { QStringLiteral("/data/inlet.csv"),
          99,
          QCryptographicHash::hash("inlet", QCryptographicHash::Sha256) }};
    import.channels = {{ 0, QStringLiteral("Flow"), ChannelRole::Inlet, QStringLiteral("m3/h") }};
    import.records = {1};
    // A chunker with one channel gets one reading a minute for a day, which is 1440 readings, the
    // count the save tests read back. Times are in milliseconds, and the value cycles from 10 to
    // 16 by minute % 7.
    ReadingChunker chunker(1);
    for (int minute = 0; minute < 1440; ++minute)
        chunker.add(0, StoredReading{minute * 60000LL, std::nullopt, 10.0 + minute % 7});
    import.readings = PendingReadings(chunker.finish());
    made.data.imports.push_back(std::move(import));
    // With the one import, these ranges and the note give the zone data question its counts: 1
    // import, ranges of 1 record and notes on 1 burst.
    made.data.ranges[1] = someRanges(1);
    made.data.burstNotes[QDate(2024, 5, 1)] = QStringLiteral("Mill Lane");
    return made;
}

TZoneDocument& document()
{
    return Document();
}

} // namespace

// Open and Save of both kinds of zone file: the filters in the save dialog, the question
// before a zone data file loses what it cannot keep, the workbook's save counter telling a
// change by another program, and a file refused with the zone kept.
class TestMainWorkbook : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Names resolve inside one temporary directory that lasts as long as the test object, so files
    // can outlive a single test.
    QString tempFile(const QString& name) const { return m_dir.filePath(name); }

    // The workbook written by another program, then opened here.
    QString openImported(const QString& name)
    {
        const QString file = tempFile(name);
        // Removed first so that a file of the same name left by an earlier test or data row is not
        // what gets written over.
        QFile::remove(file);
        LoadedWorkbook made = importedZone();
        SaveWorkbook(made.zone, made.data, file);
        // Opening through the main window makes this file the document's file name, which is what
        // Save then works from.
        frmMain()->OpenZoneFile(file);
        return file;
    }

private slots:
    // Each test gets a new main window; cleanup destroys the forms afterwards.
    void init() { QVERIFY(startMainWindow()); }
    void cleanup() { DestroyForms(); }

    void theSaveDialogOffersTheOwnKindFirst()
    {
        TheZone().Constants.ZoneName = QStringLiteral("North");
        run("actSave"); // a new zone: a workbook
        QCOMPARE(Prompts::offeredFilters().last(), workbookFilter + ";;" + dataFileFilter);
        // The offered name is built from the zone name North with the workbook extension.
        QVERIFY(Prompts::offeredFileNames().last().endsWith(QStringLiteral("North.kvz")));

        const QString zmd = tempFile(QStringLiteral("north.zmd"));
        SaveZone(TheZone(), zmd);
        // Once the zone comes from a .zmd file, the zone data filter leads.
        frmMain()->OpenZoneFile(zmd);
        run("actSave");
        QCOMPARE(Prompts::offeredFilters().last(), dataFileFilter + ";;" + workbookFilter);

        // A workbook puts the workbook filter first again, and saving it raises no question.
        openImported(QStringLiteral("first.kvz"));
        run("actSave");
        QCOMPARE(Prompts::offeredFilters().last(), workbookFilter + ";;" + dataFileFilter);
        QVERIFY(Prompts::shownMessages().isEmpty());

        run("actOpen"); // cancelled
        QVERIFY(
            Prompts::offeredFilters().last().startsWith(QStringLiteral("Zone files (*.kvz *.zmd")));
    }

    // What the workbook keeps comes in with the zone and goes out with it again, and the
    // file's own Save asks nothing.
    void aWorkbookIsOpenedAndSavedWhole()
    {
        const QString file = openImported(QStringLiteral("whole.kvz"));
        QCOMPARE(document().FileName(), file);
        QCOMPARE(document().RecordCount(), 2);
        QCOMPARE(document().ImportOfRecord(1), std::optional<std::int64_t>(3));
        QVERIFY(!document().ImportOfRecord(0));
        QVERIFY(document().RangesOf(1));
        // A workbook that has already been written once carries a save count above zero.
        const std::int64_t count = document().WorkbookSaveCount();
        QVERIFY(count > 0);

        // Adding a third record gives the save something to write, and the reload below must find
        // 3 records.
        run("actNewLine");
        // Saving over the file that was opened must not ask, because nothing else has written the
        // file since it was opened.
        Prompts::setNextFileName(file);
        run("actSave");
        QVERIFY2(Prompts::shownMessages().isEmpty(), qPrintable(Prompts::lastMessage()));
        QVERIFY(TheZone().ZoneSaved);
        // Each save through the main window raises the count by exactly one.
        QCOMPARE(document().WorkbookSaveCount(), count + 1);
        const LoadedWorkbook read = LoadWorkbook(file);
        QCOMPARE(read.zone.RecordCount(), 3);
        // The workbook part read back must match what the document holds in memory.
        QVERIFY(SameWorkbookData(read.data, document().Workbook()));
        // The first channel of the first import still holds all 1440 readings.
        QCOMPARE(allReadings(read.data.imports.front()).front().size(), std::size_t(1440));

        // Saved as another workbook, the readings go along.
        const QString copy = tempFile(QStringLiteral("copy.kvz"));
        // Writing to a new path must carry the readings across as well as the records.
        Prompts::setNextFileName(copy);
        run("actSave");
        QCOMPARE(allReadings(LoadWorkbook(copy).data.imports.front()).front().size(),
                 std::size_t(1440));
    }

    // Each row: the answer to the question, whether the .zmd is written, and the name the
    // dialog offers when it comes back.
    void savingAsZoneDataAsksWhatItLoses_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("written");
        QTest::newRow("Yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("No") << int(QMessageBox::No) << false;
        // A closed box answers Cancel, which like No leaves no file written.
        QTest::newRow("box closed") << int(QMessageBox::Cancel) << false;
    }
    void savingAsZoneDataAsksWhatItLoses()
    {
        QFETCH(int, answer);
        QFETCH(bool, written);
        openImported(QStringLiteral("loses.kvz"));
        const QString zmd = tempFile(QStringLiteral("loses.zmd"));
        // Removed so that QFile::exists below shows only what this save did.
        QFile::remove(zmd);
        Prompts::setNextFileName(zmd);
        Prompts::setNextAnswer(QMessageBox::StandardButton(answer));
        run("actSave");
        // The counts in the text come from importedZone, and the name is the file chosen in the
        // dialog.
        const QString question = QStringLiteral(
            "A zone data file cannot keep the logger readings and settings of 1 import, the "
            "sensitivity ranges of 1 record and notes on 1 burst. Save the zone as loses.zmd "
            "without them?");
        QCOMPARE(Prompts::shownMessages(), QStringList{question});
        QCOMPARE(QFile::exists(zmd), written);
        if (written) {
            QCOMPARE(document().FileName(), zmd);
            QCOMPARE(LoadZone(zmd).RecordCount(), 2);
        } else {
            // The dialog came back, offering the workbook beside it; cancelled there.
            QCOMPARE(Prompts::offeredFileNames().last(), tempFile(QStringLiteral("loses.kvz")));
            // A refused save leaves the document on its workbook.
            QCOMPARE(document().FileName(), tempFile(QStringLiteral("loses.kvz")));
        }
    }

    void aZoneWithNothingToLoseIsSavedAsZoneDataWithoutAsking()
    {
        // The zone has records but no imports, ranges or notes, so saving it as zone data loses
        // nothing.
        showRecords(2);
        const QString zmd = tempFile(QStringLiteral("plain.zmd"));
        Prompts::setNextFileName(zmd);
        run("actSave");
        QVERIFY(Prompts::shownMessages().isEmpty());
        // Reads the written file back to confirm its kind.
        QCOMPARE(ZoneFileKindOf(zmd), ZoneFileKind::ZoneData);
    }

    void aWorkbookSavedBehindItsBackIsReplacedOnlyOnYes_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("Yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("No") << int(QMessageBox::No) << false;
    }
    void aWorkbookSavedBehindItsBackIsReplacedOnlyOnYes()
    {
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        const QString file = openImported(QStringLiteral("theirs.kvz"));
        // Another program reloads the file, renames the zone and writes it back, changing the file
        // behind the open document.
        LoadedWorkbook theirs = LoadWorkbook(file);
        theirs.zone.Constants.ZoneName = QStringLiteral("Theirs");
        SaveWorkbook(theirs.zone, theirs.data, file);

        // The document adds a record, so the file's record count shows whose save won: 3 if
        // replaced, 2 if theirs stayed.
        run("actNewLine");
        Prompts::setNextFileName(file);
        Prompts::setNextAnswer(QMessageBox::StandardButton(answer));
        run("actSave");
        // Exactly one message, the replace question for this file.
        QCOMPARE(Prompts::shownMessages(), QStringList{Prompts::replaceChangedText(file)});
        const LoadedWorkbook after = LoadWorkbook(file);
        QCOMPARE(after.zone.RecordCount(), replaced ? 3 : 2);
        // The other program's zone name survives only when the answer is No.
        QCOMPARE(after.zone.Constants.ZoneName == QStringLiteral("Theirs"), !replaced);
    }

    // In a workbook zone the sensitivity window keeps what was typed for each record, as one
    // undo step, and the Save keeps it in the file.
    void theSensitivityRangesAreKeptPerRecord()
    {
        const QString file = openImported(QStringLiteral("ranges.kvz"));
        auto* grid = frmStats()->findChild<QTableWidget*>(QStringLiteral("StatDataGrid"));
        auto* close = frmStats()->findChild<QPushButton*>(QStringLiteral("CloseBtn"));
        // Record 0 is made current; unlike record 1 it has no ranges yet.
        document().SetCurrentZone(document().ZoneAt(0));
        ShowForm(frmStats());
        // The old text of the cell at row 10, column 2 is kept so the undo can be checked against
        // it.
        const QString typedOver = grid->item(10, 2)->text();
        grid->item(10, 2)->setText(QStringLiteral("99"));
        // Closing the window stores the edit as record 0's ranges and marks the zone unsaved.
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(document().RangesOf(0));
        QVERIFY(!TheZone().ZoneSaved);
        ShowForm(frmStats());
        QCOMPARE(grid->item(10, 2)->text(), QStringLiteral("99"));
        QTest::mouseClick(close, Qt::LeftButton);
        QCOMPARE(Document().RangesOf(1)->at(0).at(0), someRanges(1)[0][0]); // the other's stay

        // One undo removes record 0's ranges entirely, and the grid shows the text from before the
        // edit again.
        run("actUndo");
        QVERIFY(!document().RangesOf(0));
        ShowForm(frmStats());
        QCOMPARE(grid->item(10, 2)->text(), typedOver);
        grid->item(10, 2)->setText(QStringLiteral("98"));
        QTest::mouseClick(close, Qt::LeftButton);

        Prompts::setNextFileName(file);
        run("actSave");
        // Grid cell (10, 2) is stored at [9][1], one less on each axis.
        QCOMPARE(LoadWorkbook(file).data.ranges.at(0)[9][1], QStringLiteral("98"));
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    void aBadWorkbookIsRefusedAndTheZoneKept_data()
    {
        QTest::addColumn<QStringList>("sql"); // run on a good workbook; none: garbage instead
        QTest::addColumn<QString>("message"); // a part of the error box's text
        // Raising the schema number to 99 must be refused with that number in the message.
        QTest::newRow("newer") << QStringList{"PRAGMA user_version = 99"}
                               << "was made by a newer Korvane (schema 99)";
        // A different application_id only needs the file name to appear in the error.
        QTest::newRow("foreign") << QStringList{"PRAGMA application_id = 1"} << "bad.kvz";
        // With no SQL, the test writes a garbage file instead of a workbook.
        QTest::newRow("not a database") << QStringList() << "bad.kvz";
    }
    void aBadWorkbookIsRefusedAndTheZoneKept()
    {
        QFETCH(QStringList, sql);
        QFETCH(QString, message);
        const QString file = tempFile(QStringLiteral("bad.kvz"));
        QFile::remove(file);
        if (sql.isEmpty()) {
            QFile garbage(file);
            QVERIFY(garbage.open(QIODevice::WriteOnly));
            // The file begins with the 16-byte SQLite header, its null byte included, and then 600
            // filler bytes, so it starts like a database but cannot be read as one.
            garbage.write(QByteArray("SQLite format 3\0", 16) + QByteArray(600, 'x'));
        } else {
            LoadedWorkbook made = importedZone();
            SaveWorkbook(made.zone, made.data, file);
            // Applies this row's statements to the good workbook that was just saved.
            runSql(file, sql);
        }
        // A three-record zone named Mine is open before the failed Open, so the checks below show
        // that it was kept.
        showRecords(3);
        TheZone().Constants.ZoneName = QStringLiteral("Mine");
        Prompts::setNextFileName(file);
        run("actOpen");
        // Exactly one error box is shown.
        QCOMPARE(Prompts::shownMessages().size(), 1);
        QVERIFY2(Prompts::lastMessage().contains(message), qPrintable(Prompts::lastMessage()));
        QCOMPARE(TheZone().RecordCount(), 3);
        QCOMPARE(TheZone().Constants.ZoneName, QStringLiteral("Mine"));
    }
};

KORVANE_GUI_TEST_MAIN(TestMainWorkbook)
#include "tst_mainworkbook.moc"

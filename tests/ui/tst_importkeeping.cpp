#include "model/uZoneDocument.h"
#include "tests/support/mainwindowtest.h"
#include "tests/workbook/workbooktest.h"
#include "ui/fmLoggerImport.h"
#include "zonefile/uZoneFile.h"

#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QUndoStack>

using namespace workbooktest;

namespace {

const QString wideFixture = QStringLiteral(KORVANE_SOURCE_DIR "/tests/logger/fixtures/wide.csv");

QPushButton* button(const char* name)
{
    return frmLoggerImport()->findChild<QPushButton*>(QLatin1String(name));
}

// The fixture read with the roles its column names suggest, and imported.
void importWide()
{
    Prompts::setNextFileName(wideFixture);
    QTest::mouseClick(button("AddFilesBtn"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([] { return frmLoggerImport()->PreviewCurrent(); }, 20000));
    QTest::mouseClick(button("ImportBtn"), Qt::LeftButton);
}

std::size_t readingCount(const WorkbookImport& import)
{
    std::size_t count = 0;
    for (const auto& channel : allReadings(import))
        count += channel.size();
    return count;
}

} // namespace

// The import window's Import into a zone that keeps its readings (a workbook, or a new zone)
// keeps them with the records they made, as part of the one undo step.
class TestImportKeeping : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        KeepSettingsIn(m_dir);
    }
    void init() { QVERIFY(startWithImportWindow()); }
    void cleanup() { DestroyForms(); }

    void anImportKeepsItsReadingsThroughUndoSaveAndOpen()
    {
        // The new zone's blank record gives way to the import's two nights in the same step.
        importWide();
        TZoneDocument& document = Document();
        QCOMPARE(document.RecordCount(), 2);
        QCOMPARE(document.Workbook().imports.size(), std::size_t(1));
        QCOMPARE(document.ImportOfRecord(0), std::optional<std::int64_t>(1));
        QCOMPARE(document.ImportOfRecord(1), std::optional<std::int64_t>(1));
        const WorkbookImport& import = document.Workbook().imports.front();
        QCOMPARE(import.files.front().name, wideFixture);
        QCOMPARE(import.files.front().sha256.size(), 32);
        const std::size_t readings = readingCount(import);
        QVERIFY(readings >= 102);

        run("actUndo");
        QVERIFY(document.Workbook().imports.empty());
        QCOMPARE(document.RecordCount(), 1);
        QVERIFY(!document.ImportOfRecord(0));
        run("actRedo");
        QCOMPARE(document.ImportOfRecord(1), std::optional<std::int64_t>(1));

        const QString file = m_dir.filePath(QStringLiteral("kept.kvz"));
        Prompts::setNextFileName(file);
        run("actSave");
        QVERIFY2(Prompts::shownMessages().isEmpty(), qPrintable(Prompts::lastMessage()));
        run("actNew");
        Prompts::setNextFileName(file);
        run("actOpen");
        QCOMPARE(document.RecordCount(), 2);
        QCOMPARE(document.ImportOfRecord(0), std::optional<std::int64_t>(1));
        QCOMPARE(readingCount(document.Workbook().imports.front()), readings);
        QVERIFY(!document.PressureDays().empty());
    }

    // A zone data file has no room for readings: an import into its zone keeps none, and its
    // Save asks nothing.
    void anImportIntoAZoneDataFileKeepsNone()
    {
        const QString zmd = m_dir.filePath(QStringLiteral("plain.zmd"));
        Zone zone;
        zone.Records.push_back(NewBlankRecord());
        SaveZone(zone, zmd);
        frmMain()->OpenZoneFile(zmd);
        importWide();
        QCOMPARE(Document().RecordCount(), 3);
        QVERIFY(Document().Workbook().imports.empty());
        Prompts::setNextFileName(zmd);
        run("actSave");
        QVERIFY2(Prompts::shownMessages().isEmpty(), qPrintable(Prompts::lastMessage()));
    }
};

KORVANE_GUI_TEST_MAIN(TestImportKeeping)
#include "tst_importkeeping.moc"

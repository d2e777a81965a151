/*
 * Tests the window that reads a past logger import again from the readings the zone keeps. Its
 * result is compared with a fresh import of the same file under the same options. Each test first
 * imports through the import window, so the zone holds import 1 and the window's channel choices.
 * Records are compared as text lines holding the date, the reference, two figures written to 17
 * significant digits and the import id. Undo, redo, save and open run through the main window's
 * actions, and one test checks PlanReadAgain directly for a typed record placed among imported
 * ones.
 */
#include "logger/uNightRecords.h"
#include "model/uZoneDocument.h"
#include "tests/logger/loggerseries.h"
#include "tests/support/mainwindowtest.h"
#include "ui/fmDate.h"
#include "ui/fmReadAgain.h"
#include "ui/uLoggerColumnModel.h"
#include "workbook/uImportReadAgain.h"
#include "zonefile/uZoneFile.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimeEdit>

namespace {

const QString wideFixture = QStringLiteral(KORVANE_SOURCE_DIR "/tests/logger/fixtures/wide.csv");

template <class Widget>
Widget* in(QWidget* window, const char* name)
{
    // Stops the whole run with qFatal when no child has that object name, since every test needs
    // the widget.
    auto* found = window->findChild<Widget*>(QLatin1String(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

// What a test compares of a record: its date, reference and figures.
QStringList recordTexts()
{
    QStringList texts;
    const TZoneDocument& document = Document();
    for (int i = 0; i < document.RecordCount(); ++i) {
        const ZoneRec& record = *document.ZoneAt(i);
        // Seventeen significant digits make equal text mean equal doubles. A record that did not
        // come from an import shows 0.
        texts << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(record.MeasureDate, record.NightFlowReference)
                     .arg(record.MeasuredMinNF, 0, 'g', 17)
                     .arg(record.AZNP, 0, 'g', 17)
                     .arg(document.ImportOfRecord(i).value_or(0));
    }
    return texts;
}

// The records a fresh import of `file` with `options` and the channels the window chose makes.
QStringList freshImportTexts(const QString& file, const std::vector<ChannelChoice>& channels,
                             const NightOptions& options, std::int64_t import)
{
    LoggerImportRequest request;
    request.sources.push_back(LoggerSource::file(file));
    request.channels = channels;
    request.options = options;
    QStringList texts;
    // A fresh zone, so the records built depend only on the file, the channels and the options.
    Zone zone;
    const auto records =
        MakeNightRecords(zone, ReadLoggerNights(request).nights, TDateFm::DateSeparator());
    for (const auto& record : records)
        texts << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(record->MeasureDate, record->NightFlowReference)
                     .arg(record->MeasuredMinNF, 0, 'g', 17)
                     .arg(record->AZNP, 0, 'g', 17)
                     .arg(import);
    return texts;
}

// Imports `file` through the import window with the roles its columns suggest, and returns
// the channels chosen.
std::vector<ChannelChoice> importThroughWindow(const QString& file)
{
    Prompts::setNextFileName(file);
    QTest::mouseClick(in<QPushButton>(frmLoggerImport(), "AddFilesBtn"), Qt::LeftButton);
    // Waits up to 60 seconds for the preview. An empty result means the import never got that far,
    // and the tests check for that.
    if (!QTest::qWaitFor([] { return frmLoggerImport()->PreviewCurrent(); }, 60000))
        return {};
    QTest::mouseClick(in<QPushButton>(frmLoggerImport(), "ImportBtn"), Qt::LeftButton);
    // The channels the window chose from its column roles, later passed to freshImportTexts.
    return frmLoggerImport()->ColumnModel()->Choices();
}

TfrmReadAgain* openReadAgain()
{
    QTest::mouseClick(in<QPushButton>(frmLoggerImport(), "KeptImportsBtn"), Qt::LeftButton);
    // Looks up the read-again window by object name among the import window's children. The result
    // is null when the window did not open.
    return frmLoggerImport()->findChild<TfrmReadAgain*>(QStringLiteral("frmReadAgain"));
}

bool waitForPreview(TfrmReadAgain* window)
{
    // Waits up to 60 seconds until the preview is current and no read is running.
    return QTest::qWaitFor([window] { return window->PreviewCurrent() && !window->Busy(); }, 60000);
}

void setNight(TfrmReadAgain* window, QTime from, QTime to)
{
    in<QTimeEdit>(window, "NightFromEdit")->setTime(from);
    in<QTimeEdit>(window, "NightToEdit")->setTime(to);
}

QString optionText(const char* name)
{
    // Reads the options stored with the workbook's first import. A missing key gives an empty
    // text.
    for (const auto& [key, value] : Document().Workbook().imports.front().options) {
        if (key == QLatin1String(name))
            return value;
    }
    return {};
}

} // namespace

// Reading a past import again from the readings the zone keeps, with another night window,
// averaging or time zone: its records give way to the new nights in one undo step.
class TestReadAgain : public QObject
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

    void anotherNightWindowGivesTheNightsOfAFreshImportAndUndoesExactly()
    {
        const std::vector<ChannelChoice> channels = importThroughWindow(wideFixture);
        QVERIFY(!channels.empty());
        const QStringList before = recordTexts();
        // The fixture yields two nights.
        QCOMPARE(before.size(), 2);

        TfrmReadAgain* window = openReadAgain();
        QVERIFY(window);
        QVERIFY(waitForPreview(window));
        // A fresh read-again window starts on the import's own night, which begins at midnight.
        QCOMPARE(in<QTimeEdit>(window, "NightFromEdit")->time(), QTime(0, 0));
        setNight(window, QTime(1, 0), QTime(5, 0));
        in<QSpinBox>(window, "AverageEdit")->setValue(30);
        QVERIFY(waitForPreview(window));
        QTest::mouseClick(in<QPushButton>(window, "ApplyBtn"), Qt::LeftButton);

        NightOptions options;
        // Night limits are minutes after midnight, so 01:00 is 60 and 05:00 is 300.
        options.nightStart = 60;
        options.nightEnd = 300;
        options.averageMinutes = 30;
        // After Apply, the records must equal those of a fresh import with the new options under
        // import id 1.
        const QStringList after = freshImportTexts(wideFixture, channels, options, 1);
        QCOMPARE(recordTexts(), after);
        QVERIFY(after != before);
        // The new options are stored with the import as text, and the night is stored as a from-to
        // range.
        QCOMPARE(optionText("night"), QStringLiteral("01:00-05:00"));
        QCOMPARE(optionText("average"), QStringLiteral("30"));

        // One undo brings back both the records and the options they were read with: 00:00-06:00
        // and 60 minutes.
        run("actUndo");
        QCOMPARE(recordTexts(), before);
        QCOMPARE(optionText("night"), QStringLiteral("00:00-06:00"));
        QCOMPARE(optionText("average"), QStringLiteral("60"));
        run("actRedo");
        QCOMPARE(recordTexts(), after);

        // Saved and opened again, the zone keeps the options it was read again with.
        const QString file = m_dir.filePath(QStringLiteral("again.kvz"));
        Prompts::setNextFileName(file);
        run("actSave");
        QVERIFY2(Prompts::shownMessages().isEmpty(), qPrintable(Prompts::lastMessage()));
        run("actNew");
        Prompts::setNextFileName(file);
        run("actOpen");
        QCOMPARE(recordTexts(), after);
        QCOMPARE(optionText("night"), QStringLiteral("01:00-05:00"));
        QCOMPARE(optionText("average"), QStringLiteral("30"));
    }

    // The records of other dates stay where they are: a typed record of a date the new window
    // brings keeps its date.
    void aTypedRecordOfANightsDateStaysAndTheNightStaysOut()
    {
        const std::vector<ChannelChoice> channels = importThroughWindow(wideFixture);
        QVERIFY(!channels.empty());
        TZoneDocument& document = Document();
        // Reads the import's nights again with its stored options, outside the window.
        const WorkbookImport import = *document.ImportWithId(1);
        std::vector<NightResult> nights =
            ReadImportAgain(import, ImportNightOptions(import)).nights;
        QVERIFY(!nights.empty());
        // A zone whose first record is typed, of the first night's date.
        Zone zone;
        zone.Records.push_back(DuplicateRecord(*document.ZoneAt(0)));
        zone.Records.front()->NightFlowReference = QStringLiteral("typed");
        for (int i = 0; i < document.RecordCount(); ++i)
            zone.Records.push_back(DuplicateRecord(*document.ZoneAt(i)));
        // The typed record sits at index 0, so every imported record index moves up by one.
        WorkbookImport shifted = import;
        for (int& record : shifted.records)
            ++record;
        const ReadAgainPlan plan = PlanReadAgain(zone, shifted, nights, TDateFm::DateSeparator());
        // The first night's date is already held by the typed record.
        QCOMPARE(nights.front().status, NightStatus::Exists);
        // The imported records at 1 and 2 give way, one record goes in at index 1, and index 0,
        // the typed record, is not removed.
        QCOMPARE(plan.removed, (std::vector<int>{1, 2}));
        QCOMPARE(plan.inserted, std::vector<int>(1, 1));
        QCOMPARE(plan.records.size(), std::size_t(1));
    }

    // A year imported into a Korvane zone, closed, opened again, read again with another time
    // zone and night window, and saved as a zone data file, which reads back as it was saved.
    void aYearReadAgainAfterReopeningSavesAsAZoneDataFile()
    {
        loggerseries::Options shape;
        shape.minutes = 15;
        shape.zone = "Europe/London";
        shape.offsets = true; // read first in UTC, as no time zone is chosen
        const QString year = writeTestFile(m_dir, QStringLiteral("year.csv"),
                                           loggerseries::Generator(shape).make().csv);
        const std::vector<ChannelChoice> channels = importThroughWindow(year);
        QVERIFY2(!channels.empty(), qPrintable(frmLoggerImport()->Message()));
        // A year yields at least 360 nights.
        QVERIFY(Document().RecordCount() >= 360);
        const QString kvz = m_dir.filePath(QStringLiteral("year.kvz"));
        Prompts::setNextFileName(kvz);
        run("actSave");
        QVERIFY2(Prompts::shownMessages().isEmpty(), qPrintable(Prompts::lastMessage()));
        QFile::rename(year, year + QStringLiteral(".gone")); // the readings are the zone's own
        run("actNew");
        Prompts::setNextFileName(kvz);
        run("actOpen");
        QCOMPARE(Document().FileName(), kvz);
        const QStringList imported = recordTexts();

        TfrmReadAgain* window = openReadAgain();
        QVERIFY(window);
        QVERIFY(waitForPreview(window));
        auto* zones = in<QComboBox>(window, "TimeZoneBox");
        // Index 0 means no time zone is chosen, which is how the import was read.
        QCOMPARE(zones->currentIndex(), 0);
        // The time zone item is found by the zone id held as its item data.
        zones->setCurrentIndex(zones->findData(QByteArray("Europe/London")));
        setNight(window, QTime(1, 0), QTime(4, 0));
        QVERIFY(waitForPreview(window));
        QTest::mouseClick(in<QPushButton>(window, "ApplyBtn"), Qt::LeftButton);
        // The file returns only for the fresh import that the result is compared with.
        QFile::rename(year + QStringLiteral(".gone"), year);
        NightOptions options;
        options.nightStart = 60;
        // Minutes after midnight: 60 is 01:00 and 240 is 04:00.
        options.nightEnd = 240;
        options.timeZone = "Europe/London";
        const QStringList readAgain = freshImportTexts(year, channels, options, 1);
        QCOMPARE(recordTexts(), readAgain);
        QVERIFY(readAgain != imported);
        QCOMPARE(optionText("time_zone"), QStringLiteral("Europe/London"));

        const QString zmd = m_dir.filePath(QStringLiteral("year.zmd"));
        Prompts::setNextFileName(zmd);
        // Answers Yes to the question that saving in this format asks.
        Prompts::setNextAnswer(QMessageBox::Yes);
        run("actSave");
        QCOMPARE(Document().FileName(), zmd);
        // The zone data file reads back with as many records and the same measured minimum night
        // flows.
        const Zone saved = LoadZone(zmd);
        QCOMPARE(saved.RecordCount(), int(readAgain.size()));
        for (int i = 0; i < saved.RecordCount(); ++i)
            QCOMPARE(saved.Records[std::size_t(i)]->MeasuredMinNF,
                     Document().ZoneAt(i)->MeasuredMinNF);
    }
};

KORVANE_GUI_TEST_MAIN(TestReadAgain)
#include "tst_readagain.moc"

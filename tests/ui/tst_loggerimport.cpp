/*
 * Exercises the logger import window in detail: the roles and units that the column model suggests
 * and accepts, the night preview and its refresh after each change, the import as one undoable
 * step, and the prompts for bad files. It also covers the date order and time zone options,
 * cancelling a read, the choices remembered across restarts, and keyboard access. The helpers read
 * the window's two models and generate CSV exports in the temporary directory. readMnfs runs the
 * reader itself, so that a preview can be compared with the core's own result for the same
 * channels.
 */
#include "tests/support/mainwindowtest.h"

#include "logger/uLoggerErrors.h"
#include "logger/uLoggerImport.h"
#include "ui/fmLoggerImport.h"
#include "ui/uLoggerColumnModel.h"
#include "ui/uLoggerNightModel.h"
#include "ui/uLoggerWorker.h"
#include "ui/uUndoCommands.h"
#include "ui/uZoneHistory.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUndoStack>

namespace {

QString loggerFixture(const char* name)
{
    return QStringLiteral(KORVANE_SOURCE_DIR "/tests/logger/fixtures/") + QLatin1String(name);
}

TfrmLoggerImport* window()
{
    return frmLoggerImport();
}

QPushButton* button(const char* name)
{
    return window()->findChild<QPushButton*>(QLatin1String(name));
}

TLoggerColumnModel* columns()
{
    return window()->ColumnModel();
}

TLoggerNightModel* nights()
{
    return window()->NightModel();
}

// Adds `file` with the Add files button, as the user picks it in the dialog.
void addFile(const QString& file)
{
    Prompts::setNextFileName(file);
    QTest::mouseClick(button("AddFilesBtn"), Qt::LeftButton);
}

int rowOf(const QString& column)
{
    for (int row = 0; row < columns()->rowCount(); ++row) {
        // Linear search by column name; returns -1 when no column has that name.
        if (columns()->Rows()[std::size_t(row)].column.name == column)
            return row;
    }
    return -1;
}

QString roleOf(const QString& column)
{
    return columns()->index(rowOf(column), TLoggerColumnModel::RoleColumn).data().toString();
}

QString nightCell(int row, int column)
{
    return nights()->index(row, column).data().toString();
}

QStringList previewColumn(int column)
{
    QStringList texts;
    for (int row = 0; row < nights()->rowCount(); ++row)
        texts << nightCell(row, column);
    return texts;
}

// The MNFs the reader itself gives for `channels`, as the preview shows them.
QStringList readMnfs(const QString& file, const std::vector<ChannelChoice>& channels)
{
    LoggerImportRequest request;
    request.sources.push_back(LoggerSource::file(file));
    request.channels = channels;
    QStringList texts;
    // Reads synchronously, without the window, and formats each MNF to two decimals as the preview
    // does. A night without an MNF gives an empty string.
    for (const NightResult& night : ReadLoggerNights(request).nights)
        texts << (night.mnf ? QString::number(*night.mnf, 'f', 2) : QString());
    return texts;
}

bool waitForPreview()
{
    return QTest::qWaitFor([] { return window()->PreviewCurrent(); }, 20000);
}

// A wide export of `days` days of 1-minute readings, without units when `units` is false;
// line `badLine`, if any, has a time that cannot be read.
QByteArray wideExport(int days, bool units = true, int badLine = 0)
{
    QByteArray text = units ? "Timestamp,Inlet (l/s),Pressure (m)\n" : "Timestamp,Inlet,Pressure\n";
    const QDateTime first(QDate(2024, 3, 1), QTime(0, 0));
    for (int minute = 0; minute < days * 24 * 60; ++minute) {
        const int line = minute + 2;
        const QString time = line == badLine
                                 ? QStringLiteral("2024-03-01 0x:00")
                                 : first.addSecs(minute * 60).toString("yyyy-MM-dd HH:mm");
        text += QStringLiteral("%1,%2,%3\n")
                    .arg(time)
                    .arg(5 + (minute % 1440) / 600.0 + (minute % 7) * 0.01, 0, 'f', 3)
                    .arg(40 + (minute % 13) * 0.1, 0, 'f', 2)
                    .toLatin1();
    }
    return text;
}

// The main grid's columns.
constexpr int ReferenceColumn = 0;
constexpr int DateColumn = 1;
constexpr int AznpColumn = 2;
constexpr int MnfColumn = 3;

} // namespace

class TestLoggerImport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString write(const QString& name, const QByteArray& content)
    {
        // Files written here live in m_dir for the whole run, and a name used twice overwrites the
        // earlier file.
        return writeTestFile(m_dir, name, content);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        KeepSettingsIn(m_dir);
    }

    void init() { QVERIFY(startWithImportWindow()); }
    void cleanup() { DestroyForms(); }

    void theModelsKeepTheirContracts()
    {
        // The testers stay alive through the read and the preview, so every signal the models send
        // while filling is checked against Qt's model rules.
        QAbstractItemModelTester columnTester(columns());
        QAbstractItemModelTester nightTester(nights());
        addFile(loggerFixture("wide.csv"));
        QVERIFY(waitForPreview());
    }

    void theRolesTheNamesSuggestAreOffered()
    {
        addFile(loggerFixture("wide.csv"));
        // The four columns appear before the preview does, so the roles are checked with QTRY
        // first and the nights only after the wait.
        QTRY_COMPARE(columns()->rowCount(), 4);
        QCOMPARE(roleOf("Inlet A"), QStringLiteral("inlet"));
        QCOMPARE(roleOf("Inlet B"), QStringLiteral("inlet"));
        QCOMPARE(roleOf("Outlet C"), QStringLiteral("outlet"));
        QCOMPARE(roleOf("Pressure"), QStringLiteral("pressure"));
        QCOMPARE(columns()->index(0, TLoggerColumnModel::FileUnitColumn).data().toString(),
                 QStringLiteral("l/s"));
        QVERIFY(waitForPreview());
        QCOMPARE(previewColumn(TLoggerNightModel::StatusColumn),
                 (QStringList{"ok", "ok", "excluded"}));
        // The third night is excluded because one inlet's completeness falls below the 0.9 limit.
        QCOMPARE(nightCell(2, TLoggerNightModel::ReasonColumn),
                 QStringLiteral("Inlet B: completeness 0.875 is below 0.9"));
        QVERIFY(button("ImportBtn")->isEnabled());
    }

    void thePreviewFollowsARoleChange()
    {
        const QString file = loggerFixture("wide.csv");
        addFile(file);
        QVERIFY(waitForPreview());
        const QStringList before = previewColumn(TLoggerNightModel::MnfColumn);

        // As the user picks it: the role cell's list, "not used".
        auto* table = window()->findChild<QTableView*>(QStringLiteral("ColumnTable"));
        const QModelIndex cell =
            columns()->index(rowOf("Outlet C"), TLoggerColumnModel::RoleColumn);
        table->setCurrentIndex(cell);
        table->edit(cell);
        auto* list = table->findChild<QComboBox*>();
        QVERIFY(list);
        list->setCurrentText(QStringLiteral("not used"));
        // setCurrentText does not emit activated, which Qt sends only on user interaction, so the
        // test emits it to commit the choice as a click would.
        emit list->activated(list->currentIndex());
        QCOMPARE(roleOf("Outlet C"), QStringLiteral("not used"));

        QVERIFY(waitForPreview());
        const QStringList after = previewColumn(TLoggerNightModel::MnfColumn);
        QVERIFY(after != before);
        // With Outlet C unused, the preview must equal what the reader gives for the remaining
        // three channels.
        QCOMPARE(after, readMnfs(file, {{"Inlet A", ChannelRole::Inlet, {}},
                                        {"Inlet B", ChannelRole::Inlet, {}},
                                        {"Pressure", ChannelRole::Pressure, {}}}));
    }

    void importAppendsTheOkNightsAsOneStepThatUndoTakesBack()
    {
        addFile(loggerFixture("wide.csv"));
        QVERIFY(waitForPreview());
        QCOMPARE(TheZone().RecordCount(), 1); // a new zone's blank record, which the import
                                              // takes the place of
        QTest::mouseClick(button("ImportBtn"), Qt::LeftButton);

        QCOMPARE(TheZone().RecordCount(), 2);
        QCOMPARE(grid()->model()->rowCount(), 2);
        for (int night = 0; night < 2; ++night) {
            const int row = night;
            QCOMPARE(cell(row, DateColumn), nightCell(night, TLoggerNightModel::DateColumn));
            QCOMPARE(cell(row, MnfColumn).trimmed(),
                     nightCell(night, TLoggerNightModel::MnfColumn));
            QCOMPARE(cell(row, AznpColumn).trimmed(),
                     nightCell(night, TLoggerNightModel::AznpColumn));
        }
        QCOMPARE(cell(0, ReferenceColumn), QStringLiteral("logger 01:45-02:30"));
        QVERIFY(!TheZone().ZoneSaved);
        // The import marks the zone unsaved, and undoing it restores both the saved flag and the
        // "ok" statuses, which re-enables Import.
        QCOMPARE(frmMain()->History()->undoText(), QStringLiteral("Import 2 nights"));
        QCOMPARE(window()->Message(),
                 QStringLiteral("2 records added to the zone; 1 night excluded, 0 nights already "
                                "in the zone."));
        QCOMPARE(previewColumn(TLoggerNightModel::StatusColumn),
                 (QStringList{"exists", "exists", "excluded"}));
        QVERIFY(!button("ImportBtn")->isEnabled());

        run("actUndo");
        QCOMPARE(TheZone().RecordCount(), 1);
        QVERIFY(TheZone().ZoneSaved);
        QCOMPARE(previewColumn(TLoggerNightModel::StatusColumn),
                 (QStringList{"ok", "ok", "excluded"}));
        QVERIFY(button("ImportBtn")->isEnabled());
    }

    void theSameFileImportedAgainAddsNothing()
    {
        const QString file = loggerFixture("wide.csv");
        addFile(file);
        QVERIFY(waitForPreview());
        QTest::mouseClick(button("ImportBtn"), Qt::LeftButton);
        QCOMPARE(TheZone().RecordCount(), 2);

        // The file is removed and added again, so the preview is built afresh and the nights are
        // found already in the zone.
        QTest::mouseClick(button("RemoveFileBtn"), Qt::LeftButton);
        QCOMPARE(window()->Files(), QStringList());
        addFile(file);
        QVERIFY(waitForPreview());
        QCOMPARE(previewColumn(TLoggerNightModel::StatusColumn),
                 (QStringList{"exists", "exists", "excluded"}));
        QVERIFY(!button("ImportBtn")->isEnabled());
        QTest::mouseClick(button("ImportBtn"), Qt::LeftButton);
        QCOMPARE(TheZone().RecordCount(), 2);
        // The click on the disabled button adds no step: the history still holds only the first
        // import.
        QCOMPARE(frmMain()->History()->count(), 1);
    }

    void nothingIsImportedUntilEveryUnitIsPicked()
    {
        addFile(write("no-units.csv", wideExport(2, false)));
        // Without units in the header, both columns read as "unknown", and no night is previewed
        // until both units are picked.
        QTRY_COMPARE(columns()->rowCount(), 2);
        QCOMPARE(columns()->index(0, TLoggerColumnModel::FileUnitColumn).data().toString(),
                 QStringLiteral("unknown"));
        QTRY_COMPARE(window()->Message(),
                     QStringLiteral("Pick the unit of column 'Inlet': no-units.csv gives none."));
        QVERIFY(!button("ImportBtn")->isEnabled());
        QCOMPARE(nights()->rowCount(), 0);

        QVERIFY(columns()->setData(columns()->index(rowOf("Inlet"), TLoggerColumnModel::UnitColumn),
                                   QStringLiteral("l/s")));
        QTRY_COMPARE(window()->Message(), QStringLiteral("Pick the unit of column 'Pressure': "
                                                         "no-units.csv gives none."));
        QVERIFY(!button("ImportBtn")->isEnabled());
        // setData refuses a flow unit for the pressure column and returns false, leaving the
        // message unchanged.
        QVERIFY(
            !columns()->setData(columns()->index(rowOf("Pressure"), TLoggerColumnModel::UnitColumn),
                                QStringLiteral("l/s"))); // not a pressure unit
        QVERIFY(
            columns()->setData(columns()->index(rowOf("Pressure"), TLoggerColumnModel::UnitColumn),
                               QStringLiteral("bar")));
        QVERIFY(waitForPreview());
        QCOMPARE(nights()->rowCount(), 2);
        QVERIFY(button("ImportBtn")->isEnabled());
    }

    void aBadFileShowsTheErrorBoxAndLeavesTheZoneAlone()
    {
        const QString file = write("bad-time.csv", wideExport(2, true, 700));
        addFile(file);
        QTRY_VERIFY(!Prompts::shownMessages().isEmpty());
        QCOMPARE(Prompts::shownMessages().size(), 1);
        // The error names the file in native separators and the failing line.
        QVERIFY2(Prompts::lastMessage().startsWith(QDir::toNativeSeparators(file) +
                                                   QStringLiteral(": line 700: ")),
                 qPrintable(Prompts::lastMessage()));
        QVERIFY(!window()->Busy());
        QCOMPARE(nights()->rowCount(), 0);
        QVERIFY(!button("ImportBtn")->isEnabled());
        QTest::mouseClick(button("ImportBtn"), Qt::LeftButton);
        QCOMPARE(TheZone().RecordCount(), 1);
        QVERIFY(TheZone().ZoneSaved);
    }

    // A role picked while a further file is being read is previewed even when that file fails.
    void aRoleChangedWhileAFileFailsIsStillPreviewed()
    {
        const QString file = loggerFixture("wide.csv");
        addFile(file);
        QVERIFY(waitForPreview());
        // A file that does not exist is added, and the role is changed while its read is under
        // way. The failure's single prompt must not drop the role change from the preview.
        addFile(m_dir.filePath(QStringLiteral("missing.csv")));
        QVERIFY(
            columns()->setData(columns()->index(rowOf("Outlet C"), TLoggerColumnModel::RoleColumn),
                               QStringLiteral("not used")));

        QTRY_COMPARE(Prompts::shownMessages().size(), 1);
        QVERIFY(waitForPreview());
        QCOMPARE(previewColumn(TLoggerNightModel::MnfColumn),
                 readMnfs(file, {{"Inlet A", ChannelRole::Inlet, {}},
                                 {"Inlet B", ChannelRole::Inlet, {}},
                                 {"Pressure", ChannelRole::Pressure, {}}}));
    }

    void theDateOrderDecidesHowTheFilesAreRead()
    {
        const QString file = loggerFixture("month-first.csv");
        // "Automatic" reads this file month first and gives three nights.
        addFile(file); // automatic: 02/29/2024 can only be month first
        QVERIFY(waitForPreview());
        QCOMPARE(previewColumn(TLoggerNightModel::StatusColumn),
                 (QStringList{"ok", "ok", "excluded"}));

        auto* dates = window()->findChild<QComboBox*>(QStringLiteral("DateOrderBox"));
        QCOMPARE(dates->currentText(), QStringLiteral("Automatic"));
        dates->setCurrentIndex(1); // day first: the file is read again, and fails
        QTRY_COMPARE(Prompts::shownMessages().size(), 1);
        QVERIFY(Prompts::lastMessage().contains(QStringLiteral("line 2")));
        QTRY_VERIFY(!window()->Busy());
        QCOMPARE(nights()->rowCount(), 0);
        QVERIFY(!button("ImportBtn")->isEnabled());

        dates->setCurrentIndex(2); // month first
        QVERIFY(waitForPreview());
        QCOMPARE(nights()->rowCount(), 3);
    }

    // Dates that read both ways alike go right after the zone's last dated record; without
    // one, the window says what to choose.
    void anAutomaticDateOrderFollowsTheZonesLastRecord()
    {
        // Twenty-four readings every 15 minutes on 03/04/2024, a date that reads either way, so
        // the first read fails with one prompt.
        QByteArray csv = "Timestamp,Inlet (l/s),Pressure (m)\n";
        for (int minute = 0; minute < 360; minute += 15)
            csv += QStringLiteral("03/04/2024 %1:%2,%3,40\n")
                       .arg(minute / 60, 2, 10, QLatin1Char('0'))
                       .arg(minute % 60, 2, 10, QLatin1Char('0'))
                       .arg(3 + minute % 2)
                       .toUtf8();
        const QString file = write("one-day.csv", csv);
        addFile(file);
        QTRY_COMPARE(Prompts::shownMessages().size(), 1);
        const QString expected = QDir::toNativeSeparators(file) +
                                 ": the dates can be read day first or month first: choose Day "
                                 "first or Month first under Options";
        QCOMPARE(window()->Message(), expected);
        QVERIFY(Prompts::lastMessage().startsWith(expected));

        // The blank record gets the date 2 March. Read month first, the file's 4 March follows it,
        // where day first would give 3 April, so the preview shows 04/03/2024.
        TheZone().Records.front()->MeasureDate = QStringLiteral("02/03/2024");
        QTest::mouseClick(button("ReadAgainBtn"), Qt::LeftButton);
        QVERIFY(waitForPreview());
        QCOMPARE(previewColumn(TLoggerNightModel::DateColumn), QStringList{"04/03/2024"});
    }

    // The loggers' time zone is chosen in the window, and remembered.
    void theTimeZoneIsChosenAndRemembered()
    {
        QByteArray csv = "Timestamp,Inlet (l/s),Pressure (m)\n";
        const QTimeZone london("Europe/London");
        // Worked example: the readings run every 15 minutes from 23:00 London time on 26 October
        // 2024, across the clock change of 27 October, so 01:00–01:59 is written twice. Readings
        // 10 to 13 are the low flow of 1: reading 10 is 01:30 at +01:00, and reading 13 is 01:15
        // at +00:00, which gives the window shown.
        const QDateTime first(QDate(2024, 10, 26), QTime(23, 0), london);
        for (int i = 0; i < 36; ++i)
            csv += first.addSecs(i * 900).toString("yyyy-MM-dd HH:mm").toUtf8() + "," +
                   (i >= 10 && i < 14 ? "1" : QByteArray::number(3 + i % 2)) + ",40\n";
        const QString file = write("local.csv", csv);
        addFile(file);
        // Without a time zone, the repeated hour cannot be ordered, so the read fails and the
        // prompt suggests picking one.
        QTRY_COMPARE(Prompts::shownMessages().size(), 1); // the repeated hour, without a zone
        QVERIFY2(Prompts::lastMessage().endsWith(
                     "choose its time zone under Options (for example Europe/London)"),
                 qPrintable(Prompts::lastMessage()));

        auto* zones = window()->findChild<QComboBox*>(QStringLiteral("TimeZoneBox"));
        QCOMPARE(zones->currentText(), QStringLiteral("None: times as written"));
        zones->setCurrentIndex(zones->findText(QStringLiteral("Europe/London")));
        QVERIFY(waitForPreview());
        QCOMPARE(previewColumn(TLoggerNightModel::WindowColumn),
                 QStringList{"01:30+01:00-01:15+00:00"});

        // After a restart the time zone box shows Europe/London again, so the choice outlives the
        // window.
        DestroyForms();
        QVERIFY(startMainWindow());
        run("actLoggerImport");
        zones = window()->findChild<QComboBox*>(QStringLiteral("TimeZoneBox"));
        QCOMPARE(zones->currentText(), QStringLiteral("Europe/London"));
    }

    // The unit to use is the file's, beside it, until another is picked to replace it.
    void theUnitToUseCanReplaceTheFilesUnit()
    {
        // One hour of readings at 2, the rest at 3 or 4, all in gpm, which is the file's unit.
        QByteArray csv = "Timestamp,Inlet (gpm),Pressure (m)\n";
        for (int minute = 0; minute < 360; minute += 15)
            csv += QStringLiteral("2024-03-01 %1:%2,%3,40\n")
                       .arg(minute / 60, 2, 10, QLatin1Char('0'))
                       .arg(minute % 60, 2, 10, QLatin1Char('0'))
                       .arg(minute >= 60 && minute < 120 ? 2 : 3 + minute % 2)
                       .toUtf8();
        addFile(write("gpm.csv", csv));
        QVERIFY(waitForPreview());
        const QModelIndex unit = columns()->index(rowOf("Inlet"), TLoggerColumnModel::UnitColumn);
        QCOMPARE(columns()->index(unit.row(), TLoggerColumnModel::FileUnitColumn).data().toString(),
                 QStringLiteral("gpm"));
        QCOMPARE(unit.data().toString(), QStringLiteral("gpm"));
        QVERIFY(unit.flags() & Qt::ItemIsEditable);
        QCOMPARE(previewColumn(TLoggerNightModel::MnfColumn), QStringList{"0.45"});

        QVERIFY(columns()->setData(unit, QStringLiteral("l/s")));
        QCOMPARE(unit.data().toString(), QStringLiteral("l/s"));
        QVERIFY(unit.data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(waitForPreview());
        // Taking the same readings as l/s raises the MNF; for example, 2 l/s × 3.6 = 7.2 m³/h. The
        // unit cell turns bold to show that it replaces the file's.
        QCOMPARE(previewColumn(TLoggerNightModel::MnfColumn), QStringList{"7.20"});
        QVERIFY2(window()->Message().contains(QStringLiteral("is in gpm by the file; l/s is used")),
                 qPrintable(window()->Message()));

        QVERIFY(columns()->setData(unit, QStringLiteral("gpm"))); // the file's again
        // Picking the file's own unit clears the replacement instead of storing gpm as a chosen
        // unit.
        QCOMPARE(columns()->Rows()[std::size_t(unit.row())].unit.has_value(), false);
        QVERIFY(waitForPreview());
        QCOMPARE(previewColumn(TLoggerNightModel::MnfColumn), QStringList{"0.45"});
    }

    void cancelEndsALongRead()
    {
        // 150 days of one-minute readings, long enough for Cancel to arrive while the read is
        // still running.
        const QString file = write("long.csv", wideExport(150));
        // Cancel is pressed as soon as the read reports its first progress.
        auto* progress = window()->findChild<QProgressBar*>(QStringLiteral("ReadProgress"));
        bool pressed = false;
        connect(progress, &QProgressBar::valueChanged, this, [&](int value) {
            // Clicks Cancel only once, and only while the window is busy, the progress lies
            // strictly between 0 and 100, and the column choices are already known.
            if (!pressed && value > 0 && value < 100 && window()->Busy() &&
                !columns()->Choices().empty()) {
                pressed = true;
                QTest::mouseClick(button("CancelBtn"), Qt::LeftButton);
            }
        });
        addFile(file);
        QTRY_VERIFY_WITH_TIMEOUT(pressed, 20000);
        QTRY_VERIFY(!window()->Busy());
        QVERIFY2(window()->Message().startsWith(QStringLiteral("Cancelled")),
                 qPrintable(window()->Message()));
        // A cancelled read shows no error prompt and leaves no nights, but Read again stays
        // enabled.
        QCOMPARE(Prompts::shownMessages(), QStringList());
        QCOMPARE(nights()->rowCount(), 0);
        QVERIFY(!button("ImportBtn")->isEnabled());
        QVERIFY(button("ReadAgainBtn")->isEnabled());
    }

    // Cancel pressed once the read has done its work, but before its result is shown, still
    // cancels: the window showed a read running.
    void aCancelAfterTheWorkIsDoneStillCancels()
    {
        TLoggerWorker worker;
        std::atomic<bool> worked = false;
        std::exception_ptr ended;
        bool heard = false;
        // The progress callback sets the atomic flag from the worker's side, and the main thread
        // spins until it is set before cancelling.
        worker.Start([&](const LoggerProgress&) { worked = true; },
                     [&](std::exception_ptr failure) {
                         heard = true;
                         ended = failure;
                     });
        while (!worked)
            QThread::msleep(1);
        worker.Cancel();
        // QTRY_VERIFY runs the event loop while it waits, so the completion callback can arrive.
        // The reported failure must be ImportCancelled even though the work had already been done.
        QTRY_VERIFY(heard);
        QVERIFY(ended);
        QVERIFY_THROWS_EXCEPTION(ImportCancelled, std::rethrow_exception(ended));
    }

    void thePickedRolesAreRememberedForTheSameColumns()
    {
        const QString file = loggerFixture("wide.csv");
        addFile(file);
        QVERIFY(waitForPreview());
        QVERIFY(
            columns()->setData(columns()->index(rowOf("Inlet B"), TLoggerColumnModel::RoleColumn),
                               QStringLiteral("not used")));
        QVERIFY(waitForPreview());
        QTest::mouseClick(button("ImportBtn"), Qt::LeftButton);

        // Closing and restarting the windows and reading the same file again brings back the role
        // picked for Inlet B, while Inlet A keeps its suggested role.
        DestroyForms();
        QVERIFY(startMainWindow());
        run("actLoggerImport");
        addFile(file);
        QVERIFY(waitForPreview());
        QCOMPARE(roleOf("Inlet B"), QStringLiteral("not used"));
        QCOMPARE(roleOf("Inlet A"), QStringLiteral("inlet"));
    }

    void tabGoesThroughTheControlsInReadingOrder()
    {
        addFile(loggerFixture("wide.csv"));
        QVERIFY(waitForPreview());
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        window()->findChild<QWidget*>(QStringLiteral("FileList"))->setFocus();
        QStringList visited;
        // Thirty presses are more than enough for the twenty controls. Repeats of the same name
        // are skipped because a time edit takes one Tab per section, and the list is cut off at
        // CloseBtn.
        for (int step = 0; step < 30; ++step) {
            const QString name = QApplication::focusWidget()->objectName();
            if (visited.isEmpty() || visited.constLast() != name) // a time box tabs by section
                visited << name;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        visited = visited.mid(0, visited.indexOf(QStringLiteral("CloseBtn")) + 1);
        QCOMPARE(
            visited,
            (QStringList{"FileList",       "AddFilesBtn",    "RemoveFileBtn",   "ColumnTable",
                         "NightFromEdit",  "NightToEdit",    "AverageEdit",     "AznpCheck",
                         "DateOrderBox",   "TimeZoneBox",    "MainsLengthEdit", "ConnectionsEdit",
                         "PropertiesEdit", "PopulationEdit", "ReplaceCheck",    "ShowBox",
                         "NightTable",     "ReadAgainBtn",   "ImportBtn",       "CloseBtn"}));
    }

    void everyAccessKeyOfTheWindowIsItsOwn()
    {
        QStringList keys;
        // Collects the access keys of labels that have buddies and of every button, then drops the
        // controls that have none.
        for (const QLabel* label : window()->findChildren<QLabel*>()) {
            if (label->buddy())
                keys << QKeySequence::mnemonic(label->text()).toString();
        }
        for (const QAbstractButton* control : window()->findChildren<QAbstractButton*>())
            keys << QKeySequence::mnemonic(control->text()).toString();
        keys.removeAll(QString());
        QCOMPARE(keys.size(), 23); // Kept imports... has its own
        // Every key must be distinct: the set keeps the same size as the list.
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
    }

    void f1OpensTheGuideAtTheWindowsPage()
    {
        QTest::keyClick(button("CloseBtn"), Qt::Key_F1);
        auto* guide = frmMain()->findChild<QWidget*>(QStringLiteral("frmHelp"));
        QVERIFY(guide);
        QVERIFY(guide->windowTitle().contains(QStringLiteral("Logger import")));
    }
};

KORVANE_GUI_TEST_MAIN(TestLoggerImport)
#include "tst_loggerimport.moc"

/*
 * Drives the logger import window. Files are added and inspected for their column layouts, their
 * channels are mapped to roles, the nights are read into a preview, and the chosen nights are
 * imported into the zone as one step through the zone history. The reading runs on m_worker.
 * Buttons, option changes and added files only set the flags m_filesToAdd, m_inspectAgain and
 * m_previewWanted and then call schedule, which queues one pump on the event loop. pump starts an
 * inspection before a preview and starts nothing while an inspection is running. The nights are
 * kept as read and are marked against the zone afresh each time they are shown, so a zone change
 * redraws the preview only when a night's status moves.
 */
#include "ui/fmLoggerImport.h"

#include "logger/uNightRecords.h"
#include "model/uZoneDocument.h"
#include "ui/fmDate.h"
#include "ui/fmHelp.h"
#include "ui/uGuard.h"
#include "ui/uImportBursts.h"
#include "ui/uImportKeeping.h"
#include "ui/uLoggerColumnModel.h"
#include "ui/uLoggerNightModel.h"
#include "ui/uLoggerWorker.h"
#include "ui/uPrompts.h"
#include "ui/uRecordSteps.h"
#include "ui/uZoneHistory.h"
#include "workbook/uImportedRecords.h"
#include "workbook/uZoneFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTimeZone>
#include <QTimer>

namespace {

const QString FileFilter = QStringLiteral("Logger data (*.csv *.txt *.dat *.sli);;All files (*)");
const QString HelpPage = QStringLiteral("logger.html#window");

// Which records an import made: a zone read from or saved to a workbook knows; elsewhere the
// reference says too.
std::vector<bool> importedRecords(const TZoneDocument& document)
{
    // Both conditions must hold: a workbook file name and a save count above zero; otherwise
    // ImportedRecords is told false.
    const bool workbook = ZoneFileKindForName(document.FileName()) == ZoneFileKind::Workbook &&
                          document.WorkbookSaveCount() > 0;
    return ImportedRecords(document.TheZone(), document.Workbook(), workbook);
}
// Settings key under which the last chosen time zone is remembered.
const QString TimeZoneKey = QStringLiteral("LoggerImport/TimeZone");

// The reader's messages name the batch tool's options; the window names its own choices.
QString windowWording(QString message)
{
    // Plain text replacements: a message without these exact phrases comes back unchanged.
    message.replace(QStringLiteral("give --time-zone (for example --time-zone Europe/London)"),
                    QStringLiteral("choose its time zone under Options (for example "
                                   "Europe/London)"));
    message.replace(QStringLiteral("give --day-first or --month-first"),
                    QStringLiteral("choose Day first or Month first under Options"));
    return message;
}

// Shows the failure as the window words it, then hands it on to the error box.
[[noreturn]] void rethrowWorded(const KorvaneError& error, QLabel* label)
{
    // The label shows the window's wording before the exception goes on.
    const QString worded = windowWording(error.message());
    label->setText(worded);
    // A changed wording is thrown as a new LoggerError; otherwise the exception being handled is
    // rethrown as it is, so this must be called inside a catch block.
    if (worded != error.message())
        throw LoggerError(worded);
    throw;
}

std::unique_ptr<QSettings> settings()
{
    // A new settings object on each call, always under the same fixed organisation and application
    // names.
    return std::make_unique<QSettings>(QStringLiteral("Korvane"), QStringLiteral("Korvane"));
}

QString nightsText(int count)
{
    return count == 1 ? QStringLiteral("1 night") : QStringLiteral("%1 nights").arg(count);
}

QString recordsText(int count)
{
    return count == 1 ? QStringLiteral("1 record") : QStringLiteral("%1 records").arg(count);
}

std::vector<LoggerFileLayout> inspect(const QStringList& files,
                                      std::optional<LoggerDateOrder> order,
                                      const LoggerProgress& progress)
{
    // Files are inspected in order, one layout each; a file that throws ends the loop, and no
    // layouts are returned.
    std::vector<LoggerFileLayout> layouts;
    for (const QString& file : files)
        layouts.push_back(InspectLoggerFile(LoggerSource::file(file), order, progress));
    return layouts;
}

} // namespace

TfrmLoggerImport::~TfrmLoggerImport() = default;

QStringList TfrmLoggerImport::Files() const
{
    QStringList files;
    for (const LoggerFileLayout& layout : m_layouts)
        files << layout.fileName;
    return files;
}

bool TfrmLoggerImport::Busy() const
{
    return m_worker->Busy();
}

bool TfrmLoggerImport::PreviewCurrent() const
{
    // The preview counts as current only when the last read succeeded and nothing is running,
    // wanted or waiting to be added; updateButtons enables Import only then.
    return m_state == PreviewState::Current && !Busy() && !m_previewWanted && !m_inspectAgain &&
           m_filesToAdd.isEmpty();
}

QString TfrmLoggerImport::Message() const
{
    return MessageLabel->text();
}

NightOptions TfrmLoggerImport::options() const
{
    NightOptions options;
    // Minutes since midnight from the time edit: 22:30 gives 1350.
    options.nightStart = NightFromEdit->time().msecsSinceStartOfDay() / 60000;
    options.nightEnd = NightToEdit->time().msecsSinceStartOfDay() / 60000;
    // A night that ends at midnight reads as 0, which becomes 1440 so that the end lies after the
    // start.
    if (options.nightEnd == 0)
        options.nightEnd = 24 * 60;
    options.averageMinutes = AverageEdit->value();
    // defaultAznp stays unset unless its box is checked.
    if (AznpCheck->isChecked())
        options.defaultAznp = AznpEdit->value();
    // Index 0 leaves the date order unset; 1 and 2 set day first or month first.
    if (DateOrderBox->currentIndex() == 1)
        options.dateOrder = LoggerDateOrder::DayFirst;
    else if (DateOrderBox->currentIndex() == 2)
        options.dateOrder = LoggerDateOrder::MonthFirst;
    // The None entry carries an empty byte array as its zone id.
    options.timeZone = TimeZoneBox->currentData().toByteArray();
    return options;
}

// No time zone, then every zone the system knows; the one chosen last time is chosen again.
void TfrmLoggerImport::fillTimeZones()
{
    TimeZoneBox->addItem(QStringLiteral("None: times as written"), QByteArray());
    QList<QByteArray> zones = QTimeZone::availableTimeZoneIds();
    std::sort(zones.begin(), zones.end());
    for (const QByteArray& zone : zones)
        TimeZoneBox->addItem(QString::fromUtf8(zone), zone);
    const QByteArray remembered = settings()->value(TimeZoneKey).toByteArray();
    // An id that is not in the list gives -1, which max turns into 0, the None entry.
    TimeZoneBox->setCurrentIndex(std::max(0, TimeZoneBox->findData(remembered)));
}

void TfrmLoggerImport::timeZoneChanged()
{
    // The choice is saved at once and the nights are read again under it.
    settings()->setValue(TimeZoneKey, TimeZoneBox->currentData().toByteArray());
    requestPreview();
}

void TfrmLoggerImport::AddFilesBtnClick()
{
    const QStringList picked =
        Prompts::openFileNames(this, QStringLiteral("Add logger files"), FileFilter, m_lastFolder);
    if (picked.isEmpty())
        return;
    // The next file dialog opens in the folder of the first file picked.
    m_lastFolder = QFileInfo(picked.constFirst()).absolutePath();
    const QStringList listed = Files();
    for (const QString& file : picked) {
        // Paths are compared as absolute paths; a file already listed or already waiting is not
        // added twice.
        const QString path = QFileInfo(file).absoluteFilePath();
        if (!listed.contains(path) && !m_filesToAdd.contains(path))
            m_filesToAdd << path;
    }
    schedule();
}

void TfrmLoggerImport::RemoveFileBtnClick()
{
    const int row = FileList->currentRow();
    // Nothing is removed while an inspection runs, because its result is merged into m_layouts
    // when it ends.
    if (row < 0 || row >= int(m_layouts.size()) || m_job == Job::Inspect)
        return;
    m_layouts.erase(m_layouts.begin() + row);
    // takeItem leaves the item unowned, so it is deleted here.
    delete FileList->takeItem(row);
    const auto remembered = settings();
    // The column model is reloaded from the remaining layouts and the remembered settings.
    m_columns->SetColumns(m_layouts, remembered.get());
}

void TfrmLoggerImport::ReadAgainBtnClick()
{
    requestPreview();
}

void TfrmLoggerImport::CancelBtnClick()
{
    // Pending requests are dropped before the worker is cancelled, so nothing new starts when the
    // cancelled job ends.
    m_filesToAdd.clear();
    m_inspectAgain = false;
    m_previewWanted = false;
    m_worker->Cancel();
}

void TfrmLoggerImport::CloseBtnClick()
{
    close();
}

void TfrmLoggerImport::EscapeStep()
{
    // Escape acts as a click on Close.
    CloseBtn->click();
}

void TfrmLoggerImport::requestPreview()
{
    // The flag is set first so that updateButtons already sees the preview as not current.
    m_previewWanted = true;
    updateButtons();
    schedule();
}

// Changes come in bursts (a mapping picks several roles at once): they are taken together,
// once control is back in the event loop.
void TfrmLoggerImport::schedule()
{
    // Only one pump is queued at a time; later calls before it runs are taken up by that same
    // pump.
    if (m_pumpScheduled)
        return;
    m_pumpScheduled = true;
    // A zero-delay single shot runs pump once control is back in the event loop, and not before.
    QTimer::singleShot(0, this, Guard(this, &TfrmLoggerImport::pump));
}

// Starts what is wanted: the files are inspected first, then the nights read. A preview still
// running is dropped for the newer one; an inspection is waited for.
void TfrmLoggerImport::pump()
{
    m_pumpScheduled = false;
    // A hidden window starts nothing; showEvent schedules again when the window is shown.
    if (!isVisible() || (Busy() && m_job == Job::Inspect))
        return;
    // Inspection comes first, because the preview reads with the layouts it produces.
    if (!m_filesToAdd.isEmpty() || m_inspectAgain)
        startInspection();
    else if (m_previewWanted)
        startPreview();
    updateButtons();
}

void TfrmLoggerImport::startInspection()
{
    QStringList files = m_filesToAdd;
    if (m_inspectAgain)
        files = Files() + m_filesToAdd;
    const bool again = m_inspectAgain;
    m_filesToAdd.clear();
    m_inspectAgain = false;
    m_job = Job::Inspect;
    showMessage(QStringLiteral("Reading the columns of %1...")
                    .arg(files.size() == 1 ? QFileInfo(files.constFirst()).fileName()
                                           : QStringLiteral("%1 files").arg(files.size())));
    // The layouts are shared between the task and the completion callback, so the result outlives
    // the task's lambda.
    auto layouts = std::make_shared<std::vector<LoggerFileLayout>>();
    // The date order is read here, on the window's thread, and copied into the task.
    const std::optional<LoggerDateOrder> order = options().dateOrder;
    m_worker->Start(
        [files, order, layouts](const LoggerProgress& progress) {
            *layouts = inspect(files, order, progress);
        },
        [this, layouts, again](std::exception_ptr failure) {
            // After a successful reinspection the old layouts are cleared, because the new result
            // covers them again.
            if (again && !failure)
                m_layouts.clear();
            Guarded([&] { inspectionDone(std::move(*layouts), again, failure); });
        });
}

void TfrmLoggerImport::inspectionDone(std::vector<LoggerFileLayout> layouts, bool again,
                                      std::exception_ptr failure)
{
    m_job = Job::None;
    if (failure) {
        if (again) {
            // The files are still known only as the old date order read them: the nights
            // wait for a successful reading in the new one.
            m_inspectAgain = true;
            m_state = PreviewState::None;
            m_readNights.clear();
            showNights();
        } else {
            // The files read before stay; a role or option changed meanwhile is previewed now.
            schedule();
        }
        updateButtons();
        // Rethrowing sorts the stored failure by type: a cancellation ends with a message, a
        // program error is worded and passed on, and any other exception leaves as it is.
        try {
            std::rethrow_exception(failure);
        } catch (const ImportCancelled&) {
            showMessage(QStringLiteral("Cancelled: no file was added."));
            return;
        } catch (const KorvaneError& error) {
            rethrowWorded(error, MessageLabel);
        }
    }
    for (LoggerFileLayout& layout : layouts)
        m_layouts.push_back(std::move(layout));
    // The list is rebuilt from all layouts, and the last one, the newest file, is selected.
    FileList->clear();
    for (const LoggerFileLayout& layout : m_layouts)
        FileList->addItem(QDir::toNativeSeparators(layout.fileName));
    FileList->setCurrentRow(FileList->count() - 1);
    const auto remembered = settings();
    m_columns->SetColumns(m_layouts, remembered.get());
}

void TfrmLoggerImport::startPreview()
{
    m_previewWanted = false;
    const QString missing = m_columns->MissingChoice();
    // While the column model reports a missing choice, nothing is read: a running preview is
    // dropped, the nights are cleared and the reason is shown.
    if (!missing.isEmpty()) {
        m_worker->Drop();
        m_state = PreviewState::None;
        m_readNights.clear();
        showNights();
        showMessage(missing);
        return;
    }
    LoggerImportRequest request;
    for (const LoggerFileLayout& layout : m_layouts)
        request.sources.push_back(LoggerSource::file(layout.fileName));
    request.channels = m_columns->Choices();
    request.options = options();
    request.lastRecordDate = LastRecordDate(m_history.Document().TheZone());
    m_job = Job::Preview;
    showMessage(QStringLiteral("Reading the nights..."));
    auto read = std::make_shared<LoggerImport>();
    // A workbook import result is gathered only when the zone keeps readings; it is kept for the
    // import.
    auto kept =
        ZoneKeepsReadings(m_history.Document()) ? std::make_shared<WorkbookImport>() : nullptr;
    m_worker->Start(
        [request, read, kept](const LoggerProgress& progress) {
            *read = ReadLoggerNightsKeeping(request, progress, kept.get());
        },
        [this, read, kept](std::exception_ptr failure) {
            // A failed or cancelled read keeps no import result.
            m_keptImport = failure ? nullptr : kept;
            Guarded([&] { previewDone(std::move(*read), failure); });
        });
}

void TfrmLoggerImport::previewDone(LoggerImport read, std::exception_ptr failure)
{
    m_job = Job::None;
    // The nights are moved in even on failure, then cleared below.
    m_readNights = std::move(read.nights);
    if (failure) {
        m_state = PreviewState::Failed;
        m_readNights.clear();
        showNights();
        updateButtons();
        // Requests made while this read ran are started now.
        schedule();
        try {
            std::rethrow_exception(failure);
        } catch (const ImportCancelled&) {
            // Cancelled replaces Failed, so the state tells the two apart.
            m_state = PreviewState::Cancelled;
            showMessage(QStringLiteral("Cancelled: no nights were read. Read again to see "
                                       "them."));
            return;
        } catch (const KorvaneError& error) {
            rethrowWorded(error, MessageLabel);
        }
    }
    m_state = PreviewState::Current;
    m_readWarnings = read.warnings;
    showNights();
    showPreviewMessage();
    updateButtons();
    schedule();
}

// What the preview asks of the engineer, or its warnings.
void TfrmLoggerImport::showPreviewMessage()
{
    const int all = m_nights->rowCount();
    // The all-present message needs at least one night; an empty preview asks for a check instead.
    QString text = all > 0 && m_nights->Count(NightStatus::Exists) == all
                       ? QStringLiteral("Every night is already in the zone.")
                       : QStringLiteral("Check the roles and the nights, then press Import.");
    // Read warnings replace either message.
    if (!m_readWarnings.isEmpty())
        text = QStringLiteral("Warning: ") + m_readWarnings.join(QStringLiteral("; "));
    showMessage(text);
}

std::vector<NightResult> TfrmLoggerImport::markedNights() const
{
    // The nights are copied and marked on each call, so the statuses follow the zone's current
    // records while m_readNights stays as read.
    std::vector<NightResult> nights = m_readNights;
    const std::vector<bool> imported = importedRecords(m_history.Document());
    MarkExistingNights(m_history.Document().TheZone(), nights, existingNights(), &imported);
    return nights;
}

// The nights as read, marked against the zone as it is now.
void TfrmLoggerImport::showNights()
{
    m_nights->SetNights(markedNights(), TDateFm::DateSeparator());
    showSummary();
    updateButtons();
}

void TfrmLoggerImport::showSummary()
{
    const int all = m_nights->rowCount();
    if (all == 0) {
        SummaryLabel->clear();
        return;
    }
    QString text = QStringLiteral("%1: %2 to import, %3 excluded, %4 already in the zone")
                       .arg(nightsText(all))
                       .arg(m_nights->Count(NightStatus::Ok))
                       .arg(m_nights->Count(NightStatus::Excluded))
                       .arg(m_nights->Count(NightStatus::Exists));
    // Replacements are named only when at least one night replaces a record.
    if (const int replacing = m_nights->Count(NightStatus::Replaced))
        text += QStringLiteral(", %1 to replace").arg(replacing);
    SummaryLabel->setText(text);
}

void TfrmLoggerImport::showMessage(const QString& text)
{
    MessageLabel->setText(text);
}

void TfrmLoggerImport::updateButtons()
{
    const bool busy = Busy();
    // Remove needs a selected row and no inspection running, the same rule RemoveFileBtnClick
    // checks.
    RemoveFileBtn->setEnabled(FileList->currentRow() >= 0 && m_job != Job::Inspect);
    ReadAgainBtn->setEnabled(!busy && !m_layouts.empty());
    CancelBtn->setEnabled(busy);
    ReadProgress->setEnabled(busy);
    // When idle, the bar shows full after a current preview and empty otherwise.
    if (!busy)
        ReadProgress->setValue(m_state == PreviewState::Current ? 100 : 0);
    // Import needs a current preview with at least one night to add or replace.
    ImportBtn->setEnabled(PreviewCurrent() && m_nights->Count(NightStatus::Ok) +
                                                      m_nights->Count(NightStatus::Replaced) >
                                                  0);
}

// One step: the new records appended, the replaced ones swapped in place, and a new zone's
// blank record taken out.
void TfrmLoggerImport::ImportBtnClick()
{
    // Does nothing unless the conditions that updateButtons applies to the Import button hold.
    if (!ImportBtn->isEnabled())
        return;
    TZoneDocument& document = m_history.Document();
    // The nights are marked again here, so the plan uses their statuses against the zone as it is
    // at this moment.
    const std::vector<NightResult> nights = markedNights();
    const std::vector<bool> imported = importedRecords(document);
    NightRecordPlan plan =
        PlanNightRecords(document.TheZone(), nights, TDateFm::DateSeparator(), facts(), &imported);
    // Index 0, the blank record, goes first in the removal list.
    if (blankRecordToReplace())
        plan.removed.insert(plan.removed.begin(), 0);
    const int added = int(plan.appended.size());
    const int replaced = int(plan.replacing.size());
    // The step's name counts the nights added and replaced: 3 new and 1 replaced give "Import 4
    // nights".
    DoImport(m_history, QStringLiteral("Import ") + nightsText(added + replaced), std::move(plan),
             m_keptImport);
    // The role mapping is saved only once the import has gone through.
    m_columns->SaveMapping(*settings());
    m_factsEdited = false;
    fillFacts();
    // The preview is marked again against the zone that now holds the imported nights.
    showNights();
    int excluded = 0;
    int existing = 0;
    std::vector<QDate> brought;
    // These counts come from the nights as they were marked before the import.
    for (const NightResult& night : nights) {
        excluded += night.status == NightStatus::Excluded ? 1 : 0;
        existing += night.status == NightStatus::Exists ? 1 : 0;
        if (night.status == NightStatus::Ok || night.status == NightStatus::Replaced)
            brought.push_back(night.date);
    }
    QString text = recordsText(added) + QStringLiteral(" added to the zone");
    if (replaced > 0)
        text += QStringLiteral(", %1 replaced").arg(replaced);
    text += QStringLiteral("; %1 excluded, %2 already in the zone.")
                .arg(nightsText(excluded), nightsText(existing));
    // Adds a note on bursts that began on the imported dates; an empty text adds nothing.
    const QString bursts = BurstsBeganText(document.TheZone(), brought, TDateFm::DateSeparator());
    if (!bursts.isEmpty())
        text += u' ' + bursts;
    showMessage(text);
}

// The preview keeps its place unless a night's status has changed.
void TfrmLoggerImport::ZoneChanged()
{
    if (!isVisible())
        return;
    fillFacts();
    // Only a current preview is compared; any other state has no nights shown to keep.
    if (m_state != PreviewState::Current)
        return;
    const std::vector<NightResult> nights = markedNights();
    const std::vector<NightResult>& shown = m_nights->Nights();
    // The four-iterator std::equal also returns false when the counts differ, so a changed number
    // of nights redraws as well.
    const bool same =
        std::equal(nights.begin(), nights.end(), shown.begin(), shown.end(),
                   [](const NightResult& a, const NightResult& b) { return a.status == b.status; });
    if (!same)
        showNights();
}

bool TfrmLoggerImport::event(QEvent* event)
{
    // F1 opens the guide at this window's page, before the program's F1 opens its contents.
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        // Accepting the override keeps F1 from being taken as a shortcut; the key press that
        // follows opens this window's page.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        ShowHelpPage(this, HelpPage);
        return true;
    }
    return TWindowBase::event(event);
}

void TfrmLoggerImport::showEvent(QShowEvent* event)
{
    TWindowBase::showEvent(event);
    // On showing, a current preview is marked again, and an older one is read again if files are
    // listed.
    fillFacts();
    if (m_state == PreviewState::Current)
        showNights();
    else if (!m_layouts.empty())
        requestPreview();
    // Anything requested while the window was hidden starts now.
    schedule();
}

// Nothing is read for a window nobody sees.
void TfrmLoggerImport::hideEvent(QHideEvent* event)
{
    TWindowBase::hideEvent(event);
    if (Busy())
        m_worker->Cancel();
}

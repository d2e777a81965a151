/*
 * Lets the user pick a past import whose readings the zone keeps, read those readings again with
 * new night options on a worker thread, preview the resulting nights, and apply them as one
 * undoable step. The constructor builds the widgets and calls fillImports, which fills the import
 * box and, through importChosen, loads that import's options and starts a preview. Any change to
 * the options calls startPreview, which hands a copy of the import to the worker; previewDone
 * stores the nights and showNights draws them. m_filling stops reactions while the code itself
 * sets the boxes, and m_current says whether the preview matches the choices, which decides
 * whether Read again is enabled. Zone changes are gathered into one deferred refresh.
 */
#include "ui/fmReadAgain.h"

#include "analysis/uMeasureDate.h"
#include "model/uValueText.h"
#include "model/uZoneDocument.h"
#include "ui/fmDate.h"
#include "ui/uGuard.h"
#include "ui/uLoggerWorker.h"
#include "ui/uReadAgainStep.h"
#include "ui/uZoneHistory.h"
#include "workbook/uImportReadAgain.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>

#include <map>

namespace {

// Singular only for exactly one; zero reads "0 nights".
QString nightsText(int count)
{
    return count == 1 ? QStringLiteral("1 night") : QStringLiteral("%1 nights").arg(count);
}

QString recordsText(int count)
{
    return count == 1 ? QStringLiteral("1 record") : QStringLiteral("%1 records").arg(count);
}

// "Import 2 of 14/03/2025: site7.csv, 365 records".
QString importTitle(const WorkbookImport& import)
{
    // Only the bare file names, without their folders, go into the title.
    QStringList files;
    for (const ImportedFile& file : import.files)
        files << QFileInfo(file.name).fileName();
    return QStringLiteral("Import %1 of %2: %3, %4")
        .arg(import.id)
        .arg(import.madeAt.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")),
             files.join(QStringLiteral(", ")), recordsText(int(import.records.size())));
}

// "Read with the night 00:00-06:00, averaging 60 min, times as written".
QString optionsText(const WorkbookImport& import)
{
    const NightOptions read = ImportNightOptions(import);
    // Minutes since midnight as zero-padded HH:mm. For example, 390 gives 06:30, and a night end
    // of 1440 would give 24:00.
    const auto clock = [](int minutes) {
        return QStringLiteral("%1:%2")
            .arg(minutes / 60, 2, 10, QLatin1Char('0'))
            .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    };
    return QStringLiteral("Last read with the night %1-%2, averaging %3 min, %4")
        .arg(clock(read.nightStart), clock(read.nightEnd))
        .arg(read.averageMinutes)
        .arg(read.timeZone.isEmpty()
                 ? QStringLiteral("times as written")
                 : QStringLiteral("time zone ") + QString::fromLatin1(read.timeZone));
}

// An empty cell when the night has no such figure, otherwise three decimals.
QString figure(const std::optional<double>& value)
{
    return value ? FixedText(3, *value) : QString();
}

QTimeEdit* timeEdit(QWidget* parent, const char* name, const QString& spokenName)
{
    auto* edit = new QTimeEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setAccessibleName(spokenName);
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    // Without keyboard tracking, timeChanged fires when the edit is finished rather than on each
    // typed digit, so one edit starts one preview instead of several.
    edit->setKeyboardTracking(false);
    return edit;
}

} // namespace

TfrmReadAgain::TfrmReadAgain(TZoneHistory& history, QWidget* parent)
    : QDialog(parent), m_history(history)
{
    setObjectName(QStringLiteral("frmReadAgain"));
    setWindowTitle(QStringLiteral("Read an Import Again"));
    // The window deletes itself when closed, and ShowReadAgain keeps no pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    // A child of the window, so it goes with the window. Its Progress signal drives ReadProgress.
    m_worker = new TLoggerWorker(this);

    ImportBox = new QComboBox(this);
    ImportBox->setObjectName(QStringLiteral("ImportBox"));
    ImportBox->setAccessibleName(QStringLiteral("Past import"));
    ImportLabel = new QLabel(this);
    ImportLabel->setObjectName(QStringLiteral("ImportLabel"));
    ImportLabel->setWordWrap(true);
    auto* pick = new QLabel(QStringLiteral("&Import"), this);
    pick->setBuddy(ImportBox);

    SummaryLabel = new QLabel(this);
    SummaryLabel->setObjectName(QStringLiteral("SummaryLabel"));
    // Five columns, matching the labels below and the five cells showNights writes per row.
    NightTable = new QTableWidget(0, 5, this);
    NightTable->setObjectName(QStringLiteral("NightTable"));
    NightTable->setAccessibleName(QStringLiteral("Nights read again"));
    NightTable->setHorizontalHeaderLabels(
        {QStringLiteral("Date"), QStringLiteral("MNF now (m³/hr)"), QStringLiteral("MNF (m³/hr)"),
         QStringLiteral("AZNP (m)"), QStringLiteral("Status")});
    NightTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    NightTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    NightTable->verticalHeader()->hide();
    NightTable->verticalHeader()->setDefaultSectionSize(NightTable->fontMetrics().height() + 6);
    NightTable->horizontalHeader()->setStretchLastSection(true);
    NightTable->setWordWrap(false);
    // Tab leaves the table for the next control; the arrows move within it.
    NightTable->setTabKeyNavigation(false);
    auto* nightsLabel = new QLabel(QStringLiteral("&Nights"), this);
    nightsLabel->setBuddy(NightTable);

    ReadProgress = new QProgressBar(this);
    ReadProgress->setObjectName(QStringLiteral("ReadProgress"));
    ReadProgress->setAccessibleName(QStringLiteral("Reading the kept readings"));
    CancelBtn = new QPushButton(QStringLiteral("Ca&ncel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    MessageLabel = new QLabel(this);
    MessageLabel->setObjectName(QStringLiteral("MessageLabel"));
    MessageLabel->setWordWrap(true);
    MessageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ApplyBtn = new QPushButton(QStringLiteral("&Read again"), this);
    ApplyBtn->setObjectName(QStringLiteral("ApplyBtn"));
    ApplyBtn->setToolTip(QStringLiteral("Put these nights in place of the records the import "
                                        "made, as one step that Undo takes back"));
    CloseBtn = new QPushButton(QStringLiteral("&Close"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));

    auto* top = new QHBoxLayout;
    top->addWidget(pick);
    top->addWidget(ImportBox, 1);
    auto* heading = new QHBoxLayout;
    heading->addWidget(nightsLabel);
    heading->addWidget(SummaryLabel, 1);
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(ReadProgress, 1);
    progressRow->addWidget(CancelBtn);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(MessageLabel, 1);
    buttons->addWidget(ApplyBtn);
    buttons->addWidget(CloseBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ImportLabel);
    layout->addWidget(buildOptions());
    layout->addLayout(heading);
    layout->addWidget(NightTable, 1);
    layout->addLayout(progressRow);
    layout->addLayout(buttons);
    resize(620, 560);

    connect(ImportBox, &QComboBox::currentIndexChanged, this, [this] { importChosen(); });
    // NightFromEdit, NightToEdit, AverageEdit and TimeZoneBox exist only once buildOptions has run
    // inside the layout code above, so these connections must stay after it.
    for (QTimeEdit* edit : {NightFromEdit, NightToEdit})
        connect(edit, &QTimeEdit::timeChanged, this, [this] { startPreview(); });
    connect(AverageEdit, &QSpinBox::valueChanged, this, [this] { startPreview(); });
    connect(TimeZoneBox, &QComboBox::currentIndexChanged, this, [this] { startPreview(); });
    connect(CancelBtn, &QPushButton::clicked, this, &TfrmReadAgain::CancelBtnClick);
    // ApplyBtnClick goes through Guard here, while CancelBtnClick and close are connected
    // directly.
    connect(ApplyBtn, &QPushButton::clicked, this, Guard(this, &TfrmReadAgain::ApplyBtnClick));
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::close);
    connect(m_worker, &TLoggerWorker::Progress, ReadProgress, &QProgressBar::setValue);
    // Any step on the zone, including Undo, reaches zoneChanged.
    connect(&m_history.Document(), &TZoneDocument::Changed, this, &TfrmReadAgain::zoneChanged);

    // On the first fill nothing is chosen yet, so fillImports selects the last import and calls
    // importChosen, which starts the first preview.
    fillImports();
}

TfrmReadAgain::~TfrmReadAgain() = default;

QWidget* TfrmReadAgain::buildOptions()
{
    auto* box = new QGroupBox(QStringLiteral("Options"), this);
    NightFromEdit = timeEdit(box, "NightFromEdit", QStringLiteral("Night from"));
    NightToEdit = timeEdit(box, "NightToEdit", QStringLiteral("Night to"));
    NightToEdit->setToolTip(QStringLiteral("00:00 is midnight at the end of the day"));
    AverageEdit = new QSpinBox(box);
    AverageEdit->setObjectName(QStringLiteral("AverageEdit"));
    AverageEdit->setAccessibleName(QStringLiteral("Averaging minutes"));
    // Averaging runs from 1 minute to a whole day, 1440 minutes.
    AverageEdit->setRange(1, 24 * 60);
    AverageEdit->setSuffix(QStringLiteral(" min"));
    AverageEdit->setKeyboardTracking(false);
    TimeZoneBox = new QComboBox(box);
    TimeZoneBox->setObjectName(QStringLiteral("TimeZoneBox"));
    TimeZoneBox->setAccessibleName(QStringLiteral("Time zone of the loggers' clocks"));
    TimeZoneBox->setMaxVisibleItems(20);
    // An empty QByteArray as data stands for no time zone. options() passes it on as an empty
    // timeZone, which optionsText shows as "times as written".
    TimeZoneBox->addItem(QStringLiteral("None: times as written"), QByteArray());
    QList<QByteArray> zones = QTimeZone::availableTimeZoneIds();
    std::sort(zones.begin(), zones.end());
    for (const QByteArray& zone : zones)
        TimeZoneBox->addItem(QString::fromUtf8(zone), zone);

    auto* night = new QHBoxLayout;
    night->addWidget(NightFromEdit);
    auto* to = new QLabel(QStringLiteral("&to"), box);
    to->setBuddy(NightToEdit);
    night->addWidget(to);
    night->addWidget(NightToEdit);
    night->addStretch();
    auto* form = new QFormLayout(box);
    form->addRow(QStringLiteral("Night &from"), night);
    form->addRow(QStringLiteral("A&veraging"), AverageEdit);
    form->addRow(QStringLiteral("Ti&me zone"), TimeZoneBox);
    // The labels of a form layout name their fields for the keyboard.
    for (QWidget* field : std::initializer_list<QWidget*>{AverageEdit, TimeZoneBox}) {
        if (auto* label = qobject_cast<QLabel*>(form->labelForField(field)))
            label->setBuddy(field);
    }
    // The night row's field is a layout, not a widget, so its label takes the first time edit as
    // its buddy.
    if (auto* label = qobject_cast<QLabel*>(form->labelForField(night)))
        label->setBuddy(NightFromEdit);
    return box;
}

// Every import of the zone whose readings it keeps, the chosen one kept where it still is.
void TfrmReadAgain::fillImports()
{
    // The chosen import's id is kept before clear() so the same import can be chosen again after
    // the refill.
    const QVariant chosen = ImportBox->currentData();
    // clear, addItem and setCurrentIndex all change the current index; m_filling makes
    // importChosen ignore those changes.
    m_filling = true;
    ImportBox->clear();
    for (const WorkbookImport& import : m_history.Document().Workbook().imports) {
        // Only imports whose readings are pending or kept in a file can be read again; the others
        // are left out of the box.
        if (import.readings.pending || !import.readings.file.isEmpty())
            ImportBox->addItem(importTitle(import), qlonglong(import.id));
    }
    const int at = chosen.isValid() ? ImportBox->findData(chosen) : -1;
    // The previous choice if it is still listed, otherwise the last entry. With an empty box this
    // is -1, which leaves nothing chosen.
    ImportBox->setCurrentIndex(at >= 0 ? at : ImportBox->count() - 1);
    m_filling = false;
    if (ImportBox->count() == 0) {
        ImportLabel->setText(QStringLiteral("The zone keeps the readings of no import. An import "
                                            "into a Korvane zone (.kvz) or a new zone keeps "
                                            "them."));
        // With no import left, any read in progress is dropped and the table and summary are
        // emptied.
        m_worker->Drop();
        m_current = false;
        m_nights.clear();
        showNights();
    } else if (at < 0) {
        importChosen();
    }
    updateButtons();
}

// The options show those the import was last read with.
void TfrmReadAgain::importChosen()
{
    if (m_filling)
        return;
    const WorkbookImport* import =
        m_history.Document().ImportWithId(ImportBox->currentData().toLongLong());
    if (!import) {
        updateButtons();
        return;
    }
    ImportLabel->setText(optionsText(*import));
    const NightOptions read = ImportNightOptions(*import);
    m_filling = true;
    // QTime wraps past midnight, so a stored night end of 1440 shows as 00:00, the end-of-day
    // midnight the tooltip describes.
    NightFromEdit->setTime(QTime(0, 0).addSecs(read.nightStart * 60));
    NightToEdit->setTime(QTime(0, 0).addSecs(read.nightEnd * 60));
    AverageEdit->setValue(read.averageMinutes);
    // An id not found in the list (-1) falls back to entry 0, "None".
    TimeZoneBox->setCurrentIndex(std::max(0, TimeZoneBox->findData(read.timeZone)));
    m_filling = false;
    startPreview();
}

NightOptions TfrmReadAgain::options() const
{
    // Starting from the import's own options keeps any setting this window has no field for.
    NightOptions options;
    if (const WorkbookImport* import =
            m_history.Document().ImportWithId(ImportBox->currentData().toLongLong()))
        options = ImportNightOptions(*import);
    options.nightStart = NightFromEdit->time().msecsSinceStartOfDay() / 60000;
    options.nightEnd = NightToEdit->time().msecsSinceStartOfDay() / 60000;
    // 00:00 as the end means the end of the day. For example, 22:00 to 00:00 gives 1320 to 1440. A
    // start of 00:00 stays 0.
    if (options.nightEnd == 0)
        options.nightEnd = 24 * 60;
    options.averageMinutes = AverageEdit->value();
    options.timeZone = TimeZoneBox->currentData().toByteArray();
    return options;
}

bool TfrmReadAgain::Busy() const
{
    return m_worker->Busy();
}

QString TfrmReadAgain::Message() const
{
    return MessageLabel->text();
}

void TfrmReadAgain::startPreview()
{
    if (m_filling)
        return;
    // Cleared first, so Read again stays disabled until the new read succeeds.
    m_current = false;
    const WorkbookImport* chosen =
        m_history.Document().ImportWithId(ImportBox->currentData().toLongLong());
    if (!chosen) {
        m_worker->Drop();
        updateButtons();
        return;
    }
    // The worker reads a copy: the zone may change while it runs.
    auto import = std::make_shared<const WorkbookImport>(*chosen);
    // Shared between the two callbacks: the worker writes the result into it, and the completion
    // callback moves it into previewDone.
    auto read = std::make_shared<LoggerImport>();
    const NightOptions chosenOptions = options();
    // Recorded when the read starts, so showNights and ApplyBtnClick refer to the import these
    // nights came from.
    m_importId = import->id;
    MessageLabel->setText(
        QStringLiteral("Reading the kept readings of import %1...").arg(import->id));
    ReadProgress->setValue(0);
    m_worker->Start(
        [import, read, chosenOptions](const LoggerProgress& progress) {
            *read = ReadImportAgain(*import, chosenOptions, progress);
        },
        [this, read](std::exception_ptr failure) {
            Guarded([&] { previewDone(std::move(*read), failure); });
        });
    updateButtons();
}

void TfrmReadAgain::previewDone(LoggerImport read, std::exception_ptr failure)
{
    // The worker is no longer busy, so Cancel turns off here even when the read failed.
    updateButtons();
    // On failure m_current stays false, as startPreview left it, and the table is emptied.
    if (failure) {
        m_nights.clear();
        showNights();
        try {
            std::rethrow_exception(failure);
        } catch (const ImportCancelled&) {
            MessageLabel->setText(QStringLiteral("Cancelled: the nights are not read."));
            return;
        } catch (const KorvaneError& error) {
            MessageLabel->setText(error.message());
            // The message is shown, then the error goes on to the caller. Exceptions of other
            // types pass through both catches unchanged.
            throw;
        }
    }
    m_nights = std::move(read.nights);
    m_current = true;
    // One warning per line; with no warnings this clears the "Reading..." message.
    MessageLabel->setText(read.warnings.join(u'\n'));
    showNights();
    // Called again because m_current has just become true, which can enable Read again.
    updateButtons();
}

// The nights as they would go in, against the zone as it stands, beside the MNF that the
// import's record of their date holds now.
void TfrmReadAgain::showNights()
{
    const TZoneDocument& document = m_history.Document();
    // The table and the plan both work on this copy, not on m_nights.
    std::vector<NightResult> nights = m_nights;
    // Julian day to the MNF text that the import's record of that date holds now, so each night
    // can be matched to its record by date.
    std::map<qint64, QString> was;
    int goingIn = 0;
    int replacing = 0;
    // The plan and the "was" column are worked out only for a current preview; otherwise the
    // counts stay 0 and the summary stays empty.
    if (const WorkbookImport* import = document.ImportWithId(m_importId); import && m_current) {
        for (const int position : import->records) {
            if (const ZoneRec* record = document.ZoneAt(position)) {
                // Records whose date does not parse are left out. If two records share a date,
                // emplace keeps the first.
                if (const auto date = ReadMeasureDate(record->MeasureDate))
                    was.emplace(date->toJulianDay(), FixedText(3, record->MeasuredMinNF));
            }
        }
        const ReadAgainPlan plan =
            PlanReadAgain(document.TheZone(), *import, nights, TDateFm::DateSeparator());
        goingIn = int(plan.records.size());
        replacing = int(plan.removed.size());
    }
    NightTable->setRowCount(int(nights.size()));
    for (int row = 0; row < int(nights.size()); ++row) {
        const NightResult& night = nights[std::size_t(row)];
        const auto held = was.find(night.date.toJulianDay());
        const QStringList cells{
            night.date.toString(QStringLiteral("dd/MM/yyyy")),
            held == was.end() ? QString() : held->second, figure(night.mnf), figure(night.aznp),
            night.status == NightStatus::Ok ? QStringLiteral("Ok") : night.reason};
        for (int column = 0; column < int(cells.size()); ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            // Columns 1 to 3 hold figures and are right-aligned; the date and status columns are
            // not.
            if (column > 0 && column < 4)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            NightTable->setItem(row, column, item);
        }
    }
    NightTable->resizeColumnsToContents();
    // For example, 30 nights that plan 28 records in place of 30 gives "30 nights read: 28 records
    // in place of 30 records".
    SummaryLabel->setText(m_current ? QStringLiteral("%1 read: %2 in place of %3")
                                          .arg(nightsText(int(nights.size())), recordsText(goingIn),
                                               recordsText(replacing))
                                    : QString());
}

void TfrmReadAgain::ApplyBtnClick()
{
    // The button can be clicked by code too, so a stale or busy preview is refused here as well.
    if (!ApplyBtn->isEnabled())
        return;
    TZoneDocument& document = m_history.Document();
    const WorkbookImport* import = document.ImportWithId(m_importId);
    if (!import)
        return;
    std::vector<NightResult> nights = m_nights;
    // The plan is made again against the zone as it stands now, rather than reusing the counts
    // from the preview.
    ReadAgainPlan plan =
        PlanReadAgain(document.TheZone(), *import, nights, TDateFm::DateSeparator());
    const int goingIn = int(plan.records.size());
    const int replaced = int(plan.removed.size());
    // Every option change starts a new preview and clears m_current, which disables this button,
    // so options() here matches the nights being applied.
    auto texts = ReadAgainOptionTexts(*import, options());
    m_history.Do(new ReadImportAgainStep(document, m_importId, std::move(plan), std::move(texts)));
    MessageLabel->setText(QStringLiteral("Import %1 read again: %2 in place of %3.")
                              .arg(m_importId)
                              .arg(recordsText(goingIn), recordsText(replaced)));
}

void TfrmReadAgain::CancelBtnClick()
{
    // Stops the read in progress; the outcome arrives through previewDone.
    m_worker->Cancel();
}

// Another step (an Undo, a Delete) may have changed the imports or their records.
void TfrmReadAgain::zoneChanged(const ZoneChange&)
{
    // A step changes the zone a few times over: the window follows once, after it.
    if (m_refreshScheduled)
        return;
    // The deferred refresh runs once the current step has finished all its changes.
    m_refreshScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshScheduled = false;
        // The message is kept across the refill, so the user still sees the last result after the
        // refresh.
        const QString message = MessageLabel->text();
        fillImports();
        if (const WorkbookImport* import =
                m_history.Document().ImportWithId(ImportBox->currentData().toLongLong()))
            ImportLabel->setText(optionsText(*import));
        // Redrawn only for a current preview, so the "was" column and the counts follow the
        // changed zone.
        if (m_current)
            showNights();
        MessageLabel->setText(message);
    });
}

void TfrmReadAgain::updateButtons()
{
    // Cancel works only while a read runs. Read again needs an idle worker, a current preview and
    // at least one import.
    const bool busy = m_worker->Busy();
    CancelBtn->setEnabled(busy);
    ApplyBtn->setEnabled(!busy && m_current && ImportBox->count() > 0);
    ImportBox->setEnabled(ImportBox->count() > 0);
}

void ShowReadAgain(TZoneHistory& history, QWidget* parent)
{
    // The window deletes itself on close; nothing here keeps a pointer to it.
    auto* window = new TfrmReadAgain(history, parent);
    window->setWindowModality(Qt::WindowModal);
    window->show();
    window->raise();
    window->activateWindow();
}

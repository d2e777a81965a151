#include "fmLoggerImport.h"

#include "fmDate.h"
#include "fmHelp.h"
#include "fmMain.h"
#include "logger/uNightRecords.h"
#include "model/uGlobals.h"
#include "uForms.h"
#include "uLoggerColumnModel.h"
#include "uLoggerNightModel.h"
#include "uLoggerWorker.h"
#include "uPrompts.h"
#include "uUndoCommands.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int ClientWidth = 1180;
constexpr int ClientHeight = 660;
const QString FileFilter = QStringLiteral("Logger data (*.csv *.txt *.dat);;All files (*)");
const QString HelpPage = QStringLiteral("logger.html#window");

std::unique_ptr<QSettings> settings()
{
    return std::make_unique<QSettings>(QStringLiteral("Korvane"), QStringLiteral("Korvane"));
}

QTableView* makeTable(QWidget* parent, const char* name, const QString& spokenName,
                      QAbstractItemModel* model)
{
    auto* table = new QTableView(parent);
    table->setObjectName(QLatin1String(name));
    table->setAccessibleName(spokenName);
    table->setModel(model);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setWordWrap(false);
    // Tab leaves the table for the next control; the arrows move within it.
    table->setTabKeyNavigation(false);
    return table;
}

QLabel* buddyLabel(const QString& caption, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    label->setBuddy(buddy);
    return label;
}

QString nightsText(int count)
{
    return count == 1 ? QStringLiteral("1 night") : QStringLiteral("%1 nights").arg(count);
}

QString recordsText(int count)
{
    return count == 1 ? QStringLiteral("1 record") : QStringLiteral("%1 records").arg(count);
}

std::vector<LoggerFileLayout> inspect(const QStringList& files, LoggerDateOrder order,
                                      const LoggerProgress& progress)
{
    std::vector<LoggerFileLayout> layouts;
    for (const QString& file : files)
        layouts.push_back(InspectLoggerFile(LoggerSource::file(file), order, progress));
    return layouts;
}

} // namespace

TfrmLoggerImport::TfrmLoggerImport(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmLoggerImport"));
    setWindowFlag(Qt::Window);
    setWindowTitle(QStringLiteral("Import Logger Data"));

    m_columns = new TLoggerColumnModel(this);
    m_nights = new TLoggerNightModel(this);
    m_worker = new TLoggerWorker(this);

    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(buildFilesPanel());
    ColumnTable =
        makeTable(left, "ColumnTable", QStringLiteral("Columns of the logger files"), m_columns);
    ColumnTable->setItemDelegate(new TLoggerChoiceDelegate(ColumnTable));
    ColumnTable->setSelectionBehavior(QAbstractItemView::SelectItems);
    ColumnTable->setSelectionMode(QAbstractItemView::SingleSelection);
    ColumnTable->setEditTriggers(
        QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
        QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // One click on a role or unit opens its list.
    connect(ColumnTable, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.flags() & Qt::ItemIsEditable)
            ColumnTable->edit(index);
    });
    ColumnTable->horizontalHeader()->setStretchLastSection(false);
    ColumnTable->horizontalHeader()->setSectionResizeMode(TLoggerColumnModel::ValuesColumn,
                                                          QHeaderView::Stretch);
    leftLayout->addWidget(buddyLabel(QStringLiteral("C&olumns"), ColumnTable, left));
    leftLayout->addWidget(ColumnTable, 1);
    leftLayout->addWidget(buildOptionsPanel());

    auto* splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(buildNightsPanel());
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({ClientWidth / 2, ClientWidth / 2});
    splitter->setChildrenCollapsible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addWidget(buildButtonPanel());
    setTabOrder();

    connect(m_columns, &TLoggerColumnModel::ChoicesChanged, this,
            &TfrmLoggerImport::requestPreview);
    connect(m_worker, &TLoggerWorker::Progress, ReadProgress, &QProgressBar::setValue);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, CloseBtn, &QPushButton::click);
    resize(ClientWidth, ClientHeight);
    showMessage(m_columns->MissingChoice());
    updateButtons();
}

TfrmLoggerImport::~TfrmLoggerImport() = default;

QWidget* TfrmLoggerImport::buildFilesPanel()
{
    auto* panel = new QWidget(this);
    FileList = new QListWidget(panel);
    FileList->setObjectName(QStringLiteral("FileList"));
    FileList->setAccessibleName(QStringLiteral("Logger files"));
    FileList->setMaximumHeight(FileList->fontMetrics().height() * 5);
    AddFilesBtn = new QPushButton(QStringLiteral("&Add files..."), panel);
    AddFilesBtn->setObjectName(QStringLiteral("AddFilesBtn"));
    RemoveFileBtn = new QPushButton(QStringLiteral("&Remove file"), panel);
    RemoveFileBtn->setObjectName(QStringLiteral("RemoveFileBtn"));
    connect(AddFilesBtn, &QPushButton::clicked, this, &TfrmLoggerImport::AddFilesBtnClick);
    connect(RemoveFileBtn, &QPushButton::clicked, this, &TfrmLoggerImport::RemoveFileBtnClick);
    connect(FileList, &QListWidget::currentRowChanged, this, &TfrmLoggerImport::updateButtons);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(AddFilesBtn);
    buttons->addWidget(RemoveFileBtn);
    buttons->addStretch();
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(buddyLabel(QStringLiteral("&Logger files"), FileList, panel), 0, 0);
    grid->addWidget(FileList, 1, 0);
    grid->addLayout(buttons, 1, 1);
    return panel;
}

QWidget* TfrmLoggerImport::buildOptionsPanel()
{
    auto* box = new QGroupBox(QStringLiteral("Options"), this);
    const auto timeEdit = [box](const char* name, const QString& spokenName, QTime time) {
        auto* edit = new QTimeEdit(time, box);
        edit->setObjectName(QLatin1String(name));
        edit->setAccessibleName(spokenName);
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
        edit->setKeyboardTracking(false);
        return edit;
    };
    const NightOptions defaults;
    NightFromEdit = timeEdit("NightFromEdit", QStringLiteral("Night from"),
                             QTime(0, 0).addSecs(defaults.nightStart * 60));
    NightToEdit = timeEdit("NightToEdit", QStringLiteral("Night to"),
                           QTime(0, 0).addSecs(defaults.nightEnd * 60));
    NightToEdit->setToolTip(QStringLiteral("00:00 is midnight at the end of the day"));
    AverageEdit = new QSpinBox(box);
    AverageEdit->setObjectName(QStringLiteral("AverageEdit"));
    AverageEdit->setAccessibleName(QStringLiteral("Averaging minutes"));
    AverageEdit->setRange(1, 24 * 60);
    AverageEdit->setValue(defaults.averageMinutes);
    AverageEdit->setSuffix(QStringLiteral(" min"));
    AverageEdit->setKeyboardTracking(false);
    AznpCheck = new QCheckBox(QStringLiteral("Default A&ZNP"), box);
    AznpCheck->setObjectName(QStringLiteral("AznpCheck"));
    AznpCheck->setToolTip(QStringLiteral("For nights without pressure readings at the minimum"));
    AznpEdit = new QDoubleSpinBox(box);
    AznpEdit->setObjectName(QStringLiteral("AznpEdit"));
    AznpEdit->setAccessibleName(QStringLiteral("Default AZNP in metres"));
    AznpEdit->setRange(0, 1000);
    AznpEdit->setDecimals(2);
    AznpEdit->setSuffix(QStringLiteral(" m"));
    AznpEdit->setKeyboardTracking(false);
    AznpEdit->setEnabled(false);
    DateOrderBox = new QComboBox(box);
    DateOrderBox->setObjectName(QStringLiteral("DateOrderBox"));
    DateOrderBox->setAccessibleName(QStringLiteral("Order of day and month in dates"));
    DateOrderBox->addItem(QStringLiteral("Day first (31/12/2024)"));
    DateOrderBox->addItem(QStringLiteral("Month first (12/31/2024)"));

    auto* grid = new QGridLayout(box);
    grid->addWidget(buddyLabel(QStringLiteral("Night &from"), NightFromEdit, box), 0, 0);
    grid->addWidget(NightFromEdit, 0, 1);
    grid->addWidget(buddyLabel(QStringLiteral("&to"), NightToEdit, box), 0, 2);
    grid->addWidget(NightToEdit, 0, 3);
    grid->addWidget(buddyLabel(QStringLiteral("A&veraging"), AverageEdit, box), 0, 4);
    grid->addWidget(AverageEdit, 0, 5);
    grid->addWidget(AznpCheck, 1, 0);
    grid->addWidget(AznpEdit, 1, 1);
    grid->addWidget(buddyLabel(QStringLiteral("&Dates"), DateOrderBox, box), 1, 2);
    grid->addWidget(DateOrderBox, 1, 3, 1, 3);
    grid->setColumnStretch(6, 1);

    const auto changed = [this] { requestPreview(); };
    connect(NightFromEdit, &QTimeEdit::timeChanged, this, changed);
    connect(NightToEdit, &QTimeEdit::timeChanged, this, changed);
    connect(AverageEdit, &QSpinBox::valueChanged, this, changed);
    connect(AznpEdit, &QDoubleSpinBox::valueChanged, this, changed);
    connect(AznpCheck, &QCheckBox::toggled, this, [this](bool on) {
        AznpEdit->setEnabled(on);
        requestPreview();
    });
    connect(DateOrderBox, &QComboBox::currentIndexChanged, this, [this] {
        m_inspectAgain = !m_layouts.empty();
        requestPreview();
    });
    return box;
}

QWidget* TfrmLoggerImport::buildNightsPanel()
{
    auto* panel = new QWidget(this);
    SummaryLabel = new QLabel(panel);
    SummaryLabel->setObjectName(QStringLiteral("SummaryLabel"));
    NightTable =
        makeTable(panel, "NightTable", QStringLiteral("Nights found in the files"), m_nights);
    NightTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    NightTable->setSelectionMode(QAbstractItemView::SingleSelection);
    NightTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ReadProgress = new QProgressBar(panel);
    ReadProgress->setObjectName(QStringLiteral("ReadProgress"));
    ReadProgress->setAccessibleName(QStringLiteral("Reading the files"));
    ReadProgress->setRange(0, 100);
    ReadAgainBtn = new QPushButton(QStringLiteral("Read a&gain"), panel);
    ReadAgainBtn->setObjectName(QStringLiteral("ReadAgainBtn"));
    ReadAgainBtn->setToolTip(QStringLiteral("Read the files again, as they are now on disk"));
    CancelBtn = new QPushButton(QStringLiteral("Canc&el"), panel);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(ReadAgainBtn, &QPushButton::clicked, this, &TfrmLoggerImport::ReadAgainBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TfrmLoggerImport::CancelBtnClick);

    auto* heading = new QHBoxLayout;
    heading->addWidget(buddyLabel(QStringLiteral("&Nights"), NightTable, panel));
    heading->addWidget(SummaryLabel, 1);
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(ReadProgress, 1);
    progressRow->addWidget(ReadAgainBtn);
    progressRow->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(heading);
    layout->addWidget(NightTable, 1);
    layout->addLayout(progressRow);
    return panel;
}

QWidget* TfrmLoggerImport::buildButtonPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    MessageLabel = new QLabel(panel);
    MessageLabel->setObjectName(QStringLiteral("MessageLabel"));
    MessageLabel->setWordWrap(true);
    MessageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ImportBtn = new QPushButton(QStringLiteral("&Import"), panel);
    ImportBtn->setObjectName(QStringLiteral("ImportBtn"));
    CloseBtn = new QPushButton(QStringLiteral("&Close"), panel);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    connect(ImportBtn, &QPushButton::clicked, this, &TfrmLoggerImport::ImportBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &TfrmLoggerImport::CloseBtnClick);

    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(MessageLabel, 1);
    row->addWidget(ImportBtn);
    row->addWidget(CloseBtn);
    return panel;
}

// In reading order: the files, their columns, the options, the nights, then the buttons.
void TfrmLoggerImport::setTabOrder()
{
    const QList<QWidget*> order{FileList,      AddFilesBtn,  RemoveFileBtn, ColumnTable,
                                NightFromEdit, NightToEdit,  AverageEdit,   AznpCheck,
                                AznpEdit,      DateOrderBox, NightTable,    ReadAgainBtn,
                                CancelBtn,     ImportBtn,    CloseBtn};
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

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
    options.nightStart = NightFromEdit->time().msecsSinceStartOfDay() / 60000;
    options.nightEnd = NightToEdit->time().msecsSinceStartOfDay() / 60000;
    if (options.nightEnd == 0)
        options.nightEnd = 24 * 60;
    options.averageMinutes = AverageEdit->value();
    if (AznpCheck->isChecked())
        options.defaultAznp = AznpEdit->value();
    options.dateOrder =
        DateOrderBox->currentIndex() == 1 ? LoggerDateOrder::MonthFirst : LoggerDateOrder::DayFirst;
    return options;
}

void TfrmLoggerImport::AddFilesBtnClick()
{
    const QStringList picked =
        Prompts::openFileNames(this, QStringLiteral("Add logger files"), FileFilter, m_lastFolder);
    if (picked.isEmpty())
        return;
    m_lastFolder = QFileInfo(picked.constFirst()).absolutePath();
    const QStringList listed = Files();
    for (const QString& file : picked) {
        const QString path = QFileInfo(file).absoluteFilePath();
        if (!listed.contains(path) && !m_filesToAdd.contains(path))
            m_filesToAdd << path;
    }
    schedule();
}

void TfrmLoggerImport::RemoveFileBtnClick()
{
    const int row = FileList->currentRow();
    if (row < 0 || row >= int(m_layouts.size()) || m_job == Job::Inspect)
        return;
    m_layouts.erase(m_layouts.begin() + row);
    delete FileList->takeItem(row);
    const auto remembered = settings();
    m_columns->SetColumns(m_layouts, remembered.get());
}

void TfrmLoggerImport::ReadAgainBtnClick()
{
    requestPreview();
}

void TfrmLoggerImport::CancelBtnClick()
{
    m_filesToAdd.clear();
    m_inspectAgain = false;
    m_previewWanted = false;
    m_worker->Cancel();
}

void TfrmLoggerImport::CloseBtnClick()
{
    close();
}

void TfrmLoggerImport::requestPreview()
{
    m_previewWanted = true;
    updateButtons();
    schedule();
}

// Changes come in bursts (a mapping picks several roles at once): they are taken together,
// once control is back in the event loop.
void TfrmLoggerImport::schedule()
{
    if (m_pumpScheduled)
        return;
    m_pumpScheduled = true;
    QTimer::singleShot(0, this, &TfrmLoggerImport::pump);
}

// Starts what is wanted: the files are inspected first, then the nights read. A preview still
// running is dropped for the newer one; an inspection is waited for.
void TfrmLoggerImport::pump()
{
    m_pumpScheduled = false;
    if (!isVisible() || (Busy() && m_job == Job::Inspect))
        return;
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
    auto layouts = std::make_shared<std::vector<LoggerFileLayout>>();
    const LoggerDateOrder order = options().dateOrder;
    m_worker->Start(
        [files, order, layouts](const LoggerProgress& progress) {
            *layouts = inspect(files, order, progress);
        },
        [this, layouts, again](std::exception_ptr failure) {
            if (again && !failure)
                m_layouts.clear();
            inspectionDone(std::move(*layouts), failure);
        });
}

void TfrmLoggerImport::inspectionDone(std::vector<LoggerFileLayout> layouts,
                                      std::exception_ptr failure)
{
    m_job = Job::None;
    if (failure) {
        updateButtons();
        try {
            std::rethrow_exception(failure);
        } catch (const ImportCancelled&) {
            showMessage(QStringLiteral("Cancelled: no file was added."));
            return;
        } catch (const KorvaneError& error) {
            showMessage(error.message());
            throw;
        }
    }
    for (LoggerFileLayout& layout : layouts)
        m_layouts.push_back(std::move(layout));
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
    m_job = Job::Preview;
    showMessage(QStringLiteral("Reading the nights..."));
    auto read = std::make_shared<LoggerImport>();
    m_worker->Start(
        [request, read](const LoggerProgress& progress) {
            *read = ReadLoggerNights(request, progress);
        },
        [this, read](std::exception_ptr failure) { previewDone(std::move(*read), failure); });
}

void TfrmLoggerImport::previewDone(LoggerImport read, std::exception_ptr failure)
{
    m_job = Job::None;
    m_readNights = std::move(read.nights);
    if (failure) {
        m_state = PreviewState::Failed;
        m_readNights.clear();
        showNights();
        updateButtons();
        schedule();
        try {
            std::rethrow_exception(failure);
        } catch (const ImportCancelled&) {
            m_state = PreviewState::Cancelled;
            showMessage(QStringLiteral("Cancelled: no nights were read. Read again to see "
                                       "them."));
            return;
        } catch (const KorvaneError& error) {
            showMessage(error.message());
            throw;
        }
    }
    m_state = PreviewState::Current;
    showNights();
    QString text = QStringLiteral("Check the roles and the nights, then press Import.");
    if (!read.warnings.isEmpty())
        text = QStringLiteral("Warning: ") + read.warnings.join(QStringLiteral("; "));
    showMessage(text);
    updateButtons();
    schedule();
}

// The nights as read, marked against the zone as it is now.
void TfrmLoggerImport::showNights()
{
    std::vector<NightResult> nights = m_readNights;
    MarkExistingNights(TheZone(), nights);
    m_nights->SetNights(std::move(nights), TDateFm::DateSeparator());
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
    SummaryLabel->setText(QStringLiteral("%1: %2 to import, %3 excluded, %4 already in the zone")
                              .arg(nightsText(all))
                              .arg(m_nights->Count(NightStatus::Ok))
                              .arg(m_nights->Count(NightStatus::Excluded))
                              .arg(m_nights->Count(NightStatus::Exists)));
}

void TfrmLoggerImport::showMessage(const QString& text)
{
    MessageLabel->setText(text);
}

void TfrmLoggerImport::updateButtons()
{
    const bool busy = Busy();
    RemoveFileBtn->setEnabled(FileList->currentRow() >= 0 && m_job != Job::Inspect);
    ReadAgainBtn->setEnabled(!busy && !m_layouts.empty());
    CancelBtn->setEnabled(busy);
    ReadProgress->setEnabled(busy);
    if (!busy)
        ReadProgress->setValue(m_state == PreviewState::Current ? 100 : 0);
    ImportBtn->setEnabled(PreviewCurrent() && m_nights->Count(NightStatus::Ok) > 0);
}

void TfrmLoggerImport::ImportBtnClick()
{
    if (!ImportBtn->isEnabled())
        return;
    std::vector<NightResult> nights = m_readNights;
    MarkExistingNights(TheZone(), nights);
    std::vector<std::unique_ptr<ZoneRec>> records =
        MakeNightRecords(TheZone(), nights, TDateFm::DateSeparator());
    const int added = int(records.size());
    DoZoneStep(
        new AppendRecordsStep(QStringLiteral("Import ") + nightsText(added), std::move(records)));
    if (frmMain)
        frmMain->RefreshView();
    m_columns->SaveMapping(*settings());
    showNights();
    int excluded = 0;
    int existing = 0;
    for (const NightResult& night : nights) {
        excluded += night.status == NightStatus::Excluded ? 1 : 0;
        existing += night.status == NightStatus::Exists ? 1 : 0;
    }
    showMessage(QStringLiteral("%1 added to the zone; %2 excluded, %3 already in the zone.")
                    .arg(recordsText(added), nightsText(excluded), nightsText(existing)));
}

// The preview keeps its place unless a night's status has changed.
void TfrmLoggerImport::ZoneRefreshed()
{
    if (!isVisible() || m_state != PreviewState::Current)
        return;
    std::vector<NightResult> nights = m_readNights;
    MarkExistingNights(TheZone(), nights);
    const std::vector<NightResult>& shown = m_nights->Nights();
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
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        ShowHelpPage(HelpPage);
        return true;
    }
    return QWidget::event(event);
}

void TfrmLoggerImport::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_centred) {
        CentreOnMainWindow(this);
        m_centred = true;
    }
    if (m_state == PreviewState::Current)
        showNights();
    else if (!m_layouts.empty())
        requestPreview();
    schedule();
}

// Nothing is read for a window nobody sees.
void TfrmLoggerImport::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (Busy())
        m_worker->Cancel();
}

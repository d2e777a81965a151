#pragma once

#include "logger/uLoggerImport.h"
#include "logger/uNightRecords.h"
#include "ui/uWindowBase.h"

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableView;
class QTimeEdit;
class TLoggerColumnModel;
class TLoggerNightFilter;
class TLoggerNightModel;
class TLoggerWorker;
class TZoneHistory;
struct WorkbookImport;
struct ZoneChange;

// Import logger data: the engineer adds the zone's logger exports, picks the role (and, where a
// file gives none or a wrong one, the unit) of their columns, the night options, the loggers'
// time zone (remembered) and the order of day and month, sees each night before it goes into
// the zone, and appends the nights that are ok as one step that Undo takes back.
// The files are read on a worker thread, with progress and Cancel; the preview follows every
// change of a role, unit or option.
class TfrmLoggerImport : public TWindowBase
{
    Q_OBJECT

public:
    explicit TfrmLoggerImport(TZoneHistory& history, QWidget* parent = nullptr);
    ~TfrmLoggerImport() override;

    void AddFilesBtnClick();
    void RemoveFileBtnClick();
    void ReadAgainBtnClick();
    void CancelBtnClick();
    void ImportBtnClick();
    void CloseBtnClick();
    // Marks again the nights whose dates the zone holds, after any change of the zone.
    void ZoneChanged();

    // What tests and the benchmark look at.
    TLoggerColumnModel* ColumnModel() const { return m_columns; }
    TLoggerNightModel* NightModel() const { return m_nights; }
    // The nights list as shown: sorted and filtered.
    TLoggerNightFilter* NightView() const { return m_nightView; }
    QStringList Files() const;
    // A read is running.
    bool Busy() const;
    // The preview shows the nights of the files as the choices stand.
    bool PreviewCurrent() const;
    QString Message() const;

protected:
    void EscapeStep() override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    enum class PreviewState { None, Current, Cancelled, Failed };
    enum class Job { None, Inspect, Preview };

    QWidget* buildFilesPanel();
    QWidget* buildOptionsPanel();
    QWidget* buildFactsPanel();
    QWidget* buildNightsPanel();
    QWidget* buildButtonPanel();
    void setTabOrder();

    NightOptions options() const;
    void fillTimeZones();
    void timeZoneChanged();
    void requestPreview();
    void schedule();
    void pump();
    void startInspection();
    void inspectionDone(std::vector<LoggerFileLayout> layouts, bool again,
                        std::exception_ptr failure);
    void startPreview();
    void previewDone(LoggerImport read, std::exception_ptr failure);
    void showNights();
    void showPreviewMessage();
    void fillFacts();
    NightRecordFacts facts() const;
    ExistingNights existingNights() const;
    bool blankRecordToReplace() const;
    // Nights as read, marked against the zone as it is now.
    std::vector<NightResult> markedNights() const;
    void showSummary();
    void showMessage(const QString& text);
    void updateButtons();

    QListWidget* FileList = nullptr;
    QPushButton* AddFilesBtn = nullptr;
    QPushButton* RemoveFileBtn = nullptr;
    QTableView* ColumnTable = nullptr;
    QTimeEdit* NightFromEdit = nullptr;
    QTimeEdit* NightToEdit = nullptr;
    QSpinBox* AverageEdit = nullptr;
    QCheckBox* AznpCheck = nullptr;
    QDoubleSpinBox* AznpEdit = nullptr;
    QComboBox* DateOrderBox = nullptr;
    QComboBox* TimeZoneBox = nullptr;
    QDoubleSpinBox* MainsLengthEdit = nullptr;
    QSpinBox* ConnectionsEdit = nullptr;
    QSpinBox* PropertiesEdit = nullptr;
    QSpinBox* PopulationEdit = nullptr;
    QCheckBox* ReplaceCheck = nullptr;
    QComboBox* ShowBox = nullptr;
    QLabel* SummaryLabel = nullptr;
    QTableView* NightTable = nullptr;
    QProgressBar* ReadProgress = nullptr;
    QPushButton* ReadAgainBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QLabel* MessageLabel = nullptr;
    QPushButton* ImportBtn = nullptr;
    QPushButton* CloseBtn = nullptr;

    TLoggerColumnModel* m_columns = nullptr;
    TLoggerNightModel* m_nights = nullptr;
    TLoggerNightFilter* m_nightView = nullptr;
    TLoggerWorker* m_worker = nullptr;

    std::vector<LoggerFileLayout> m_layouts; // of the files listed, in order
    QStringList m_filesToAdd;                // picked, not yet inspected
    bool m_inspectAgain = false;             // the date order has changed
    bool m_previewWanted = false;
    bool m_pumpScheduled = false;
    Job m_job = Job::None;
    PreviewState m_state = PreviewState::None;
    std::vector<NightResult> m_readNights; // as read, before the zone's dates are marked
    QStringList m_readWarnings;            // of the last preview
    bool m_factsEdited = false;            // typed since they were filled from the zone
    bool m_fillingFacts = false;
    std::shared_ptr<const WorkbookImport> m_keptImport; // of the nights read, for a workbook
    QString m_lastFolder;
    TZoneHistory& m_history;
};

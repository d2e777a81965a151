#pragma once

#include "logger/uLoggerImport.h"

#include <QDialog>

#include <exception>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimeEdit;
class TLoggerWorker;
class TZoneHistory;
struct WorkbookImport;
struct ZoneChange;

// Read a past import again: the engineer picks an import the zone keeps the readings of,
// changes its night window, averaging or time zone, sees its nights as they come out, and puts
// them in place of the records the import made, as one step that Undo takes back. The readings
// come from the zone (its workbook, or memory before the first Save), never from the logger
// files, which may be gone; they are read on a worker thread, with progress and Cancel.
class TfrmReadAgain : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmReadAgain(TZoneHistory& history, QWidget* parent = nullptr);
    ~TfrmReadAgain() override;

    void ApplyBtnClick();
    void CancelBtnClick();

    // What tests look at: the preview is of the import and options as they stand.
    bool PreviewCurrent() const { return m_current; }
    bool Busy() const;
    QString Message() const;

private:
    QWidget* buildOptions();
    void fillImports();
    void importChosen();
    NightOptions options() const;
    void startPreview();
    void previewDone(LoggerImport read, std::exception_ptr failure);
    void showNights();
    void zoneChanged(const ZoneChange& change);
    void updateButtons();

    QComboBox* ImportBox = nullptr;
    QLabel* ImportLabel = nullptr;
    QTimeEdit* NightFromEdit = nullptr;
    QTimeEdit* NightToEdit = nullptr;
    QSpinBox* AverageEdit = nullptr;
    QComboBox* TimeZoneBox = nullptr;
    QLabel* SummaryLabel = nullptr;
    QTableWidget* NightTable = nullptr;
    QProgressBar* ReadProgress = nullptr;
    QPushButton* CancelBtn = nullptr;
    QLabel* MessageLabel = nullptr;
    QPushButton* ApplyBtn = nullptr;
    QPushButton* CloseBtn = nullptr;

    TZoneHistory& m_history;
    TLoggerWorker* m_worker = nullptr;
    std::int64_t m_importId = 0;       // of the nights read
    std::vector<NightResult> m_nights; // as read, marked against the zone
    bool m_current = false;            // m_nights are of the choices as they stand
    bool m_filling = false;            // the boxes are being filled, not changed
    bool m_refreshScheduled = false;
};

// Opens the window over `parent` (window modal) for the zone of `history`.
void ShowReadAgain(TZoneHistory& history, QWidget* parent);

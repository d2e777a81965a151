#pragma once

#include "zonefile/uFileFingerprint.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QMenu;
class QLabel;
class QToolBar;
class TDateFm;
class TMainGrid;
class TMeteredEditorFm;
class TZoneDocument;
class TZoneHistory;
class TfrmAbout;
class TfrmBackgroundLosses;
class TfrmGraph;
class TfrmLoggerImport;
class TfrmNormalNightUse;
class TfrmReport;
class TfrmStats;
class TfrmLeakage;
class TfrmTrend;
class TfrmUnMeteredEditor;
class TfrmZoneConstants;
class TfrmZoneVariables;
struct ZoneChange;
enum class ZoneFileKind;

// The main window: the hub from which every command starts, with the measurement grid. It owns
// the zone document, the zone's undo stack and the program's other windows, which it creates
// once, hands what they need and shows; they hear of changes from the document.
class TfrmMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Sets the title and refills the grid, recomputing every record.
    void RefreshView();
    // Makes the record of the grid's current row CurrentZone. A zone without records has no
    // such record: the user is told so and the result is false.
    bool SelectCurrentZone();
    // Reads a zone data file in place of the zone, as the Open command does with the file
    // picked in its dialog; asks nothing. A failure shows the error box.
    void OpenZoneFile(const QString& fileName);

    TMainGrid* MainGrid() const { return m_grid; }
    TZoneDocument* Document() const { return m_document.get(); }
    // The zone's undo stack; its clean state is the zone as last read or written.
    TZoneHistory* History() const { return m_history; }

    // The program's windows, under their own names.
    TfrmAbout* frmAbout() const { return m_about; }
    TfrmZoneConstants* frmZoneConstants() const { return m_zoneConstants; }
    TDateFm* DateFm() const { return m_datePicker; }
    TfrmZoneVariables* frmZoneVariables() const { return m_zoneVariables; }
    TfrmBackgroundLosses* frmBackgroundLosses() const { return m_backgroundLosses; }
    TfrmNormalNightUse* frmNormalNightUse() const { return m_normalNightUse; }
    TMeteredEditorFm* MeteredEditorFm() const { return m_meteredEditor; }
    TfrmUnMeteredEditor* frmUnMeteredEditor() const { return m_unMeteredEditor; }
    TfrmGraph* frmGraph() const { return m_graph; }
    TfrmReport* frmReport() const { return m_report; }
    TfrmStats* frmStats() const { return m_stats; }
    TfrmTrend* frmTrend() const { return m_trend; }
    TfrmLeakage* frmLeakage() const { return m_leakage; }
    TfrmLoggerImport* frmLoggerImport() const { return m_loggerImport; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // fmMain.cpp: the window and its parts.
    QAction* AddAction(const char* name, const QString& caption, const QString& category,
                       const QString& hint = {});
    void CreateActions();
    void CreateMenu();
    void CreateToolBar();
    void AddToolButton(QToolBar* toolBar, QAction* action, const QString& caption);
    void CreateStatusBar();
    void CreateForms();
    void ShowTitle();

    // fmMainCommands.cpp: what the menu, the tool bar and the keys run.
    void actItemExecute(QAction* action);
    void NewCommand();
    void StartNewZone();
    void OpenCommand();
    bool SaveCommand();
    void UndoCommand();
    void RedoCommand();
    void ShowStepTexts();
    void NewLineCommand();
    void ReportsCommand();
    void ShowOnCurrentZone(QWidget* form);

    // fmMainPrompts.cpp: the questions the commands ask.
    bool SaveChangesFirst();
    QString PickSaveName();
    bool MayReplace(const QString& fileName);
    QString SaveFileOffer() const;
    ZoneFileKind SaveKindFor(const QString& fileName) const;
    ZoneFileKind OwnFileKind() const;

    // fmMainExport.cpp: File > Export and Edit > Copy.
    void CreateExportActions(QMenu* file, QMenu* edit);
    void ExportCommand();
    void SummaryCommand();

    // fmMainGrid.cpp: the measurement grid and what it shows.
    void CreateGrid();
    void ZoneChanged(const ZoneChange& change);
    void ShowZone();
    void ShowReplacedZone();
    void ShowUndoneStep();
    void KeepCurrentRowSelected();
    void MainGridMouseMove(int column);
    void MainGridRightClick(int row, int column);
    void MainGridDeleteKey();

    QAction* actNew = nullptr;
    QAction* actOpen = nullptr;
    QAction* actSave = nullptr;
    QAction* actExit = nullptr;
    QAction* actUndo = nullptr;
    QAction* actRedo = nullptr;
    QAction* actZoneConstants = nullptr;
    QAction* actZoneVariables = nullptr;
    QAction* actNormalNightUse = nullptr;
    QAction* actBackgroundLosses = nullptr;
    QAction* actNewLine = nullptr;
    QAction* actReports = nullptr;
    QAction* actGraphs = nullptr;
    QAction* actSensitivity = nullptr;
    QAction* actTrend = nullptr;
    QAction* actLeakage = nullptr;
    QAction* actLoggerImport = nullptr;
    QAction* actHelpContents = nullptr;
    QAction* actHelpAbout = nullptr;
    QAction* actExport = nullptr;
    QAction* actCopy = nullptr;
    QAction* actSummary = nullptr;

    std::unique_ptr<TZoneDocument> m_document;
    TZoneHistory* m_history = nullptr;
    TMainGrid* m_grid = nullptr;
    QLabel* m_statusPanel = nullptr;
    bool m_centred = false;
    // Undo and Redo select the row of the record their step touched.
    bool m_undoing = false;
    // The open dialog offers the name last picked in it.
    QString m_lastOpenName;
    // What the zone's file was when it was read or written here, to tell whether another
    // program has changed it since.
    FileFingerprint m_zoneFileRead;
    // Whether the zone's own file is a workbook; a workbook tells a change by its save counter.
    bool m_ownFileIsWorkbook = false;
    // The folder of the last file opened or saved.
    QString m_lastFolder;

    TfrmAbout* m_about = nullptr;
    TfrmZoneConstants* m_zoneConstants = nullptr;
    TDateFm* m_datePicker = nullptr;
    TfrmZoneVariables* m_zoneVariables = nullptr;
    TfrmBackgroundLosses* m_backgroundLosses = nullptr;
    TfrmNormalNightUse* m_normalNightUse = nullptr;
    TMeteredEditorFm* m_meteredEditor = nullptr;
    TfrmUnMeteredEditor* m_unMeteredEditor = nullptr;
    TfrmGraph* m_graph = nullptr;
    TfrmReport* m_report = nullptr;
    TfrmStats* m_stats = nullptr;
    TfrmTrend* m_trend = nullptr;
    TfrmLeakage* m_leakage = nullptr;
    TfrmLoggerImport* m_loggerImport = nullptr;
};

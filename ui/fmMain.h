#pragma once

#include "zonefile/uFileFingerprint.h"

#include <QMainWindow>

class QAction;
class QLabel;
class QToolBar;
class QUndoStack;
class TMainGrid;

// The main window: the hub from which every command starts, with the measurement grid.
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
    // picked in its dialog; asks nothing.
    void OpenZoneFile(const QString& fileName);

    TMainGrid* MainGrid() const { return m_grid; }
    // The zone's undo stack; its clean state is the zone as last read or written.
    QUndoStack* History() const { return m_history; }

signals:
    // The grid has been refilled with freshly computed results; `replaced` after New and Open.
    void ZoneRefreshed(bool replaced);

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QAction* AddAction(const char* name, const QString& caption, const QString& category,
                       const QString& hint = {});
    void CreateActions();
    void CreateMenu();
    void CreateToolBar();
    void AddToolButton(QToolBar* toolBar, QAction* action, const QString& caption);
    void CreateGrid();
    void CreateStatusBar();

    void actItemExecute(QAction* action);

    void NewCommand();
    void StartNewZone();
    void OpenCommand();
    bool SaveCommand();
    QString PickSaveName();
    bool MayReplace(const QString& fileName);
    QString SaveFileOffer() const;
    void UndoCommand();
    void RedoCommand();
    void ShowUndoneStep();
    void RefreshOpenWindows();
    void ShowStepTexts();
    void NewLineCommand();
    void ReportsCommand();
    void ShowOnCurrentZone(QWidget* form);
    bool SaveChangesFirst();
    void ShowReplacedZone();
    void ShowTitle();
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
    QAction* actLoggerImport = nullptr;
    QAction* actHelpContents = nullptr;
    QAction* actHelpAbout = nullptr;

    TMainGrid* m_grid = nullptr;
    QLabel* m_statusPanel = nullptr;
    QUndoStack* m_history = nullptr;
    bool m_centred = false;
    // The open dialog offers the name last picked in it.
    QString m_lastOpenName;
    // The file the zone was last read from or written to; empty for a new zone.
    QString m_zoneFile;
    // What that file was when it was read or written, to tell whether another program has
    // changed it since.
    FileFingerprint m_zoneFileRead;
    // The folder of the last file opened or saved.
    QString m_lastFolder;
};

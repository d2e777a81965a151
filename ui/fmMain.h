#pragma once

#include <QMainWindow>

class QAction;
class QLabel;
class QToolBar;
class TMainGrid;

// The main window: the hub from which every command starts, with the measurement grid.
class TfrmMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfrmMain(QWidget* parent = nullptr);

    // Sets the title and refills the grid, recomputing every record.
    void RefreshView();
    // Makes the record of the grid's current row CurrentZone. A zone without records has no
    // such record: the user is told so and the result is false.
    bool SelectCurrentZone();
    // Reads a zone data file in place of the zone, as the Open command does with the file
    // picked in its dialog; asks nothing.
    void OpenZoneFile(const QString& fileName);

    TMainGrid* MainGrid() const { return m_grid; }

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
    void OpenCommand();
    bool SaveCommand();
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
    QAction* actZoneConstants = nullptr;
    QAction* actZoneVariables = nullptr;
    QAction* actNormalNightUse = nullptr;
    QAction* actBackgroundLosses = nullptr;
    QAction* actNewLine = nullptr;
    QAction* actReports = nullptr;
    QAction* actGraphs = nullptr;
    QAction* actSensitivity = nullptr;
    QAction* actTrend = nullptr;
    QAction* actHelpContents = nullptr;
    QAction* actHelpAbout = nullptr;

    TMainGrid* m_grid = nullptr;
    QLabel* m_statusPanel = nullptr;
    bool m_centred = false;
    // Each file dialog offers the name last picked in it.
    QString m_lastOpenName;
    QString m_lastSaveName;
};

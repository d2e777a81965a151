#pragma once

class QWidget;

class TfrmMain;
class TfrmAbout;
class TfrmZoneConstants;
class TDateFm;
class TfrmZoneVariables;
class TfrmBackgroundLosses;
class TfrmNormalNightUse;
class TMeteredEditorFm;
class TfrmUnMeteredEditor;
class TfrmGraph;
class TfrmReport;
class TfrmStats;
class TfrmTrend;
class TfrmLoggerImport;

// The program's windows: each is created once at start-up and shown and hidden, never
// re-created. The main window is owned here; the others are its children.
extern TfrmMain* frmMain;
extern TfrmAbout* frmAbout;
extern TfrmZoneConstants* frmZoneConstants;
extern TDateFm* DateFm;
extern TfrmZoneVariables* frmZoneVariables;
extern TfrmBackgroundLosses* frmBackgroundLosses;
extern TfrmNormalNightUse* frmNormalNightUse;
extern TMeteredEditorFm* MeteredEditorFm;
extern TfrmUnMeteredEditor* frmUnMeteredEditor;
extern TfrmGraph* frmGraph;
extern TfrmReport* frmReport;
extern TfrmStats* frmStats;
extern TfrmTrend* frmTrend;
extern TfrmLoggerImport* frmLoggerImport;

// Creates the windows in start-up order; the main window first.
void CreateForms();
// Destroys them again (at the end of the process, and between tests).
void DestroyForms();

// Shows a window modeless, or brings it to the front when it is already open.
void ShowForm(QWidget* form);

// Centres a window over the main window it belongs to (for its first showing).
void CentreOnMainWindow(QWidget* form);

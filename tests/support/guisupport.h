#pragma once

// What the window tests and the window benchmarks share: a fresh main window for each test, the
// program's windows under their own names, and the zone to set up, written directly as a file
// would bring it.

#include "model/uZoneDocument.h"

#include <QString>

class QLineEdit;
class QTableWidget;
class QUndoCommand;
class QWidget;
class TDateFm;
class TMeteredEditorFm;
class TfrmAbout;
class TfrmBackgroundLosses;
class TfrmGraph;
class TfrmLoggerImport;
class TfrmMain;
class TfrmNormalNightUse;
class TfrmReport;
class TfrmStats;
class TfrmTrend;
class TfrmUnMeteredEditor;
class TfrmZoneConstants;
class TfrmZoneVariables;

// A new main window with its windows, in place of any from before (hidden, not yet shown).
void CreateForms();
// Destroys the main window and its windows again.
void DestroyForms();

TfrmMain* frmMain();
TfrmAbout* frmAbout();
TfrmZoneConstants* frmZoneConstants();
TDateFm* DateFm();
TfrmZoneVariables* frmZoneVariables();
TfrmBackgroundLosses* frmBackgroundLosses();
TfrmNormalNightUse* frmNormalNightUse();
TMeteredEditorFm* MeteredEditorFm();
TfrmUnMeteredEditor* frmUnMeteredEditor();
TfrmGraph* frmGraph();
TfrmReport* frmReport();
TfrmStats* frmStats();
TfrmTrend* frmTrend();
TfrmLoggerImport* frmLoggerImport();

// The main window's zone document.
TZoneDocument& Document();

// The test's door into the document: it writes the zone directly, as a file would bring it,
// and no window hears of it. Tests that set up a zone so then show it (RefreshView, or a window
// shown after), or announce it with AnnounceZone().
class TZoneSetup
{
public:
    static Zone& ZoneOf(TZoneDocument& document) { return document.m_zone; }
};

// The main window's zone, to set up.
Zone& TheZone();
// Tells every window that every record of the zone may have changed, as an edit would.
void AnnounceZone();

// The zone's model operations on the main window's zone, for setting it up. ResetZoneState
// empties the zone of a main window that exists; a new one starts with a new zone.
void ResetZoneState();
inline void NewZone()
{
    NewZone(TheZone());
}
inline ZonePointer FirstZone()
{
    return TheZone().FirstZone();
}
inline ZonePointer ZoneAt(int index)
{
    return ZoneAt(TheZone(), index);
}
inline int IndexOfZone(const ZoneRec* record)
{
    return IndexOfZone(TheZone(), record);
}
inline void AppendZoneRecord()
{
    AppendZoneRecord(TheZone());
}
inline void RemoveZoneRecord(int index)
{
    RemoveZoneRecord(TheZone(), index);
}
inline void ReleaseAllRecords()
{
    ReleaseAllRecords(TheZone());
}
inline void AppendUnMetered()
{
    AppendUnMetered(TheZone());
}
inline void AppendMetered()
{
    AppendMetered(TheZone());
}
// Another zone in place of the main window's, as Open brings it.
void ReplaceZone(Zone zone);
// Does `step` on the main window's undo stack.
void DoZoneStep(QUndoCommand* step);

// The normal night use dialog's list `name` ("UnmeteredGrid", "MeteredGrid"), and right clicks
// on its item `row` or on its heading.
QTableWidget* useGrid(const char* name);
void rightClickItem(const char* gridName, int row);
void rightClickHeading(const char* gridName);

// Waits until `window` is the active window. The dialogs are transient for the main window, so
// their platform windows all count as active together; the widget's own activation is what the
// dialogs react to.
bool waitActive(QWidget* window);

// The box `name` of `window`; the test ends when there is none.
QLineEdit* box(QWidget* window, const char* name);
// Types `text` into box `name` of `window` in place of what it held.
void type(QWidget* window, const char* name, const QString& text);
// Clicks the button `name` of `window`.
void click(QWidget* window, const char* name);

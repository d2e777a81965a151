/*
 * Holds the program's window pointers, creates every window with the main window as parent, and
 * installs a hide watcher on each of them. The main window lives in a function-local unique_ptr,
 * so DestroyForms can delete it, and Qt's parent ownership deletes the other windows with it. When
 * a window hides, the watcher brings the user back: hiding a use editor while the night use list
 * is visible returns to that list, and any other hide returns to the main window, which is
 * refreshed.
 */
#include "uForms.h"

#include "fmAbout.h"
#include "fmBackgroundLosses.h"
#include "fmDate.h"
#include "fmGraph.h"
#include "fmLoggerImport.h"
#include "fmMain.h"
#include "fmMeteredEditor.h"
#include "fmNormalNightUse.h"
#include "fmReport.h"
#include "fmStats.h"
#include "fmTrend.h"
#include "fmUnMeteredEditor.h"
#include "fmZoneConstants.h"
#include "fmZoneVariables.h"

#include <QEvent>
#include <memory>

TfrmMain* frmMain = nullptr;
TfrmAbout* frmAbout = nullptr;
TfrmZoneConstants* frmZoneConstants = nullptr;
TDateFm* DateFm = nullptr;
TfrmZoneVariables* frmZoneVariables = nullptr;
TfrmBackgroundLosses* frmBackgroundLosses = nullptr;
TfrmNormalNightUse* frmNormalNightUse = nullptr;
TMeteredEditorFm* MeteredEditorFm = nullptr;
TfrmUnMeteredEditor* frmUnMeteredEditor = nullptr;
TfrmGraph* frmGraph = nullptr;
TfrmReport* frmReport = nullptr;
TfrmStats* frmStats = nullptr;
TfrmTrend* frmTrend = nullptr;
TfrmLoggerImport* frmLoggerImport = nullptr;

namespace {

// The owning pointer is a function-local static; DestroyForms moves the window out of it to end
// its life.
std::unique_ptr<TfrmMain>& mainWindow()
{
    static std::unique_ptr<TfrmMain> window;
    return window;
}

bool isUseEditor(QObject* form)
{
    return form == frmUnMeteredEditor || form == MeteredEditorFm;
}

// Brings `target` to the front and refreshes it: when a window hides, the one the user returns
// to shows the changes at once, whether or not the window system activates it.
void returnTo(QWidget* target)
{
    target->raise();
    target->activateWindow();
    if (target == frmMain)
        frmMain->RefreshView();
    else if (target == frmNormalNightUse)
        frmNormalNightUse->FormActivate();
}

class HideWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only hides the program asks for count, not spontaneous ones from the window system, and
        // only while the main window is visible. DateFm's hide returns to no window.
        if (event->type() == QEvent::Hide && !event->spontaneous() && frmMain &&
            frmMain->isVisible() && watched != DateFm) {
            const bool backToUseList = isUseEditor(watched) && frmNormalNightUse->isVisible();
            returnTo(backToUseList ? static_cast<QWidget*>(frmNormalNightUse) : frmMain);
        }
        // The event is always passed on; the filter never consumes it.
        return QObject::eventFilter(watched, event);
    }
};

void watchHide(QWidget* form)
{
    // The watcher is parented to the form, so it is deleted with it.
    form->installEventFilter(new HideWatcher(form));
}

} // namespace

void CreateForms()
{
    // The main window must exist before the others, which are created as its children, and before
    // the connections that use it as the sender.
    mainWindow() = std::make_unique<TfrmMain>();
    frmMain = mainWindow().get();
    frmAbout = new TfrmAbout(frmMain);
    frmZoneConstants = new TfrmZoneConstants(frmMain);
    DateFm = new TDateFm(frmMain);
    frmZoneVariables = new TfrmZoneVariables(frmMain);
    frmBackgroundLosses = new TfrmBackgroundLosses(frmMain);
    frmNormalNightUse = new TfrmNormalNightUse(frmMain);
    MeteredEditorFm = new TMeteredEditorFm(frmMain);
    frmUnMeteredEditor = new TfrmUnMeteredEditor(frmMain);
    frmGraph = new TfrmGraph(frmMain);
    frmReport = new TfrmReport(frmMain);
    frmStats = new TfrmStats(frmMain);
    frmTrend = new TfrmTrend(frmMain);
    frmLoggerImport = new TfrmLoggerImport(frmMain);
    QObject::connect(frmMain, &TfrmMain::ZoneRefreshed, frmTrend, &TfrmTrend::ZoneRefreshed);
    QObject::connect(frmMain, &TfrmMain::ZoneRefreshed, frmLoggerImport,
                     &TfrmLoggerImport::ZoneRefreshed);
    watchHide(frmAbout);
    watchHide(frmZoneConstants);
    watchHide(DateFm);
    watchHide(frmZoneVariables);
    watchHide(frmBackgroundLosses);
    watchHide(frmNormalNightUse);
    watchHide(MeteredEditorFm);
    watchHide(frmUnMeteredEditor);
    watchHide(frmGraph);
    watchHide(frmReport);
    watchHide(frmStats);
    watchHide(frmTrend);
    watchHide(frmLoggerImport);
}

void DestroyForms()
{
    // Every pointer is nulled before the window is destroyed, so a hide event during destruction
    // finds frmMain null and the watcher does nothing.
    auto window = std::move(mainWindow());
    frmMain = nullptr;
    frmAbout = nullptr;
    frmZoneConstants = nullptr;
    DateFm = nullptr;
    frmZoneVariables = nullptr;
    frmBackgroundLosses = nullptr;
    frmNormalNightUse = nullptr;
    MeteredEditorFm = nullptr;
    frmUnMeteredEditor = nullptr;
    frmGraph = nullptr;
    frmReport = nullptr;
    frmStats = nullptr;
    frmTrend = nullptr;
    frmLoggerImport = nullptr;
    window.reset();
}

void ShowForm(QWidget* form)
{
    form->show();
    form->raise();
    form->activateWindow();
}

void CentreOnMainWindow(QWidget* form)
{
    // The form's own centre is placed on the owner window's centre: a 200×100 form, whose rect
    // centre is (99,49), over a window centred at (600,400) moves to (501,351). A form without a
    // parent stays where it is.
    if (const QWidget* owner = form->parentWidget())
        form->move(owner->window()->geometry().center() - form->rect().center());
}

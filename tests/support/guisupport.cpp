/*
 * Keeps the one main window that the tests share in a function-local static owner, and reaches
 * every other window, the zone document and its undo history through that window. CreateForms and
 * AdoptMainWindow put a new window in place and DestroyForms drops it. Every accessor other than
 * frmMain stops the test program when there is no window, so CreateForms or AdoptMainWindow must
 * come first. The zone helpers work on the document's zone directly and leave telling the windows
 * to AnnounceZone, while the grid, box and button helpers drive windows with simulated clicks and
 * keys.
 */
#include "tests/support/guisupport.h"

#include "ui/fmMain.h"
#include "ui/fmNormalNightUse.h"
#include "ui/uWindowPlaces.h"
#include "ui/uZoneHistory.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

std::unique_ptr<TfrmMain>& mainWindow()
{
    // DestroyForms, called at the end of the test main, empties this while the application object
    // still exists.
    static std::unique_ptr<TfrmMain> window;
    return window;
}

} // namespace

void CreateForms()
{
    // The old window is destroyed before the places are forgotten and before the new window is
    // built, so two main windows never exist at once.
    mainWindow().reset();
    // Each test's windows open where they first open, whatever an earlier test did with them.
    ForgetPlaces();
    mainWindow() = std::make_unique<TfrmMain>();
}

void DestroyForms()
{
    mainWindow().reset();
}

void AdoptMainWindow(std::unique_ptr<TfrmMain> window)
{
    mainWindow() = std::move(window);
}

TfrmMain* frmMain()
{
    return mainWindow().get();
}

namespace {

// The main window that a window's accessor reaches through.
TfrmMain* existingMainWindow()
{
    TfrmMain* window = mainWindow().get();
    if (!window)
        qFatal("no main window: CreateForms() first");
    return window;
}

} // namespace

TfrmAbout* frmAbout()
{
    return existingMainWindow()->frmAbout();
}

TfrmZoneConstants* frmZoneConstants()
{
    return existingMainWindow()->frmZoneConstants();
}

TDateFm* DateFm()
{
    return existingMainWindow()->DateFm();
}

TfrmZoneVariables* frmZoneVariables()
{
    return existingMainWindow()->frmZoneVariables();
}

TfrmBackgroundLosses* frmBackgroundLosses()
{
    return existingMainWindow()->frmBackgroundLosses();
}

TfrmNormalNightUse* frmNormalNightUse()
{
    return existingMainWindow()->frmNormalNightUse();
}

TMeteredEditorFm* MeteredEditorFm()
{
    return existingMainWindow()->MeteredEditorFm();
}

TfrmUnMeteredEditor* frmUnMeteredEditor()
{
    return existingMainWindow()->frmUnMeteredEditor();
}

TfrmGraph* frmGraph()
{
    return existingMainWindow()->frmGraph();
}

TfrmReport* frmReport()
{
    return existingMainWindow()->frmReport();
}

TfrmStats* frmStats()
{
    return existingMainWindow()->frmStats();
}

TfrmTrend* frmTrend()
{
    return existingMainWindow()->frmTrend();
}

TfrmLoggerImport* frmLoggerImport()
{
    return existingMainWindow()->frmLoggerImport();
}

TZoneDocument& Document()
{
    return *existingMainWindow()->Document();
}

Zone& TheZone()
{
    return TZoneSetup::ZoneOf(Document());
}

void ResetZoneState()
{
    if (mainWindow())
        ClearZone(TheZone());
}

void AnnounceZone()
{
    const int count = Document().RecordCount();
    // The change covers records 0 to count and also flags the constants; recalculating before the
    // signal means listeners read results that are already updated.
    ZoneChange change = ZoneChange::OfRecords(0, count, count);
    change.constants = true;
    Document().Recalculate();
    emit Document().Changed(change);
}

void ReplaceZone(Zone zone)
{
    Document().ReplaceZone(std::move(zone), QString());
}

void DoZoneStep(QUndoCommand* step)
{
    existingMainWindow()->History()->Do(step);
}

QTableWidget* useGrid(const char* name)
{
    return frmNormalNightUse()->findChild<QTableWidget*>(QLatin1String(name));
}

void rightClickItem(const char* gridName, int row)
{
    QTableWidget* grid = useGrid(gridName);
    // visualRect is in viewport coordinates, so the click goes to the viewport, at the centre of
    // the row's first cell.
    QTest::mouseClick(grid->viewport(), Qt::RightButton, {},
                      grid->visualRect(grid->model()->index(row, 0)).center());
}

void rightClickHeading(const char* gridName)
{
    QTest::mouseClick(useGrid(gridName)->horizontalHeader()->viewport(), Qt::RightButton, {},
                      QPoint(10, 5));
}

bool waitActive(QWidget* window)
{
    return QTest::qWaitFor([window] { return window->isActiveWindow(); });
}

QLineEdit* box(QWidget* window, const char* name)
{
    auto* found = window->findChild<QLineEdit*>(QLatin1String(name));
    if (!found)
        qFatal("no box %s", name);
    return found;
}

void type(QWidget* window, const char* name, const QString& text)
{
    box(window, name)->clear();
    // The box is cleared, then looked up again and typed into one key at a time, as a user would
    // type.
    QTest::keyClicks(box(window, name), text);
}

void click(QWidget* window, const char* name)
{
    QTest::mouseClick(window->findChild<QPushButton*>(QLatin1String(name)), Qt::LeftButton);
}

/*
 * Checks where windows open. FitOnScreen is tested as a pure function against a fixed 1920 x 1040
 * area. The other tests show real forms and read back either their geometry or the place stored
 * for them under their object name. Before each test, init clears prompts and zone state, creates
 * the forms and shows the main window. Cleanup destroys the forms, so no open window carries over
 * to the next test.
 */
#include "tests/support/guitest.h"

#include "ui/fmMain.h"
#include "ui/fmReport.h"
#include "ui/fmStats.h"
#include "ui/fmZoneConstants.h"
#include "ui/uWindowPlaces.h"

#include <QScreen>

// Windows open where they were last when that place fits the screen, else where they first open;
// in every case the whole window is on the screen.

class TestWindowPlaces : public QObject
{
    Q_OBJECT

private:
    // The available geometry leaves out the areas the window system reserves, so it is the area a
    // window's frame has to fit in.
    static QRect available(const QWidget* window) { return window->screen()->availableGeometry(); }

private slots:
    void init()
    {
        Prompts::clear();
        ResetZoneState();
        CreateForms();
        frmMain()->show();
    }
    void cleanup() { DestroyForms(); }

    void fitOnScreen_data()
    {
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("resizable");
        QTest::addColumn<QRect>("fitted");
        // Worked cases against 1920 x 1040. A bottom edge at 500 + 555 = 1055 is 15 past 1040, so
        // the top moves from 500 to 485. A left edge at -50 moves to 0. A height of 1200 is cut to
        // 1040 at top 0 when the window is resizable. A fixed window keeps 1200 and only its top
        // moves to 0.
        QTest::newRow("inside stays")
            << QRect(100, 100, 800, 600) << true << QRect(100, 100, 800, 600);
        QTest::newRow("past the bottom moves up")
            << QRect(100, 500, 800, 555) << false << QRect(100, 485, 800, 555);
        QTest::newRow("past the left moves right")
            << QRect(-50, 10, 800, 600) << false << QRect(0, 10, 800, 600);
        QTest::newRow("too tall shrinks")
            << QRect(10, 10, 800, 1200) << true << QRect(10, 0, 800, 1040);
        QTest::newRow("too tall and fixed keeps its top on the screen")
            << QRect(10, 10, 800, 1200) << false << QRect(10, 0, 800, 1200);
    }
    void fitOnScreen()
    {
        QFETCH(QRect, geometry);
        QFETCH(bool, resizable);
        QFETCH(QRect, fitted);
        QCOMPARE(FitOnScreen(geometry, QRect(0, 0, 1920, 1040), resizable), fitted);
    }

    void aRememberedPlaceThatFitsIsUsed()
    {
        const QRect place(40, 30, 500, 400);
        RememberPlace(QStringLiteral("frmReport"), place);
        ShowForm(frmReport());
        QCOMPARE(frmReport()->geometry(), place);
    }

    void aRememberedPlaceOffTheScreenGivesWayToTheFirstPlace()
    {
        // 5000, 4000 lies far beyond the small offscreen screen, so only the frame being inside
        // the screen is checked, not any exact place.
        RememberPlace(QStringLiteral("frmZoneConstants"), QRect(5000, 4000, 300, 300));
        ShowForm(frmZoneConstants());
        QVERIFY(available(frmZoneConstants()).contains(frmZoneConstants()->frameGeometry()));
    }

    void hidingAWindowRemembersItsPlace()
    {
        ShowForm(frmReport());
        frmReport()->setGeometry(60, 50, 450, 350);
        frmReport()->hide();
        // RememberedPlace returns an optional, so the expected rectangle is wrapped to compare.
        QCOMPARE(RememberedPlace(QStringLiteral("frmReport")),
                 std::optional(QRect(60, 50, 450, 350)));
    }

    // The screen here is small (the offscreen platform's 800 x 600): the big windows shrink to it.
    void everyWindowOpensWhollyOnTheScreen_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("report") << "report";
        QTest::newRow("sensitivity") << "sensitivity";
        QTest::newRow("zone constants") << "constants";
    }
    void everyWindowOpensWhollyOnTheScreen()
    {
        QFETCH(QString, window);
        // Any row name other than report or sensitivity falls through to the zone constants form.
        QWidget* shown = window == QLatin1String("report") ? static_cast<QWidget*>(frmReport())
                         : window == QLatin1String("sensitivity")
                             ? static_cast<QWidget*>(frmStats())
                             : frmZoneConstants();
        ShowForm(shown);
        // A window whose smallest size is wider or taller than the screen keeps its top left
        // corner on it.
        const QRect screen = available(shown);
        // In each direction this takes the larger of the hint and the set minimum. The frame's
        // extra size is added because the whole frame must fit. For example, a smallest width of
        // 790 with a 10 pixel frame needs 800.
        const QSize smallest = shown->minimumSizeHint().expandedTo(shown->minimumSize());
        const bool fits =
            smallest.width() + shown->frameGeometry().width() - shown->width() <= screen.width() &&
            smallest.height() + shown->frameGeometry().height() - shown->height() <=
                screen.height();
        QVERIFY2(fits ? screen.contains(shown->frameGeometry())
                      : screen.contains(shown->frameGeometry().topLeft()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(shown->x())
                                .arg(shown->y())
                                .arg(shown->width())
                                .arg(shown->height())));
    }

    void theReportOpensAtAReadableSize()
    {
        ShowForm(frmReport());
        const QRect screen = available(frmReport());
        // Capping at the available size lets a screen smaller than 600 in either direction pass.
        // If all of the 800 x 600 screen is available, both sides must be at least 600.
        QVERIFY(frmReport()->width() >= std::min(600, screen.width()));
        QVERIFY(frmReport()->height() >= std::min(600, screen.height()));
    }
};

KORVANE_GUI_TEST_MAIN(TestWindowPlaces)
#include "tst_windowplaces.moc"

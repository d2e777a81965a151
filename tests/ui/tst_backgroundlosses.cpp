/*
 * Drives the background losses dialog through QtTest and checks what it shows and what it stores.
 * Each test starts from a fresh zone with its forms built, sets up the current record through
 * exampleRecord, shows the dialog and waits until it is active, then types into boxes found by
 * object name and reads their text back. The dialog multiplies lengths and counts by their loss
 * coefficients, totals them at 50 m and scales the total by the PCF from the AZNP and the zone's
 * exponent, showing three decimals. Save must read every box before storing any, while Cancel,
 * Escape and the close box store nothing.
 */
#include "tests/support/guitest.h"

#include "model/uCalc.h"
#include "model/uGlobals.h"
#include "model/uValueText.h"
#include "ui/fmBackgroundLosses.h"
#include "ui/fmMain.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class TestBackgroundLosses : public QObject
{
    Q_OBJECT

    static QLineEdit* box(const char* name)
    {
        // A wrong name stops the whole run with that name instead of crashing later on a null
        // pointer.
        auto* found = frmBackgroundLosses()->findChild<QLineEdit*>(QLatin1String(name));
        if (!found)
            qFatal("no box %s", name);
        return found;
    }

    static QString shown(const char* name) { return box(name)->text(); }

    static void type(const char* name, const QString& text)
    {
        box(name)->clear();
        QTest::keyClicks(box(name), text);
    }

    static void click(const char* name)
    {
        QTest::mouseClick(frmBackgroundLosses()->findChild<QPushButton*>(QLatin1String(name)),
                          Qt::LeftButton);
    }

    static bool showDialog()
    {
        ShowForm(frmBackgroundLosses());
        // The result says whether the dialog became the active window, which the tests check with
        // QVERIFY.
        return waitActive(frmBackgroundLosses());
    }

    // The record and constants of the worked example: 12.5 km at 40, 1000 connections at 3,
    // 800 properties at 1, AZNP 45, exponent 1.5.
    static ZoneRec& exampleRecord()
    {
        // Only the record and the zone name are set; the coefficients 40, 3 and 1 are the ones the
        // new zone starts with, as the checks on unchanged constants further down expect.
        ZoneRec& record = *TheZone().CurrentZone;
        record.NightFlowReference = "Week 12";
        record.AZNP = 45;
        record.MainsLength = 12.5;
        record.NumConnections = 1000;
        record.NumProperties = 800;
        TheZone().Constants.ZoneName = "North";
        return record;
    }

private slots:
    void init()
    {
        Prompts::clear();
        ResetZoneState();
        CreateForms();
        NewZone();
    }
    void cleanup() { DestroyForms(); }

    void labelsReadUnknownUntilTheFirstFill()
    {
        // With no current record the labels have nothing to fill from.
        ReleaseAllRecords();
        QVERIFY(showDialog());
        QCOMPARE(frmBackgroundLosses()->findChild<QLabel*>("ZoneLabel")->text(), "Unknown");
        QCOMPARE(frmBackgroundLosses()->findChild<QLabel*>("RefLabel")->text(), "Unknown");
    }

    void fillShowsTheChainStageByStage()
    {
        exampleRecord();
        QVERIFY(showDialog());
        QCOMPARE(frmBackgroundLosses()->findChild<QLabel*>("ZoneLabel")->text(), "North");
        QCOMPARE(frmBackgroundLosses()->findChild<QLabel*>("RefLabel")->text(), "Week 12");
        QCOMPARE(shown("AZNP"), "45.000");
        QCOMPARE(shown("MainLength"), "12.500");
        QCOMPARE(shown("MainLoss"), "40.000");
        QCOMPARE(shown("ConnNum"), "1000");
        QCOMPARE(shown("PropNum"), "800");
        // 12.5 km × 40 = 500 per hour, shown as 0.500; likewise 1000 × 3 gives 3.000 and 800 × 1
        // gives 0.800, so the total is 4.300.
        QCOMPARE(shown("MainsLosses"), "0.500");
        QCOMPARE(shown("ConnLosses"), "3.000");
        QCOMPARE(shown("PropLosses"), "0.800");
        QCOMPARE(shown("Total50m"), "4.300");
        // (45 / 50) raised to 1.5 is 0.8538, shown as 0.854.
        QCOMPARE(shown("PCF"), "0.854");
        // 0.854 x 4.300, not the unrounded 4.3 x 0.85381... = 3.671
        QCOMPARE(shown("AZNPLosses"), "3.672");
        // After a fill the focus starts on Cancel.
        QVERIFY(frmBackgroundLosses()->focusWidget() ==
                frmBackgroundLosses()->findChild<QPushButton*>("CancelBtn"));
    }

    void typingUpdatesEveryDependentField_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("lineShown");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("pcf");
        QTest::addColumn<QString>("atAznp");
        // 25 km × 40 = 1.000, so the total becomes 4.800, and 0.854 × 4.800 = 4.099.
        QTest::newRow("mains length")
            << QByteArray("MainLength") << "25" << QByteArray("MainsLosses") << "1.000"
            << "4.800"
            << "0.854"
            << "4.099";
        // A fractional count is taken as typed while editing: 1000.4 × 3 = 3.001, total 4.301, and
        // 0.854 × 4.301 = 3.673.
        QTest::newRow("fractional connections")
            << QByteArray("ConnNum") << "1000.4" << QByteArray("ConnLosses") << "3.001"
            << "4.301"
            << "0.854"
            << "3.673";
        QTest::newRow("property coefficient")
            << QByteArray("PropLoss") << "2" << QByteArray("PropLosses") << "1.600"
            << "5.100"
            << "0.854"
            << "4.355";
        // At 50 the factor is (50 / 50) to any power, 1.000, so the losses at the AZNP equal the
        // total.
        QTest::newRow("aznp") << QByteArray("AZNP") << "50" << QByteArray("MainsLosses") << "0.500"
                              << "4.300"
                              << "1.000"
                              << "4.300";
        // An empty AZNP counts as zero, so the factor and the losses at the AZNP are both 0.000.
        QTest::newRow("empty aznp")
            << QByteArray("AZNP") << "" << QByteArray("MainsLosses") << "0.500"
            << "4.300"
            << "0.000"
            << "0.000";
    }
    void typingUpdatesEveryDependentField()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, text);
        QFETCH(QByteArray, line);
        QFETCH(QString, lineShown);
        QFETCH(QString, total);
        QFETCH(QString, pcf);
        QFETCH(QString, atAznp);
        exampleRecord();
        QVERIFY(showDialog());
        type(input, text);
        QCOMPARE(shown(line), lineShown);
        QCOMPARE(shown("Total50m"), total);
        QCOMPARE(shown("PCF"), pcf);
        QCOMPARE(shown("AZNPLosses"), atAznp);
    }

    void returningToTheDialogReplacesUnsavedEdits()
    {
        exampleRecord();
        QVERIFY(showDialog());
        // The typed 60 is never saved; showing the dialog again after another window took
        // activation must refill it from the record.
        type("AZNP", "60");
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(waitActive(&elsewhere));
        QVERIFY(showDialog());
        QCOMPARE(shown("AZNP"), "45.000");
        QCOMPARE(shown("AZNPLosses"), "3.672");
    }

    void derivedFieldsAreReadOnlyAndSkippedByTab()
    {
        for (const char* name :
             {"MainsLosses", "ConnLosses", "PropLosses", "Total50m", "PCF", "AZNPLosses"}) {
            // Read-only and out of the focus chain, so Tab only ever lands on boxes the user can
            // change.
            QVERIFY2(box(name)->isReadOnly(), name);
            QCOMPARE(box(name)->focusPolicy(), Qt::NoFocus);
        }
        QCOMPARE(box("ConnLoss")->toolTip(), "Connection Loss Coeffieient");
    }

    void eachFillShowsTheCurrentExponent()
    {
        exampleRecord();
        QVERIFY(showDialog());
        frmBackgroundLosses()->hide();
        // The exponent is changed while the dialog is hidden; (45 / 50) to the power 1 gives 0.900
        // and 0.900 × 4.300 = 3.870, so each show reads the exponent again.
        TheZone().Constants.BackgroundPCF = 1.0;
        ShowForm(frmBackgroundLosses());
        QCOMPARE(shown("PCF"), "0.900");
        QCOMPARE(shown("AZNPLosses"), "3.870");
    }

    void factorWithoutARealPowerFollowsTheCalculationChain_data()
    {
        QTest::addColumn<double>("aznp");
        QTest::addColumn<double>("exponent");
        QTest::addColumn<QString>("pcf");
        // (−10 / 50) to the power 1.5 has no real value, 0 to the power −2 is infinite and (1e300
        // / 50) cubed overflows, so each shows n/a.
        QTest::newRow("negative pressure, fractional exponent") << -10.0 << 1.5 << "n/a";
        QTest::newRow("zero pressure, negative whole exponent") << 0.0 << -2.0 << "n/a";
        QTest::newRow("overflow") << 1e300 << 3.0 << "n/a";
        // (−25 / 50) squared is 0.25, a real value even though the pressure is negative.
        QTest::newRow("negative pressure, whole exponent") << -25.0 << 2.0 << "0.250";
    }
    void factorWithoutARealPowerFollowsTheCalculationChain()
    {
        QFETCH(double, aznp);
        QFETCH(double, exponent);
        QFETCH(QString, pcf);
        ZoneRec& record = exampleRecord();
        record.AZNP = aznp;
        TheZone().Constants.BackgroundPCF = exponent;
        QVERIFY(showDialog());
        QCOMPARE(shown("PCF"), pcf);
        // CalcResults works out the losses at the AZNP; dividing them by the 4.3 total at 50 m
        // gives back the factor, so the dialog's factor must match what the calculation gives, n/a
        // included.
        CalcResults(record, TheZone().Constants);
        QCOMPARE(ResultText(record.CalcBackLoss / 4.3, record.Gaps.CalcBackLoss, 3), pcf);
        const bool noValue = pcf == QStringLiteral("n/a");
        QCOMPARE(shown("AZNPLosses") == QStringLiteral("n/a"), noValue);
        // When there is no real value the tooltip of the PCF box says so.
        QCOMPARE(box("PCF")->toolTip().contains(QStringLiteral("no real value")), noValue);
    }

    void saveStoresEverythingAndMarksTheZoneChanged()
    {
        ZoneRec& record = exampleRecord();
        record.AZNP = 45.12345;
        QVERIFY(showDialog());
        // An empty connections box is stored as 0.
        type("MainLength", "20");
        type("MainLoss", "35.5");
        type("ConnNum", "");
        type("ConnLoss", "2.5");
        type("PropNum", "1600");
        type("PropLoss", "0.75");
        click("SaveBtn");
        QVERIFY(!frmBackgroundLosses()->isVisible());
        // The AZNP box showed 45.123 and Save reads the box back, so the stored value loses the
        // digits beyond three decimals.
        QCOMPARE(record.AZNP, 45.123);
        QCOMPARE(record.MainsLength, 20.0);
        QCOMPARE(record.NumConnections, 0);
        QCOMPARE(record.NumProperties, 1600);
        const ZoneConstants& constants = TheZone().Constants;
        QCOMPARE(constants.MainsLosses, 35.5);
        QCOMPARE(constants.ConnectionLosses, 2.5);
        QCOMPARE(constants.PropertyLosses, 0.75);
        // A successful save marks the zone as changed since it was last saved and shows no
        // message.
        QVERIFY(!TheZone().ZoneSaved);
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    // Every box is read before anything is stored: the first that does not convert is named,
    // gets the focus, and neither the record nor the constants change.
    void aBoxThatDoesNotConvertStoresNothing_data()
    {
        QTest::addColumn<QByteArray>("badBox");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // An integer box rejects a fractional number here, though the dialog takes one while
        // typing, as the row for fractional connections shows.
        QTest::newRow("connections") << QByteArray("ConnNum") << "2.5"
                                     << "Number of connections: ''2.5'' is not a valid integer "
                                        "value.";
        QTest::newRow("properties") << QByteArray("PropNum") << "2.5"
                                    << "Number of properties: ''2.5'' is not a valid integer "
                                       "value.";
        QTest::newRow("mains coefficient")
            << QByteArray("MainLoss") << "4O"
            << "Mains loss per km (l/km/hr): '4O' is not a valid floating point value.";
        QTest::newRow("property coefficient")
            << QByteArray("PropLoss") << "1,5"
            << "Loss per property (l/prop/hr): '1,5' is not a valid floating point value.";
    }
    void aBoxThatDoesNotConvertStoresNothing()
    {
        QFETCH(QByteArray, badBox);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        ZoneRec& record = exampleRecord();
        QVERIFY(showDialog());
        type("AZNP", "40");
        type("MainLoss", "50");
        type("ConnNum", "1200");
        type("ConnLoss", "4");
        type("PropLoss", "2");
        // Valid edits come first and the bad box last, so everything typed before it must still be
        // dropped.
        type(badBox, typed);
        click("SaveBtn");

        QCOMPARE(Prompts::shownMessages(), QStringList{message});
        QCOMPARE(QApplication::focusWidget(), box(badBox));
        QVERIFY(frmBackgroundLosses()->isVisible());
        // ZoneSaved staying true shows the zone was not marked changed.
        QVERIFY(TheZone().ZoneSaved);
        QCOMPARE(record.AZNP, 45.0);
        QCOMPARE(record.MainsLength, 12.5);
        QCOMPARE(record.NumConnections, 1000);
        QCOMPARE(record.NumProperties, 800);
        const ZoneConstants& constants = TheZone().Constants;
        QCOMPARE(constants.MainsLosses, 40.0);
        QCOMPARE(constants.ConnectionLosses, 3.0);
        QCOMPARE(constants.PropertyLosses, 1.0);
    }

    void closingWithoutSaveStoresNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("escape") << "escape";
        QTest::newRow("close box") << "close";
    }
    void closingWithoutSaveStoresNothing()
    {
        QFETCH(QString, how);
        ZoneRec& record = exampleRecord();
        QVERIFY(showDialog());
        type("AZNP", "60");
        type("MainLoss", "10");
        // Three ways of closing: the Cancel button, Escape in a box, and the window's close box.
        if (how == "cancel")
            click("CancelBtn");
        else if (how == "escape")
            QTest::keyClick(box("AZNP"), Qt::Key_Escape);
        else
            frmBackgroundLosses()->close();
        QVERIFY(!frmBackgroundLosses()->isVisible());
        QCOMPARE(record.AZNP, 45.0);
        QCOMPARE(TheZone().Constants.MainsLosses, 40.0);
        QVERIFY(TheZone().ZoneSaved);
    }

    void withoutARecordSaveStoresNothingAndSaysSo()
    {
        QVERIFY(showDialog());
        type("MainLoss", "99");
        // The record goes after the dialog was filled, so Save finds no record only at the moment
        // it is pressed.
        ReleaseAllRecords();
        click("SaveBtn");
        QCOMPARE(Prompts::lastMessage(),
                 "There is no measurement record to edit. Nothing was saved.");
        QCOMPARE(TheZone().Constants.MainsLosses, 40.0);
        QVERIFY(TheZone().ZoneSaved);
    }
};

KORVANE_GUI_TEST_MAIN(TestBackgroundLosses)
#include "tst_backgroundlosses.moc"

/*
 * Drives the zone infrastructure variables dialog through real clicks and keystrokes, then checks
 * what it shows and what it writes into the current zone record. Before each case, init clears the
 * recorded prompts, resets the zone state, builds the forms, creates a new zone and fills its
 * current record with known values; cleanup destroys the forms afterwards. The private helpers
 * find the dialog's boxes and buttons by object name, open the dialog and wait until it is the
 * active window, and replace a box's text as a user would. The tests compare the record, ZoneSaved
 * and the shown prompts after Save, Cancel, Escape or closing.
 */
#include "tests/support/guitest.h"

#include "model/uGlobals.h"
#include "model/uValueText.h"
#include "ui/fmDate.h"
#include "ui/fmMain.h"
#include "ui/fmZoneVariables.h"

#include <QLineEdit>
#include <QPushButton>

class TestZoneVariables : public QObject
{
    Q_OBJECT

private:
    QWidget* dialog() const { return frmZoneVariables(); }
    // Asserts that a QLineEdit child with that object name exists before handing it back, so a
    // misspelt name in a test is caught where it is looked up.
    QLineEdit* edit(const QString& name) const
    {
        auto* box = dialog()->findChild<QLineEdit*>(name);
        Q_ASSERT(box);
        return box;
    }
    // Finds a QPushButton child of the dialog by its object name, given as Latin-1 text.
    QPushButton* button(const char* name) const
    {
        return dialog()->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    void open()
    {
        ShowForm(frmZoneVariables());
        // Showing and activating a window go through the event loop, so this polls until the
        // dialog is active; key clicks go to the focused widget, so no test should type before
        // this returns.
        QTRY_COMPARE(QApplication::activeWindow(), dialog());
    }
    void replaceText(const QString& name, const QString& text)
    {
        // Selecting everything and deleting it before typing makes the new text replace the old
        // instead of being inserted at the cursor; an empty text leaves the box blank, which the
        // save tests use for their empty cases.
        QLineEdit* box = edit(name);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }
    // Dereferences CurrentZone, so it can only be used while the zone has a current record; the
    // test that releases every record checks the pointer itself instead.
    static ZoneRec& record() { return *TheZone().CurrentZone; }
    static void fillRecord()
    {
        // These values are chosen to show the formatting: 45 is shown as 45.000, 12.3456 rounds to
        // 12.346 at three decimals, 7.25 becomes 7.250, and the counts are shown without decimals.
        ZoneRec& rec = record();
        rec.NightFlowReference = QStringLiteral("NF-1");
        rec.MeasureDate = QStringLiteral("05/03/2010");
        rec.AZNP = 45;
        rec.MeasuredMinNF = 12.3456;
        rec.MainsLength = 7.25;
        rec.NumConnections = 1200;
        rec.NumProperties = 1350;
        rec.Population = 3100;
    }

    // The exact text of the one prompt expected when the saved AZNP is 0 or less; tests compare
    // the whole list of shown messages with it, so any extra prompt also fails them.
    const QString aznpWarning =
        QStringLiteral("The AZNP saved is 0 or less. The burst count is then 0, and the "
                       "background losses may have no real value (shown as n/a).");

private slots:
    // Runs before every test function and before every data row, so each case starts with no
    // recorded prompts, fresh forms and a single new zone whose current record holds the
    // fillRecord values.
    void init()
    {
        Prompts::clear();
        ResetZoneState();
        CreateForms();
        NewZone();
        fillRecord();
    }
    // Destroying the forms after every case keeps a dialog left open by a failed check from
    // carrying over into the next case.
    void cleanup() { DestroyForms(); }

    void showsTheCurrentRecordWithThreeDecimalsAndPlainCounts()
    {
        open();
        QCOMPARE(dialog()->windowTitle(), QStringLiteral("Zone Infrastructure Variables"));
        const QStringList names{"Reference",  "Date",        "AZNP",       "MeasuredMinNF",
                                "MainLength", "Connections", "Properties", "Pop"};
        const QStringList shown{"NF-1",  "05/03/2010", "45.000", "12.346",
                                "7.250", "1200",       "1350",   "3100"};
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(edit(names[i])->text(), shown[i]);
        // The dialog opens with the keyboard focus on the Cancel button, not on the first box.
        QCOMPARE(QApplication::focusWidget(), button("CancelBtn"));
        QCOMPARE(edit("AZNP")->toolTip(), QStringLiteral("Average Night Zone Pressure"));
        QVERIFY(edit("AZNP")->alignment() & Qt::AlignRight);
        QVERIFY(edit("Reference")->alignment() & Qt::AlignLeft);
    }

    void worksOnTheRecordMadeCurrent()
    {
        // AppendZoneRecord makes a second record current; editing through the dialog must change
        // only ZoneAt(1), and record 0 keeps its population of 3100.
        AppendZoneRecord();
        record().NightFlowReference = QStringLiteral("NF-2");
        open();
        QCOMPARE(edit("Reference")->text(), QStringLiteral("NF-2"));
        replaceText("Pop", QStringLiteral("42"));
        QTest::mouseClick(button("SaveBtn"), Qt::LeftButton);
        QCOMPARE(ZoneAt(1)->Population, 42);
        QCOMPARE(ZoneAt(0)->Population, 3100);
    }

    void saveWithoutAnEditStoresTheShownValues()
    {
        open();
        QTest::mouseClick(button("SaveBtn"), Qt::LeftButton);
        // Save stores what the boxes show, not the value behind them: 12.3456 was shown as 12.346,
        // so that is what comes back. ZoneSaved turns false once Save writes into the record, and
        // the dialog closes.
        QCOMPARE(record().MeasuredMinNF, 12.346);
        QCOMPARE(record().AZNP, 45.0);
        QCOMPARE(record().NumProperties, 1350);
        QVERIFY(!TheZone().ZoneSaved);
        QVERIFY(!dialog()->isVisible());
    }

    void saveStoresEveryBoxAsTyped()
    {
        open();
        // Text is stored as typed, spaces included; empty numeric boxes store 0; a leading space
        // still converts in an integer box, so " 12" gives 12; negative values are accepted. The
        // -3 AZNP brings up the warning, yet everything is stored.
        replaceText("Reference", QStringLiteral(" R 9 "));
        replaceText("AZNP", QStringLiteral("-3"));
        replaceText("MeasuredMinNF", QString());
        replaceText("MainLength", QStringLiteral("1.5"));
        replaceText("Connections", QString());
        replaceText("Properties", QStringLiteral(" 12"));
        replaceText("Pop", QStringLiteral("-7"));
        QTest::mouseClick(button("SaveBtn"), Qt::LeftButton);
        QCOMPARE(record().NightFlowReference, QStringLiteral(" R 9 "));
        QCOMPARE(record().AZNP, -3.0);
        QCOMPARE(record().MeasuredMinNF, 0.0);
        QCOMPARE(record().MainsLength, 1.5);
        QCOMPARE(record().NumConnections, 0);
        QCOMPARE(record().NumProperties, 12);
        QCOMPARE(record().Population, -7);
        QCOMPARE(Prompts::shownMessages(), QStringList{aznpWarning}); // stored all the same
    }

    void anAznpOfZeroOrLessIsStoredWithAWarning_data()
    {
        // An empty box counts as 0 and warns like 0 and -0.5, while 0.001, just above 0, is stored
        // without any prompt.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("warned");
        QTest::newRow("0") << "0" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("negative") << "-0.5" << true;
        QTest::newRow("just above 0") << "0.001" << false;
    }
    void anAznpOfZeroOrLessIsStoredWithAWarning()
    {
        QFETCH(QString, typed);
        QFETCH(bool, warned);
        open();
        replaceText("AZNP", typed);
        QTest::mouseClick(button("SaveBtn"), Qt::LeftButton);
        // The stored AZNP is compared with FloatValue of the same text, so the dialog must convert
        // exactly as FloatValue does; the dialog closes in every row, with or without the warning.
        QCOMPARE(record().AZNP, FloatValue(typed));
        QVERIFY(!dialog()->isVisible());
        QCOMPARE(Prompts::shownMessages(), warned ? QStringList{aznpWarning} : QStringList());
    }

    // Every box is read before anything is stored: the first that does not convert is named,
    // gets the focus, and the record stays as it was.
    void aBoxThatDoesNotConvertStoresNothing_data()
    {
        // Each message names the field by its label, not its object name, and quotes the typed
        // text; "45,5" fails because the comma is not read as a decimal point.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("12.5 in connections")
            << "Connections"
            << "12.5"
            << "Number of Connections: ''12.5'' is not a valid integer value.";
        QTest::newRow("abc in properties")
            << "Properties"
            << "abc"
            << "Number of Properties: ''abc'' is not a valid integer value.";
        QTest::newRow("12.5 in population")
            << "Pop"
            << "12.5"
            << "Residential Population: ''12.5'' is not a valid integer value.";
        QTest::newRow("decimal comma in AZNP")
            << "AZNP"
            << "45,5"
            << "AZNP: '45,5' is not a valid floating point value.";
        QTest::newRow("letter in mains length")
            << "MainLength"
            << "7.2x"
            << "Length of Mains (km): '7.2x' is not a valid floating point value.";
    }
    void aBoxThatDoesNotConvertStoresNothing()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        open();
        // Every box is first given a valid new value, so a stored NF-9, 51 or 22 would show that
        // something was written before the bad box was found.
        replaceText("Reference", QStringLiteral("NF-9"));
        replaceText("Date", QStringLiteral("06/04/2011"));
        replaceText("AZNP", QStringLiteral("51"));
        replaceText("MeasuredMinNF", QStringLiteral("22.5"));
        replaceText("MainLength", QStringLiteral("8"));
        replaceText("Connections", QStringLiteral("11"));
        replaceText("Properties", QStringLiteral("22"));
        replaceText(box, typed);
        // Focus is moved away to Reference first, so finding it on the bad box afterwards shows
        // that the failed save moved it there.
        edit("Reference")->setFocus();
        QTest::mouseClick(button("SaveBtn"), Qt::LeftButton);

        QCOMPARE(Prompts::shownMessages(), QStringList{message});
        QCOMPARE(QApplication::focusWidget(), edit(box));
        QCOMPARE(record().NightFlowReference, QStringLiteral("NF-1"));
        QCOMPARE(record().MeasureDate, QStringLiteral("05/03/2010"));
        QCOMPARE(record().AZNP, 45.0);
        QCOMPARE(record().MeasuredMinNF, 12.3456);
        QCOMPARE(record().MainsLength, 7.25);
        QCOMPARE(record().NumConnections, 1200);
        QCOMPARE(record().NumProperties, 1350);
        QCOMPARE(record().Population, 3100);
        QVERIFY(TheZone().ZoneSaved);
        QVERIFY(dialog()->isVisible());

        // Putting 3 into the same box lets the second Save go through: Reference becomes NF-9, and
        // properties become 22, or 3 when properties was the bad box itself.
        replaceText(box, QStringLiteral("3"));
        QTest::mouseClick(button("SaveBtn"), Qt::LeftButton);
        QCOMPARE(record().NightFlowReference, QStringLiteral("NF-9"));
        QCOMPARE(record().NumProperties, box == "Properties" ? 3 : 22);
        QVERIFY(!TheZone().ZoneSaved);
    }

    void leavingWithoutSaveStoresNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel button") << "cancel";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("close box") << "close";
    }
    void leavingWithoutSaveStoresNothing()
    {
        // All three ways out leave the record and ZoneSaved as they were; Escape is sent to a box,
        // not to the dialog, so it has to reach the dialog's handling from a child widget.
        QFETCH(QString, how);
        open();
        replaceText("Reference", QStringLiteral("changed"));
        replaceText("Pop", QStringLiteral("1"));
        if (how == QLatin1String("cancel"))
            QTest::mouseClick(button("CancelBtn"), Qt::LeftButton);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(edit("Pop"), Qt::Key_Escape);
        else
            dialog()->close();
        QVERIFY(!dialog()->isVisible());
        QCOMPARE(record().NightFlowReference, QStringLiteral("NF-1"));
        QCOMPARE(record().Population, 3100);
        QVERIFY(TheZone().ZoneSaved);
    }

    void returningToTheDialogShowsTheStoredValuesAgain()
    {
        // The main window is shown first so that there is another window to switch to. Coming back
        // to the dialog reloads the boxes from the record, and the unsaved 99 typed into AZNP
        // gives way to 45.000.
        frmMain()->show();
        open();
        replaceText("AZNP", QStringLiteral("99"));
        frmMain()->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), frmMain());
        dialog()->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), dialog());
        QCOMPARE(edit("AZNP")->text(), QStringLiteral("45.000"));
    }

    void showingAnOpenDialogAgainOnlyBringsItToTheFront()
    {
        open();
        replaceText("AZNP", QStringLiteral("99"));
        // Showing a dialog that is already open does not reload it, so the typed 99 survives;
        // processEvents lets any queued reload run before the check.
        ShowForm(frmZoneVariables());
        QCoreApplication::processEvents();
        QCOMPARE(edit("AZNP")->text(), QStringLiteral("99"));
    }

    void saveWithoutACurrentRecordStoresNothingAndSaysWhy()
    {
        // With every record released the dialog still opens. Save then shows exactly one message,
        // which mentions that there are no measurement records, keeps the dialog open and leaves
        // ZoneSaved true.
        ReleaseAllRecords();
        QVERIFY(!TheZone().CurrentZone);
        open();
        replaceText("Pop", QStringLiteral("5"));
        QTest::mouseClick(button("SaveBtn"), Qt::LeftButton);
        QCOMPARE(Prompts::shownMessages().size(), 1);
        QVERIFY(Prompts::lastMessage().contains(QStringLiteral("no measurement records")));
        QVERIFY(TheZone().ZoneSaved);
        QVERIFY(dialog()->isVisible());
    }
};

KORVANE_GUI_TEST_MAIN(TestZoneVariables)
#include "tst_zonevariables.moc"

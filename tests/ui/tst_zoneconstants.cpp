/*
 * Drives the Zone Constants dialog through key and mouse events and checks what reaches
 * TheZone().Constants. ValueBoxes pairs each line edit's object name with a pointer to the member
 * it shows, in fill order. This lets tests loop over boxes and constants together and index both
 * by position. Each test starts from a new zone with no forms left over. The tests check the
 * defaults shown with two decimals, that Save stores the shown text, that bad text is refused,
 * that leaving without Save stores nothing, and that reactivating the dialog reloads the stored
 * values.
 */
#include "tests/support/guitest.h"

#include "model/uGlobals.h"
#include "ui/fmMain.h"
#include "ui/fmZoneConstants.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// The value boxes in fill order, with the constant each shows.
struct ValueBox
{
    // Object name of the line edit, as looked up with findChild.
    const char* name;
    // Pointer to data member, applied with .* to a ZoneConstants value.
    double ZoneConstants::*constant;
};

// The order must match the expected default texts and the index loops below, which read
// ValueBoxes[i] positionally.
const ValueBox ValueBoxes[] = {
    {"MainLoss", &ZoneConstants::MainsLosses},
    {"ConnLoss", &ZoneConstants::ConnectionLosses},
    {"PropLoss", &ZoneConstants::PropertyLosses},
    {"ESPB", &ZoneConstants::UnitESPB},
    {"PCFBack", &ZoneConstants::BackgroundPCF},
    {"PCFBurst", &ZoneConstants::BurstPCF},
    {"ActivePop", &ZoneConstants::ActivePopulation},
    {"UnitConsumption", &ZoneConstants::UnitNightUse},
};

} // namespace

class TestZoneConstants : public QObject
{
    Q_OBJECT

private:
    QWidget* dialog() const { return frmZoneConstants(); }
    QLineEdit* edit(const char* name) const
    {
        auto* box = dialog()->findChild<QLineEdit*>(QString::fromLatin1(name));
        // A missing box stops a debug build here; in a release build the null pointer is returned.
        Q_ASSERT(box);
        return box;
    }
    QPushButton* button(const char* name) const
    {
        // Returns null if no button has that name.
        return dialog()->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    void open()
    {
        ShowForm(frmZoneConstants());
        // Activation arrives asynchronously, so QTRY_COMPARE polls until the dialog is the active
        // window or the timeout ends.
        QTRY_COMPARE(QApplication::activeWindow(), dialog());
    }
    static void setAllConstants(double value)
    {
        for (const ValueBox& box : ValueBoxes)
            TheZone().Constants.*box.constant = value;
    }
    void replaceText(const char* name, const QString& text)
    {
        QLineEdit* box = edit(name);
        // The box is emptied first, so the typed text replaces rather than joins the old text. An
        // empty text then leaves the box empty.
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        // Key events go through the widget as a user's would, not through setText.
        QTest::keyClicks(box, text);
    }

private slots:
    void init()
    {
        Prompts::clear();
        ResetZoneState();
        CreateForms();
        // The new zone supplies the defaults that showsTheDefaultsOfANewZoneWithTwoDecimals
        // expects.
        NewZone();
    }
    void cleanup() { DestroyForms(); }

    void showsTheDefaultsOfANewZoneWithTwoDecimals()
    {
        open();
        QCOMPARE(dialog()->windowTitle(), QStringLiteral("Zone Constants"));
        QCOMPARE(edit("ZoneEdit")->text(), QString());
        // These are the new zone's defaults in ValueBoxes order. For example, MainsLosses shows
        // 40.00.
        const QStringList expected{"40.00", "3.00", "1.00", "1.60",
                                   "1.50",  "0.50", "6.00", "10.00"};
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(edit(ValueBoxes[i].name)->text(), expected[i]);
        QVERIFY(edit("MainLoss")->alignment() & Qt::AlignRight);
        QCOMPARE(edit("MainLoss")->toolTip(), QStringLiteral("Mains Loss Coefficient"));
        // Focus starts on Cancel, not on a value box.
        QCOMPARE(QApplication::focusWidget(), button("CancelBtn"));
    }

    void saveWithoutAnEditStoresTheShownValues()
    {
        // 1.234 is shown as 1.23. Save reads the text back, so every constant becomes 1.23 even
        // with no edit. This is also why ZoneSaved turns false.
        setAllConstants(1.234);
        TheZone().Constants.ZoneName = QStringLiteral(" DMZ 7 ");
        open();
        QCOMPARE(edit("PCFBurst")->text(), QStringLiteral("1.23"));
        QTest::mouseClick(button("SaveBtn"), Qt::LeftButton);
        for (const ValueBox& box : ValueBoxes)
            QCOMPARE(TheZone().Constants.*box.constant, 1.23);
        // The zone name with its spaces is stored unchanged, not trimmed.
        QCOMPARE(TheZone().Constants.ZoneName, QStringLiteral(" DMZ 7 "));
        QVERIFY(!TheZone().ZoneSaved);
        QVERIFY(!dialog()->isVisible());
    }

    void saveStoresEveryBoxIntoItsOwnConstant()
    {
        open();
        // Values 1 to 8 differ per box, so any box stored into the wrong constant shows up.
        for (int i = 0; i < 8; ++i)
            replaceText(ValueBoxes[i].name, QString::number(i + 1));
        QTest::mouseClick(button("SaveBtn"), Qt::LeftButton);
        for (int i = 0; i < 8; ++i)
            QCOMPARE(TheZone().Constants.*ValueBoxes[i].constant, double(i + 1));
    }

    void saveStoresAsTyped_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        // Save checks no range: empty text stores 0, and 500 and -2.5 are kept. Leading spaces and
        // a bare fraction such as .5 are accepted without any message.
        QTest::newRow("empty value box stores 0") << "PropLoss"
                                                  << "" << 0.0;
        QTest::newRow("far above the range") << "MainLoss"
                                             << "500" << 500.0;
        QTest::newRow("negative") << "PCFBurst"
                                  << "-2.5" << -2.5;
        QTest::newRow("leading spaces, bare fraction") << "ESPB"
                                                       << "  .5" << 0.5;
    }
    void saveStoresAsTyped()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(double, stored);
        open();
        replaceText(qPrintable(box), typed);
        QTest::mouseClick(button("SaveBtn"), Qt::LeftButton);
        // Finds the constant that belongs to the box named in this row.
        for (const ValueBox& value : ValueBoxes)
            if (box == QLatin1String(value.name))
                QCOMPARE(TheZone().Constants.*value.constant, stored);
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    // A text that is not a number by the number helpers' grammar stores nothing at all: the
    // error names the field and the focus goes to its box.
    void aTextThatIsNotANumberIsRefused_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("field");
        QTest::newRow("letter O for zero") << "MainLoss"
                                           << "4O"
                                           << "Mains losses (l/hr/km)";
        QTest::newRow("decimal comma") << "PropLoss"
                                       << "1,5"
                                       << "Property losses (l/hr/prop)";
        QTest::newRow("trailing space") << "ESPB"
                                        << "1.6 "
                                        << "ESPB @ 50m (m³/hr)";
        // 1e999 overflows a double, so it is refused like non-numeric text.
        QTest::newRow("out of range") << "UnitConsumption"
                                      << "1e999"
                                      << "Unit consumption (litres/hr)";
    }
    void aTextThatIsNotANumberIsRefused()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, field);
        // Snapshot taken before the dialog opens, to prove that a refused Save stores nothing.
        const ZoneConstants before = TheZone().Constants;
        open();
        // A valid name and a valid ConnLoss are typed too. The refusal must also drop these, so it
        // is all or nothing.
        replaceText("ZoneEdit", QStringLiteral("Renamed"));
        replaceText("ConnLoss", QStringLiteral("4"));
        replaceText(qPrintable(box), typed);
        QTest::mouseClick(button("SaveBtn"), Qt::LeftButton);
        // Exactly one message is shown, in the form field label, then the typed text in quotes,
        // then the fixed sentence.
        QCOMPARE(Prompts::shownMessages(),
                 QStringList{field + QStringLiteral(": '") + typed +
                             QStringLiteral("' is not a valid floating point value.")});
        QCOMPARE(QApplication::focusWidget(), edit(qPrintable(box)));
        QVERIFY(dialog()->isVisible());
        QCOMPARE(TheZone().Constants.ZoneName, before.ZoneName);
        for (const ValueBox& value : ValueBoxes)
            QCOMPARE(TheZone().Constants.*value.constant, before.*value.constant);
        // ZoneSaved staying true shows the zone was not touched.
        QVERIFY(TheZone().ZoneSaved);
    }

    // The error box takes the activation while it is open. Coming back from it is no visit to
    // another window: the refused text and the other edits stay there to be corrected.
    void aRefusedTextStaysToBeCorrected()
    {
        frmMain()->show();
        open();
        replaceText("ConnLoss", QStringLiteral("4"));
        replaceText("MainLoss", QStringLiteral("4O"));
        // Test mode is switched off so a real modal box opens. The zero-delay timer runs inside
        // that box's event loop and closes it, after which test mode is restored.
        Prompts::setTestMode(false);
        QTimer::singleShot(0, [] {
            if (QWidget* box = QApplication::activeModalWidget())
                box->close();
        });
        QTest::mouseClick(button("SaveBtn"), Qt::LeftButton);
        Prompts::setTestMode(true);
        dialog()->activateWindow(); // the window system brings the user back
        QTRY_VERIFY(dialog()->isActiveWindow());
        QCOMPARE(edit("MainLoss")->text(), QStringLiteral("4O"));
        QCOMPARE(edit("ConnLoss")->text(), QStringLiteral("4"));
        QCOMPARE(QApplication::focusWidget(), edit("MainLoss"));

        // A real visit to another window, unlike the return from the error box, makes the dialog
        // reload the stored 40.00.
        frmMain()->activateWindow();
        QTRY_VERIFY(frmMain()->isActiveWindow());
        dialog()->activateWindow();
        QTRY_VERIFY(dialog()->isActiveWindow());
        QCOMPARE(edit("MainLoss")->text(), QStringLiteral("40.00"));
    }

    void emptyZoneNumberStoresAnEmptyName()
    {
        TheZone().Constants.ZoneName = QStringLiteral("North");
        open();
        // replaceText with an empty text leaves the box empty.
        replaceText("ZoneEdit", QString());
        QTest::mouseClick(button("SaveBtn"), Qt::LeftButton);
        QCOMPARE(TheZone().Constants.ZoneName, QString());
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
        QFETCH(QString, how);
        TheZone().Constants.ZoneName = QStringLiteral("North");
        const ZoneConstants before = TheZone().Constants;
        open();
        replaceText("ZoneEdit", QStringLiteral("South"));
        replaceText("MainLoss", QStringLiteral("99"));
        if (how == QLatin1String("cancel"))
            QTest::mouseClick(button("CancelBtn"), Qt::LeftButton);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(edit("MainLoss"), Qt::Key_Escape);
        else
            dialog()->close();
        QVERIFY(!dialog()->isVisible());
        QCOMPARE(TheZone().Constants.ZoneName, before.ZoneName);
        QCOMPARE(TheZone().Constants.MainsLosses, before.MainsLosses);
        // None of the three ways out of the dialog marks the zone as changed.
        QVERIFY(TheZone().ZoneSaved);
    }

    void returningToTheDialogShowsTheStoredValuesAgain()
    {
        frmMain()->show();
        open();
        replaceText("MainLoss", QStringLiteral("77"));
        frmMain()->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), frmMain());
        dialog()->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), dialog());
        // The typed 77 was never saved, so reactivation shows the stored default again.
        QCOMPARE(edit("MainLoss")->text(), QStringLiteral("40.00"));
    }

    void showingAnOpenDialogAgainOnlyBringsItToTheFront()
    {
        open();
        replaceText("ConnLoss", QStringLiteral("8"));
        // Showing the already visible dialog keeps the unsaved 8 in place. processEvents lets any
        // queued reload run before the check.
        ShowForm(frmZoneConstants());
        QCoreApplication::processEvents();
        QVERIFY(dialog()->isVisible());
        QCOMPARE(edit("ConnLoss")->text(), QStringLiteral("8"));
    }
};

KORVANE_GUI_TEST_MAIN(TestZoneConstants)
#include "tst_zoneconstants.moc"

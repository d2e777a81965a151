/*
 * Drives the date picker that pops up from the Date box of the zone variables dialog. Tests open
 * the dialog, tab from Reference into Date to bring the picker up as the active window, act on the
 * calendar or its month list and year spin, and leave by Tab, Escape, Alt+S or a click, with QTRY_
 * macros waiting for the activation each step causes. init fixes the date separator at "/" so that
 * expected texts are stable, and cleanup restores the regional one. Checks cover where the picker
 * sits, how a date text is read into the calendar, which edits in the dialog survive each way out,
 * and how month and year changes keep the day.
 */
#include "tests/support/guitest.h"

#include "model/uGlobals.h"
#include "ui/fmDate.h"
#include "ui/fmMain.h"
#include "ui/fmZoneVariables.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleOptionSpinBox>
#include <QTableView>

class TestDatePicker : public QObject
{
    Q_OBJECT

private:
    QLineEdit* edit(const QString& name) const
    {
        auto* box = frmZoneVariables()->findChild<QLineEdit*>(name);
        Q_ASSERT(box);
        return box;
    }
    QCalendarWidget* calendar() const { return DateFm()->findChild<QCalendarWidget*>("Calendar"); }
    QComboBox* monthCombo() const { return DateFm()->findChild<QComboBox*>("MonthCombo"); }
    QSpinBox* yearSpin() const { return DateFm()->findChild<QSpinBox*>("YearSpin"); }

    void openDialog()
    {
        ShowForm(frmZoneVariables());
        // Activation is delivered through the event loop, so the check polls until the dialog is
        // active.
        QTRY_COMPARE(QApplication::activeWindow(), frmZoneVariables());
    }
    // Tabs from Reference into Date, which pops the picker up.
    void enterDate()
    {
        edit("Reference")->setFocus();
        // Tab moves the focus from Reference to Date, and the focus on Date shows the picker,
        // which then takes activation.
        QTest::keyClick(edit("Reference"), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::activeWindow(), DateFm());
    }
    void openPickerOn(const QString& dateText)
    {
        // Set before the dialog opens, so the dialog's fill puts this text into Date and the
        // picker reads it from there.
        record().MeasureDate = dateText;
        openDialog();
        enterDate();
    }
    // Leaves the picker by Tab, so it writes its date into Date.
    void leaveByTab()
    {
        // The key goes to the picker window itself rather than to any of its parts.
        QTest::keyClick(DateFm(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::activeWindow(), frmZoneVariables());
    }
    void replaceText(const QString& name, const QString& text)
    {
        QLineEdit* box = edit(name);
        // Select, delete and type go through the box's key handling, as a user's editing would,
        // rather than setting the text directly.
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }
    static ZoneRec& record() { return *TheZone().CurrentZone; }

private slots:
    void init()
    {
        Prompts::clear();
        ResetZoneState();
        CreateForms();
        NewZone();
        record().NightFlowReference = QStringLiteral("NF-1");
        record().AZNP = 45;
        // Only for these tests; an empty override, as cleanup passes, returns to the regional
        // separator.
        TDateFm::OverrideDateSeparator(QStringLiteral("/"));
    }
    void cleanup()
    {
        DestroyForms();
        TDateFm::OverrideDateSeparator(QString());
    }

    void popsUpUnderTheDateBoxAndFollowsTheDialog()
    {
        openPickerOn(QStringLiteral("05/03/2010"));
        QLineEdit* date = edit("Date");
        QVERIFY(DateFm()->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(DateFm()->windowFlags() & Qt::WindowStaysOnTopHint);
        // The picker sits one pixel below the Date box's bottom-left corner in screen coordinates;
        // after the dialog moves by (37, 21) the picker must catch up.
        QCOMPARE(DateFm()->pos(), date->mapToGlobal(QPoint(0, date->height() + 1)));
        frmZoneVariables()->move(frmZoneVariables()->pos() + QPoint(37, 21));
        QTRY_COMPARE(DateFm()->pos(), date->mapToGlobal(QPoint(0, date->height() + 1)));
    }

    void loadsTheDateTextIntoTheCalendar()
    {
        openPickerOn(QStringLiteral("05/03/2010"));
        QCOMPARE(calendar()->selectedDate(), QDate(2010, 3, 5));
        // Weeks start on Sunday whatever the locale says.
        QCOMPARE(calendar()->firstDayOfWeek(), Qt::Sunday);
        QCOMPARE(monthCombo()->currentText(), QStringLiteral("March"));
        QCOMPARE(yearSpin()->value(), 2010);
    }

    void writesAndReadsBackUnderEitherSeparator_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("written");
        QTest::newRow("slash, read as slash") << "05/03/2010"
                                              << "/"
                                              << "05/03/2010";
        // A stored text with either separator is read; only the written text follows the current
        // separator, so 05/03/2010 comes back as 05.03.2010 under a full stop.
        QTest::newRow("full stop, read as slash") << "05/03/2010"
                                                  << "."
                                                  << "05.03.2010";
        QTest::newRow("slash, read as full stop") << "05.03.2010"
                                                  << "/"
                                                  << "05/03/2010";
        QTest::newRow("full stop, read as full stop") << "05.03.2010"
                                                      << "."
                                                      << "05.03.2010";
        // A year below 1000 is written as it is, three digits here, without padding.
        QTest::newRow("year 987 unpadded") << "17/11/987"
                                           << "/"
                                           << "17/11/987";
    }
    void writesAndReadsBackUnderEitherSeparator()
    {
        QFETCH(QString, stored);
        QFETCH(QString, separator);
        QFETCH(QString, written);
        TDateFm::OverrideDateSeparator(separator);
        openPickerOn(stored);
        leaveByTab();
        QCOMPARE(edit("Date")->text(), written);
    }

    void theRegionalSeparatorIsASingleCharacter()
    {
        TDateFm::OverrideDateSeparator(QString());
        // Without an override the separator comes from the regional settings and must be one
        // character long.
        QCOMPARE(TDateFm::DateSeparator().size(), 1);
    }

    void anEmptyDateBoxGetsToday()
    {
        openPickerOn(QString());
        leaveByTab();
        // DateText builds the expected text with the current separator, so this holds on any day.
        QCOMPARE(edit("Date")->text(), TDateFm::DateText(QDate::currentDate()));
    }

    void tabLeavesThePickerKeepingTheDialogsEdits_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("focused");
        // Tab and Ctrl+Tab go on to the box after Date, Shift+Tab back to the one before it.
        QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << "AZNP";
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "Reference";
        QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << "AZNP";
    }
    void tabLeavesThePickerKeepingTheDialogsEdits()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, focused);
        record().MeasureDate = QStringLiteral("05/03/2010");
        openDialog();
        replaceText("Reference", QStringLiteral("typed ref"));
        replaceText("Pop", QStringLiteral("77"));
        enterDate();
        QTest::keyClick(DateFm(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(QApplication::activeWindow(), frmZoneVariables());
        QVERIFY(!DateFm()->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), edit(focused));
        QCOMPARE(edit("Reference")->text(), QStringLiteral("typed ref"));
        QCOMPARE(edit("Pop")->text(), QStringLiteral("77"));
        // Nothing was picked, so Date keeps its text; the record's reference is unchanged because
        // leaving the picker saves nothing.
        QCOMPARE(edit("Date")->text(), QStringLiteral("05/03/2010"));
        QCOMPARE(record().NightFlowReference, QStringLiteral("NF-1"));
    }

    void escapeClosesBothWindowsAndStoresNothing()
    {
        record().MeasureDate = QStringLiteral("05/03/2010");
        openDialog();
        replaceText("Reference", QStringLiteral("typed ref"));
        enterDate();
        // Escape in the picker closes the dialog as well and marks nothing changed.
        QTest::keyClick(DateFm(), Qt::Key_Escape);
        QVERIFY(!DateFm()->isVisible());
        QVERIFY(!frmZoneVariables()->isVisible());
        QCOMPARE(record().NightFlowReference, QStringLiteral("NF-1"));
        QVERIFY(TheZone().ZoneSaved);

        openDialog();
        // Reopened, the dialog refills from the record, so the typed reference is gone and the
        // picker stays hidden until Date is entered again.
        QTRY_COMPARE(QApplication::focusWidget(), edit("Reference"));
        QVERIFY(!DateFm()->isVisible());
        QCOMPARE(edit("Reference")->text(), QStringLiteral("NF-1"));
    }

    void leavingByAClickInTheDialogRefillsItButKeepsThePickedDate()
    {
        openPickerOn(QStringLiteral("05/03/2010"));
        replaceText("Reference", QStringLiteral("typed ref"));
        calendar()->setSelectedDate(QDate(2010, 3, 9));
        // Going back to the dialog refills it from the record, undoing the typed reference, but
        // the picked 9 March must still reach Date.
        frmZoneVariables()->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), frmZoneVariables());
        QTest::mouseClick(edit("AZNP"), Qt::LeftButton);
        QVERIFY(!DateFm()->isVisible());
        QCOMPARE(edit("Reference")->text(), QStringLiteral("NF-1"));
        QCOMPARE(edit("Date")->text(), QStringLiteral("09/03/2010"));
    }

    // Without a window manager a click reaches its target before the window under it becomes
    // active. A click anywhere outside the picker closes it all the same and writes the picked
    // date, which then survives the refill of the dialog's activation.
    void aClickOutsideThePickerClosesItWithoutAnActivationFirst_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("another box") << "AZNP";
        QTest::newRow("Save button") << "SaveBtn";
        QTest::newRow("the main window") << "MainGrid";
    }
    void aClickOutsideThePickerClosesItWithoutAnActivationFirst()
    {
        QFETCH(QString, target);
        frmMain()->show();
        openPickerOn(QStringLiteral("05/03/2010"));
        replaceText("Reference", QStringLiteral("typed ref"));
        calendar()->setSelectedDate(QDate(2010, 3, 9));
        // The picker is still the active window when the click arrives, so no activation closes it
        // beforehand.
        QCOMPARE(QApplication::activeWindow(), DateFm());
        QWidget* clicked = target == "MainGrid" ? frmMain()->findChild<QWidget*>(target)
                                                : frmZoneVariables()->findChild<QWidget*>(target);
        QVERIFY(clicked);
        QTest::mouseClick(clicked, Qt::LeftButton);
        QVERIFY(!DateFm()->isVisible());
        // Save hides the dialog, so the picked date is checked where Save stored it, in the
        // record.
        if (target == "SaveBtn") {
            QCOMPARE(record().MeasureDate, QStringLiteral("09/03/2010"));
            return;
        }
        QCOMPARE(edit("Date")->text(), QStringLiteral("09/03/2010"));
        frmZoneVariables()->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), frmZoneVariables());
        QCOMPARE(edit("Reference")->text(), QStringLiteral("NF-1"));
        QCOMPARE(edit("Date")->text(), QStringLiteral("09/03/2010"));
    }

    void aClickOnThePickerOrTheDateBoxKeepsItOpen()
    {
        openPickerOn(QStringLiteral("05/03/2010"));
        // One click falls inside the picker at (5, 5), the other on the Date box that owns it;
        // neither closes the picker.
        QTest::mouseClick(DateFm(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(edit("Date"), Qt::LeftButton);
        QVERIFY(DateFm()->isVisible());
    }

    void saveByItsAccessKeyInDateHidesThePickerAndStoresThePickedDate()
    {
        openPickerOn(QStringLiteral("05/03/2010"));
        calendar()->setSelectedDate(QDate(2010, 3, 9));
        frmZoneVariables()->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), frmZoneVariables());
        QCOMPARE(QApplication::focusWidget(), edit("Date"));
        QVERIFY(DateFm()->isVisible());
        // Alt+S is Save's access key; pressed with the focus in Date, it stores the date picked in
        // the calendar and marks the zone as changed.
        QTest::keyClick(edit("Date"), Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(!frmZoneVariables()->isVisible());
        QVERIFY(!DateFm()->isVisible());
        QCOMPARE(record().MeasureDate, QStringLiteral("09/03/2010"));
        QVERIFY(!TheZone().ZoneSaved);
    }

    void cancelHidesThePicker()
    {
        openPickerOn(QStringLiteral("05/03/2010"));
        frmZoneVariables()->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), frmZoneVariables());
        frmZoneVariables()->close();
        QVERIFY(!DateFm()->isVisible());
        // Closing the dialog stores nothing, so the record keeps the date it had.
        QCOMPARE(record().MeasureDate, QStringLiteral("05/03/2010"));
    }

    void dateTextsThatDoNotConvert_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QDate>("loaded");
        // The day is read from the first two characters, so "7/3/2010" gives "7/" and fails before
        // anything is applied, leaving 20 August 2001.
        QTest::newRow("day without leading zero")
            << "7/3/2010"
            << "''7/'' is not a valid integer value." << QDate(2001, 8, 20);
        // Parts are applied in order until one fails: here the day 5 is taken and the month fails,
        // giving 5 August 2001; in the next row day and month are taken and the year fails, giving
        // 5 March 2001.
        QTest::newRow("month fails after the day")
            << "05/xx/2010"
            << "''xx'' is not a valid integer value." << QDate(2001, 8, 5);
        QTest::newRow("year fails after day and month")
            << "05/03/20x0"
            << "''20x0'' is not a valid integer value." << QDate(2001, 3, 5);
    }
    void dateTextsThatDoNotConvert()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(QDate, loaded);
        // Opening on 20/08/2001 and leaving by Escape puts a known date in the calendar before the
        // text that fails is read.
        openPickerOn(QStringLiteral("20/08/2001"));
        QTest::keyClick(DateFm(), Qt::Key_Escape);
        openPickerOn(text);
        QCOMPARE(Prompts::lastMessage(), message);
        QVERIFY(DateFm()->isVisible());
        QCOMPARE(calendar()->selectedDate(), loaded);
        // In every row the month list and year spin stay on August 2001, even where the calendar's
        // selection has moved.
        QCOMPARE(monthCombo()->currentText(), QStringLiteral("August"));
        QCOMPARE(yearSpin()->value(), 2001);
    }

    void partsTheCalendarCannotTake_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("loaded");
        const QString august = QStringLiteral("20/08/2001");
        // A day past the month's end clamps to its last day, 28 in February 2010, while 29
        // February stands in the leap year 2012.
        QTest::newRow("31st of February clamps") << august << "31/02/2010" << QDate(2010, 2, 28);
        QTest::newRow("29th of February, leap year") << "20/02/2010"
                                                     << "29/02/2012" << QDate(2012, 2, 29);
        // On November, which has 30 days, 31/12/2001 still gives the 31st, so the day is not
        // clamped to the month shown before.
        QTest::newRow("31st read while on a short month") << "20/11/2001"
                                                          << "31/12/2001" << QDate(2001, 12, 31);
        // Parts out of range, a day of 0, a month outside 1 to 12, a year of 0 or no year, keep
        // what the calendar had before, with no message.
        QTest::newRow("day 0 keeps the day") << august << "00/03/2010" << QDate(2010, 3, 20);
        QTest::newRow("negative month keeps the month")
            << august << "05/-1/2010" << QDate(2010, 8, 5);
        QTest::newRow("month 13 keeps the month") << august << "05/13/2010" << QDate(2010, 8, 5);
        QTest::newRow("year 0 keeps the year") << august << "05/03/0" << QDate(2001, 3, 5);
        QTest::newRow("no year keeps the year") << august << "05/03" << QDate(2001, 3, 5);
        // "05/03/201099" reads only "2010" as its year, so the trailing digits are ignored.
        QTest::newRow("only characters 7-10 are the year")
            << august << "05/03/201099" << QDate(2010, 3, 5);
    }
    void partsTheCalendarCannotTake()
    {
        QFETCH(QString, before);
        QFETCH(QString, text);
        QFETCH(QDate, loaded);
        openPickerOn(before);
        QTest::keyClick(DateFm(), Qt::Key_Escape);
        openPickerOn(text);
        QVERIFY(Prompts::shownMessages().isEmpty());
        QCOMPARE(calendar()->selectedDate(), loaded);
    }

    void clickingADayPicksIt_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<bool>("lastShown");
        QTest::addColumn<QDate>("picked");
        QTest::addColumn<QString>("month");
        QTest::newRow("a day of the month") << "9" << false << QDate(2010, 3, 9) << "March";
        QTest::newRow("a day of the next month") << "1" << true << QDate(2010, 4, 1) << "April";
    }
    void clickingADayPicksIt()
    {
        QFETCH(QString, day);
        QFETCH(bool, lastShown);
        QFETCH(QDate, picked);
        QFETCH(QString, month);
        openPickerOn(QStringLiteral("05/03/2010"));
        auto* view = calendar()->findChild<QTableView*>();
        QModelIndex cell;
        // The first row of the calendar's table holds the weekday names, so days are looked for
        // from the second row on.
        for (int row = 1; row < view->model()->rowCount(); ++row)
            for (int column = 0; column < view->model()->columnCount(); ++column) {
                const QModelIndex index = view->model()->index(row, column);
                // The grid also shows days of the months on either side, so a text such as "1" can
                // appear twice; lastShown takes the last match, here 1 April, and otherwise the
                // first match is kept.
                if (index.data().toString() == day && (lastShown || !cell.isValid()))
                    cell = index;
            }
        QVERIFY(cell.isValid());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        QCOMPARE(calendar()->selectedDate(), picked);
        QCOMPARE(monthCombo()->currentText(), month);
        // After a click on a day the focus is back on the picker window, so Tab still leaves it.
        QCOMPARE(QApplication::focusWidget(), DateFm());
        leaveByTab();
        QCOMPARE(edit("Date")->text(), TDateFm::DateText(picked));
    }

    void monthListAndYearSpinKeepTheDay()
    {
        openPickerOn(QStringLiteral("15/01/2010"));
        // Down in the month list moves to February and keeps the 15th.
        QTest::keyClick(monthCombo(), Qt::Key_Down);
        QCOMPARE(calendar()->selectedDate(), QDate(2010, 2, 15));

        QStyleOptionSpinBox option;
        option.initFrom(yearSpin());
        option.subControls = QStyle::SC_SpinBoxUp;
        // The arrow's place comes from the style, so the click lands on the up arrow in any style.
        const QRect up = yearSpin()->style()->subControlRect(QStyle::CC_SpinBox, &option,
                                                             QStyle::SC_SpinBoxUp, yearSpin());
        QTest::mouseClick(yearSpin(), Qt::LeftButton, {}, up.center());
        QCOMPARE(yearSpin()->value(), 2011);
        QCOMPARE(calendar()->selectedDate(), QDate(2011, 2, 15));
        QCOMPARE(QApplication::focusWidget(), DateFm());

        // Digits typed into the year spin leave it at 2011, so the year changes only through its
        // arrows.
        QTest::keyClicks(yearSpin(), QStringLiteral("1999"));
        QCOMPARE(yearSpin()->value(), 2011);
        leaveByTab();
        QCOMPARE(edit("Date")->text(), QStringLiteral("15/02/2011"));
    }

    void aMonthWithoutTheDayTakesItsLastDay()
    {
        openPickerOn(QStringLiteral("31/01/2012"));
        QTest::keyClick(monthCombo(), Qt::Key_Down);
        // The 31st does not exist in February, so the month change takes the last day, the 29th in
        // the leap year 2012; stepping the year down to 2011 gives the 28th.
        QCOMPARE(calendar()->selectedDate(), QDate(2012, 2, 29));
        yearSpin()->stepDown();
        QCOMPARE(calendar()->selectedDate(), QDate(2011, 2, 28));
    }
};

KORVANE_GUI_TEST_MAIN(TestDatePicker)
#include "tst_datepicker.moc"

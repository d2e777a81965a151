#pragma once

#include <QPointer>
#include <QWidget>

class QCalendarWidget;
class QComboBox;
class QDate;
class QKeyEvent;
class QLineEdit;
class QSpinBox;

// The pop-up month calendar of a Date box (the zone variables dialog's). It reads the box when
// it is shown and writes the chosen date back whenever it hides; how the date entry ends it
// tells its caller through its signals. Date texts have the fixed form dd<sep>mm<sep>year: the
// day and month two digits each, the year unpadded.
class TDateFm : public QWidget
{
    Q_OBJECT

public:
    explicit TDateFm(QWidget* parent = nullptr);

    // The separator of the regional short date format, "/" when it has none.
    static QString DateSeparator();
    // Replaces the regional separator (for tests); an empty text goes back to the regional one.
    static void OverrideDateSeparator(const QString& separator);
    static QString DateText(const QDate& date);

    // The box the picker serves; a click in it is no click outside the picker.
    void SetDateBox(QLineEdit* box);

    void FormShow();
    void FormHide();
    void CalendarChange();
    void MonthComboChange(int index);
    void YearSpinChange(int year);

signals:
    // Tab or Shift+Tab ends the date entry: first LeavingByTab, while the picker is still shown,
    // then LeftByTab once it has hidden, `backwards` for Shift+Tab.
    void LeavingByTab();
    void LeftByTab(bool backwards);
    // Escape ended the date entry; the picker has hidden.
    void LeftByEscape();
    // A click outside the picker ends the date entry; the picker hides next.
    void LeavingByClick();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool CNKeyDown(const QKeyEvent* key);
    void leaveByTab(bool backwards);
    void leaveByEscape();
    void leaveByClick();
    bool isOutside(const QObject* receiver) const;
    void loadDateText(const QString& text);
    void setCalendarDate(int year, int month, int day);
    void showCalendarMonthAndYear();
    void keepFocusOnWindow();

    QCalendarWidget* Calendar = nullptr;
    QComboBox* MonthCombo = nullptr;
    QSpinBox* YearSpin = nullptr;
    QPointer<QLineEdit> m_dateBox;
    bool loading = false;
};

#pragma once

#include <QWidget>

class QCalendarWidget;
class QComboBox;
class QDate;
class QKeyEvent;
class QSpinBox;

// The pop-up month calendar of the zone variables dialog's Date box. It reads the box when it
// is shown and writes the chosen date back whenever it hides. Date texts have the fixed form
// dd<sep>mm<sep>year: the day and month two digits each, the year unpadded.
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

    void FormShow();
    void FormHide();
    void CalendarChange();
    void MonthComboChange(int index);
    void YearSpinChange(int year);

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
    bool loading = false;
};

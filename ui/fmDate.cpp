#include "ui/fmDate.h"

#include "analysis/uMeasureDate.h"
#include "model/uValueText.h"
#include "ui/uGuard.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QVBoxLayout>
#include <optional>

namespace {

constexpr int PickerWidth = 228;
constexpr int PickerHeight = 248;
// Years whose text reads back from characters 7-10.
constexpr int FirstYear = 1;
constexpr int LastYear = 9999;

QString& separatorOverride()
{
    static QString separator;
    return separator;
}

QLabel* boldLabel(const QString& text)
{
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// A part of the date text; a part missing from a short text is empty and is not applied.
std::optional<int> datePart(const QString& text, int position, int length)
{
    const QString part = text.mid(position, length);
    if (part.isEmpty())
        return std::nullopt;
    return IntegerValue(part);
}

} // namespace

TDateFm::TDateFm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DateFm"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFocusPolicy(Qt::ClickFocus);
    setFixedSize(PickerWidth, PickerHeight);

    Calendar = new QCalendarWidget;
    Calendar->setObjectName(QStringLiteral("Calendar"));
    Calendar->setAccessibleName(QStringLiteral("Day"));
    Calendar->setFirstDayOfWeek(Qt::Sunday);
    Calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    Calendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    Calendar->setNavigationBarVisible(false);
    Calendar->setDateRange(QDate(FirstYear, 1, 1), QDate(LastYear, 12, 31));

    MonthCombo = new QComboBox;
    MonthCombo->setObjectName(QStringLiteral("MonthCombo"));
    MonthCombo->setAccessibleName(QStringLiteral("Month"));
    MonthCombo->addItems({"January", "February", "March", "April", "May", "June", "July", "August",
                          "September", "October", "November", "December"});
    MonthCombo->setMaxVisibleItems(12);

    YearSpin = new QSpinBox;
    YearSpin->setObjectName(QStringLiteral("YearSpin"));
    YearSpin->setAccessibleName(QStringLiteral("Year"));
    YearSpin->setRange(FirstYear, LastYear);
    YearSpin->setAlignment(Qt::AlignRight);
    if (auto* yearText = YearSpin->findChild<QLineEdit*>())
        yearText->setReadOnly(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->setSpacing(2);
    layout->addWidget(boldLabel(QStringLiteral("Day")));
    layout->addWidget(Calendar, 1);
    auto* monthAndYear = new QGridLayout;
    monthAndYear->setHorizontalSpacing(6);
    monthAndYear->setVerticalSpacing(1);
    monthAndYear->addWidget(boldLabel(QStringLiteral("Month")), 0, 0);
    monthAndYear->addWidget(boldLabel(QStringLiteral("Year")), 0, 1);
    monthAndYear->addWidget(MonthCombo, 1, 0);
    monthAndYear->addWidget(YearSpin, 1, 1);
    monthAndYear->setColumnStretch(0, 3);
    monthAndYear->setColumnStretch(1, 2);
    layout->addLayout(monthAndYear);

    // The keys that end the date entry must reach the picker itself, never a control.
    for (QWidget* control : findChildren<QWidget*>())
        control->setFocusPolicy(Qt::NoFocus);

    connect(Calendar, &QCalendarWidget::selectionChanged, this, &TDateFm::CalendarChange);
    connect(MonthCombo, &QComboBox::activated, this, &TDateFm::MonthComboChange);
    connect(YearSpin, &QSpinBox::valueChanged, this, &TDateFm::YearSpinChange);
}

QString TDateFm::DateSeparator()
{
    const QString& override = separatorOverride();
    return override.isEmpty() ? RegionalDateSeparator() : override;
}

void TDateFm::OverrideDateSeparator(const QString& separator)
{
    separatorOverride() = separator;
}

QString TDateFm::DateText(const QDate& date)
{
    const QString separator = DateSeparator();
    return QStringLiteral("%1%2%3%4%5")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(separator)
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(separator)
        .arg(date.year());
}

void TDateFm::SetDateBox(QLineEdit* box)
{
    m_dateBox = box;
}

void TDateFm::FormShow()
{
    const QString text = m_dateBox ? m_dateBox->text() : QString();
    if (text.isEmpty())
        Calendar->setSelectedDate(QDate::currentDate());
    else
        loadDateText(text);
    showCalendarMonthAndYear();
}

void TDateFm::FormHide()
{
    if (m_dateBox)
        m_dateBox->setText(DateText(Calendar->selectedDate()));
}

void TDateFm::CalendarChange()
{
    // A click on a day of the neighbouring month turns the page; keep the list and spin box
    // showing the calendar's month.
    if (!loading)
        showCalendarMonthAndYear();
    keepFocusOnWindow();
}

void TDateFm::MonthComboChange(int index)
{
    const QDate date = Calendar->selectedDate();
    setCalendarDate(date.year(), index + 1, date.day());
    keepFocusOnWindow();
}

void TDateFm::YearSpinChange(int year)
{
    const QDate date = Calendar->selectedDate();
    setCalendarDate(year, date.month(), date.day());
    keepFocusOnWindow();
}

bool TDateFm::event(QEvent* event)
{
    // Ahead of QWidget, which would spend Tab on moving between controls.
    if (event->type() == QEvent::KeyPress && CNKeyDown(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::event(event);
}

// While shown, the picker watches every mouse press of the program: a press outside it ends the
// date entry whether or not the window system has moved the activation first.
void TDateFm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    qApp->installEventFilter(this);
    keepFocusOnWindow();
    Guarded([this] { FormShow(); });
}

void TDateFm::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    qApp->removeEventFilter(this);
    FormHide();
}

bool TDateFm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && isVisible() && isOutside(watched))
        leaveByClick();
    return QWidget::eventFilter(watched, event);
}

// A widget of the picker, of one of its pop-ups (the month list), or the Date box it serves is
// inside; any other widget of the program is outside.
bool TDateFm::isOutside(const QObject* receiver) const
{
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    if (!widget || widget == m_dateBox)
        return false;
    for (; widget; widget = widget->parentWidget()) {
        if (widget == this)
            return false;
    }
    return true;
}

void TDateFm::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

bool TDateFm::CNKeyDown(const QKeyEvent* key)
{
    const Qt::KeyboardModifiers shiftState = key->modifiers() & ~Qt::KeypadModifier;
    switch (key->key()) {
    case Qt::Key_Tab:
        leaveByTab(shiftState == Qt::ShiftModifier);
        return true;
    case Qt::Key_Backtab:
        leaveByTab(shiftState == Qt::ShiftModifier || shiftState == Qt::NoModifier);
        return true;
    case Qt::Key_Escape:
        leaveByEscape();
        return true;
    default:
        return false;
    }
}

void TDateFm::leaveByTab(bool backwards)
{
    // Said before hiding, so the caller keeps its unsaved edits when it becomes active again.
    emit LeavingByTab();
    hide();
    emit LeftByTab(backwards);
}

void TDateFm::leaveByEscape()
{
    hide();
    emit LeftByEscape();
}

void TDateFm::leaveByClick()
{
    emit LeavingByClick();
    hide();
}

// Day, month and year are applied in that order, so a part that fails to convert leaves the
// parts before it applied. The day read from the text is kept for the later parts: the 31st
// read while the calendar shows February still gives the 31st of a longer month.
void TDateFm::loadDateText(const QString& text)
{
    QScopedValueRollback guard(loading, true);
    int wantedDay = Calendar->selectedDate().day();
    if (const auto day = datePart(text, 0, 2)) {
        if (*day > 0)
            wantedDay = *day;
        const QDate date = Calendar->selectedDate();
        setCalendarDate(date.year(), date.month(), wantedDay);
    }
    if (const auto month = datePart(text, 3, 2)) {
        const QDate date = Calendar->selectedDate();
        setCalendarDate(date.year(), *month, wantedDay);
    }
    if (const auto year = datePart(text, 6, 4)) {
        const QDate date = Calendar->selectedDate();
        setCalendarDate(*year, date.month(), wantedDay);
    }
}

// A day the month lacks becomes the month's last day; a month or year the calendar cannot show
// leaves that part as it is.
void TDateFm::setCalendarDate(int year, int month, int day)
{
    const QDate current = Calendar->selectedDate();
    if (year < FirstYear || year > LastYear)
        year = current.year();
    if (month < 1 || month > 12)
        month = current.month();
    if (day < 1)
        day = current.day();
    day = qMin(day, QDate(year, month, 1).daysInMonth());
    Calendar->setSelectedDate(QDate(year, month, day));
}

void TDateFm::showCalendarMonthAndYear()
{
    const QDate date = Calendar->selectedDate();
    const QSignalBlocker blockMonth(MonthCombo);
    const QSignalBlocker blockYear(YearSpin);
    MonthCombo->setCurrentIndex(date.month() - 1);
    YearSpin->setValue(date.year());
}

void TDateFm::keepFocusOnWindow()
{
    setFocus(Qt::OtherFocusReason);
}

/*
 * Builds a fixed-size dialog of eight boxes, in two rows of four, over the current zone record. It
 * fills them from that record and, on Save, reads them into RecordInputs handed to the history as
 * an EditRecordStep. The Date box works with a shared TDateFm: focus moving into Date within the
 * window places and shows the picker under it, and focus leaving hides it. The picker's signals
 * bring the focus back or close the dialog. Two flags protect a picked date from the refills
 * caused by activation and document changes: DateChanged skips a whole fill, and keepDate skips
 * the Date box for one fill.
 */
#include "ui/fmZoneVariables.h"

#include "model/uValueText.h"
#include "model/uZoneDocument.h"
#include "ui/fmDate.h"
#include "ui/uBoxValues.h"
#include "ui/uDialogButtons.h"
#include "ui/uGuard.h"
#include "ui/uPrompts.h"
#include "ui/uUndoCommands.h"
#include "ui/uZoneHistory.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <iterator>

namespace {

constexpr int ClientWidth = 437;
constexpr int ClientHeight = 175;
// The number of decimal places shown for AZNP, measured minimum night flow and mains length.
constexpr int RealDecimals = 3;
// The floor for the shared column width; wider captions raise it.
constexpr int MinimumBoxWidth = 95;
// The height of the empty grid row 2, between the first row of boxes (grid rows 0 and 1) and the
// second (rows 3 and 4).
constexpr int RowGap = 8;

const QString NoRecordMessage =
    QStringLiteral("The zone has no measurement records, so nothing was stored.");

// Stored all the same: the user may mean it.
const QString AznpWarning = QStringLiteral(
    "The AZNP saved is 0 or less. The burst count is then 0, and the background losses may "
    "have no real value (shown as n/a).");

// The narrowest width at which `text` wraps to at most two lines.
int twoLineWidth(const QFontMetrics& metrics, const QString& text)
{
    // Starts from the one-line width, then for each space takes the wider of the text before and
    // after it, keeping the smallest. For "Number of Properties" the split after "of" gives
    // "Number of" and "Properties", and the narrower of the two splits' wider parts wins.
    int best = metrics.horizontalAdvance(text);
    for (qsizetype space = text.indexOf(u' '); space >= 0; space = text.indexOf(u' ', space + 1)) {
        const int wider = qMax(metrics.horizontalAdvance(text.left(space)),
                               metrics.horizontalAdvance(text.mid(space + 1)));
        best = qMin(best, wider);
    }
    return best;
}

// Focus that moves between the dialog's own controls, as opposed to focus that comes and goes
// with the window's activation or a context menu.
bool focusMovedInsideWindow(const QEvent* event)
{
    // Called only for FocusIn and FocusOut events, which Qt delivers as QFocusEvent.
    const auto reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

} // namespace

TfrmZoneVariables::TfrmZoneVariables(TZoneHistory& history, TDateFm& datePicker, QWidget* parent)
    : TWindowBase(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint,
                  FirstPlace::OnMainWindow),
      m_history(history), DateFm(datePicker)
{
    setObjectName(QStringLiteral("frmZoneVariables"));
    setWindowTitle(QStringLiteral("Zone Infrastructure Variables"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildPanel());
    layout->addStretch();
    layout->addWidget(buildButtonStrip());

    const QSize hint = sizeHint();
    setFixedSize(qMax(ClientWidth, hint.width()), qMax(ClientHeight, hint.height()));

    // Comes after buildPanel, since Date exists only from there on.
    DateFm.SetDateBox(Date);
    // Tab out of the picker sets DateChanged first, so the activation on returning here does not
    // refill the boxes over the date just picked.
    connect(&DateFm, &TDateFm::LeavingByTab, this, &TfrmZoneVariables::SetDateChanged);
    connect(&DateFm, &TDateFm::LeftByTab, this, &TfrmZoneVariables::ReturnFromDatePicker);
    connect(&DateFm, &TDateFm::LeftByEscape, this, &TfrmZoneVariables::CloseFromDatePicker);
    connect(&DateFm, &TDateFm::LeavingByClick, this, &TfrmZoneVariables::leaveDatePickerByClick);
    connect(&history.Document(), &TZoneDocument::Changed, this, [this] {
        if (isVisible())
            FormActivate();
    });
}

QFrame* TfrmZoneVariables::buildPanel()
{
    // Two rows of four, in tab order.
    const BoxSpec boxes[] = {
        {"Night Flow Reference", "Reference", "Measurement Reference Number",
         &TfrmZoneVariables::Reference},
        {"Measurement Date", "Date", "Date of Measurement", &TfrmZoneVariables::Date},
        {"AZNP", "AZNP", "Average Night Zone Pressure", &TfrmZoneVariables::AZNP, "m"},
        {"Measured Minimum Night Flow", "MeasuredMinNF", "Measured Minimum Night Flow",
         &TfrmZoneVariables::MeasuredMinNF, "m³/hr"},
        {"Length of Mains (km)", "MainLength", "Mains Length", &TfrmZoneVariables::MainLength,
         "km"},
        {"Number of Connections", "Connections", "Number of Connections",
         &TfrmZoneVariables::Connections},
        {"Number of Properties", "Properties", "Number of Properties",
         &TfrmZoneVariables::Properties},
        {"Residential Population", "Pop", "Population", &TfrmZoneVariables::Pop},
    };

    auto* panel = new QFrame;
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    // Every column gets the same width: at least 95, or the widest caption's two-line width.
    int columnWidth = MinimumBoxWidth;
    for (const BoxSpec& box : boxes)
        columnWidth = qMax(columnWidth, twoLineWidth(panel->fontMetrics(), box.label));

    auto* grid = new QGridLayout(panel);
    grid->setVerticalSpacing(2);
    grid->setRowMinimumHeight(2, RowGap);
    QLineEdit* previous = nullptr;
    for (int i = 0; i < int(std::size(boxes)); ++i) {
        // The first four boxes take grid row 0 and the rest row 3, in column i % 4; Connections,
        // at i = 5, lands in row 3, column 1. The tab order follows the array.
        QLineEdit* edit = addBox(grid, i < 4 ? 0 : 3, i % 4, columnWidth, boxes[i]);
        if (previous)
            QWidget::setTabOrder(previous, edit);
        previous = edit;
    }
    // Reference holds text, so it overrides the right alignment addBox gives every box.
    Reference->setAlignment(Qt::AlignLeft);
    // The filter on Date is what shows and hides the picker.
    Date->installEventFilter(this);
    return panel;
}

QLineEdit* TfrmZoneVariables::addBox(QGridLayout* grid, int row, int column, int width,
                                     const BoxSpec& spec)
{
    auto* box = new QLineEdit;
    box->setObjectName(QString::fromLatin1(spec.name));
    box->setToolTip(QString::fromLatin1(spec.hint));
    box->setAccessibleName(QString::fromLatin1(spec.label));
    box->setAlignment(Qt::AlignRight);
    box->setFixedWidth(width);
    this->*spec.edit = box;

    auto* caption = new QLabel(QString::fromLatin1(spec.label));
    caption->setWordWrap(true);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    caption->setFixedWidth(width);
    // At least two lines high and bottom-aligned, so one-line and two-line captions end level
    // above their boxes.
    caption->setMinimumHeight(2 * caption->fontMetrics().lineSpacing());
    caption->setBuddy(box);
    grid->addWidget(caption, row, column);
    const QString unitText = QString::fromUtf8(spec.unit);
    if (unitText.isEmpty()) {
        grid->addWidget(box, row + 1, column);
        return box;
    }
    // The unit takes its room from the box, so that the columns keep their width.
    auto* unit = new QLabel(unitText);
    unit->setObjectName(QString::fromLatin1(spec.name) + QStringLiteral("Unit"));
    // The box, the spacing and the unit add up to the column width: with width 120 and a unit 20
    // wide, the box gets 120 − 20 − 4 = 96.
    box->setFixedWidth(width - unit->sizeHint().width() - 4);
    auto* cell = new QHBoxLayout;
    cell->setSpacing(4);
    cell->addWidget(box);
    cell->addWidget(unit);
    grid->addLayout(cell, row + 1, column);
    return box;
}

QWidget* TfrmZoneVariables::buildButtonStrip()
{
    QWidget* strip = SaveCancelStrip(SaveBtn, CancelBtn);
    connect(SaveBtn, &QPushButton::clicked, this, Guard(this, &TfrmZoneVariables::SaveBtnClick));
    connect(CancelBtn, &QPushButton::clicked, this, &TfrmZoneVariables::CancelBtnClick);
    return strip;
}

void TfrmZoneVariables::FormActivate()
{
    const ZoneRec* record = m_history.Document().CurrentZone();
    // With no record the boxes stay as they are. The same holds while DateChanged is set, until a
    // deactivation, a hide or the next entry into Date clears it.
    if (!record || DateChanged)
        return;
    Reference->setText(record->NightFlowReference);
    // keepDate spares only the Date box, and only for this one fill.
    if (!keepDate)
        Date->setText(record->MeasureDate);
    keepDate = false;
    AZNP->setText(FixedText(RealDecimals, record->AZNP));
    MeasuredMinNF->setText(FixedText(RealDecimals, record->MeasuredMinNF));
    MainLength->setText(FixedText(RealDecimals, record->MainsLength));
    Connections->setText(QString::number(record->NumConnections));
    Properties->setText(QString::number(record->NumProperties));
    Pop->setText(QString::number(record->Population));
}

void TfrmZoneVariables::FormDeactivate()
{
    DateChanged = false;
}

void TfrmZoneVariables::SaveBtnClick()
{
    // Save through its access key leaves the focus in Date and the picker open; the date
    // picked there is what the user means to store.
    if (DateFm.isVisible()) {
        hideDatePicker();
        Reference->setFocus();
    }
    TZoneDocument& document = m_history.Document();
    // CurrentZone may be null when the zone has no records; nothing is stored then.
    const ZoneRec* record = document.CurrentZone();
    if (!record) {
        Prompts::inform(this, NoRecordMessage);
        return;
    }
    // Every box is read before anything is stored: a box that does not convert stores nothing.
    RecordInputs changed = InputsOf(*record);
    changed.NightFlowReference = Reference->text();
    changed.MeasureDate = Date->text();
    changed.AZNP = RealBoxValue(AZNP);
    changed.MeasuredMinNF = RealBoxValue(MeasuredMinNF);
    changed.MainsLength = RealBoxValue(MainLength);
    changed.NumConnections = WholeBoxValue(Connections);
    changed.NumProperties = WholeBoxValue(Properties);
    changed.Population = WholeBoxValue(Pop);
    // The index names the step, as Edit followed by RecordName, and tells it which record to
    // change.
    const int index = document.IndexOfZone(record);
    // Read before changed is moved into the step; the warning comes after storing and does not
    // stop the hide.
    const bool warnAznp = changed.AZNP <= 0;
    m_history.Do(new EditRecordStep(document, QStringLiteral("Edit ") + RecordName(document, index),
                                    index, std::move(changed)));
    if (warnAznp)
        Prompts::warn(this, AznpWarning);
    hide();
}

void TfrmZoneVariables::CancelBtnClick()
{
    // The picker is a separate window, so it is hidden first; otherwise it would stay on screen
    // after the dialog.
    hideDatePicker();
    hide();
}

void TfrmZoneVariables::DateEnter()
{
    placeDatePicker();
    // Resets the flags on each visit to Date, so a flag from an earlier visit cannot hold back a
    // fill.
    DateChanged = false;
    keepDate = false;
    ShowForm(&DateFm);
}

void TfrmZoneVariables::DateExit()
{
    hideDatePicker();
}

void TfrmZoneVariables::SetDateChanged()
{
    DateChanged = true;
}

void TfrmZoneVariables::ReturnFromDatePicker(bool toReference)
{
    // Takes the activation back from the picker, then focuses Date's tab neighbour with the reason
    // that matches the direction.
    raise();
    activateWindow();
    (toReference ? Reference : AZNP)
        ->setFocus(toReference ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

void TfrmZoneVariables::CloseFromDatePicker()
{
    // Reference takes the focus before the hide, so the next opening starts there.
    Reference->setFocus();
    CancelBtnClick();
}

void TfrmZoneVariables::KeepDateOnNextFill()
{
    keepDate = true;
}

// With a window manager the dialog becomes active before a click on it arrives; without one the
// click comes first, and the activation that follows refills the dialog: the date the picker
// writes must survive that fill.
void TfrmZoneVariables::leaveDatePickerByClick()
{
    if (!isActiveWindow())
        KeepDateOnNextFill();
}

bool TfrmZoneVariables::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Date) {
        if (event->type() == QEvent::FocusIn && focusMovedInsideWindow(event))
            DateEnter();
        else if (event->type() == QEvent::FocusOut && focusMovedInsideWindow(event))
            DateExit();
    }
    // Date's events still go on to Date, since QWidget's filter stops none.
    return QWidget::eventFilter(watched, event);
}

void TfrmZoneVariables::ShowStep()
{
    // Cancel is focused on the first show only; later shows keep the focus where it was left.
    if (!shownBefore) {
        CancelBtn->setFocus();
        shownBefore = true;
    }
    FormActivate();
}

void TfrmZoneVariables::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Hides made by the window system, such as minimising, keep the flags; a hide by the program
    // clears both.
    if (!event->spontaneous()) {
        FormDeactivate();
        keepDate = false;
    }
}

void TfrmZoneVariables::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Follow the dialog without taking the activation: that would fight a window drag.
    if (DateFm.isVisible()) {
        placeDatePicker();
        DateFm.raise();
    }
}

void TfrmZoneVariables::closeEvent(QCloseEvent* event)
{
    // A close from the title bar also hides the picker.
    hideDatePicker();
    event->accept();
}

void TfrmZoneVariables::placeDatePicker()
{
    // Places the picker just under Date's lower-left corner, in screen coordinates, because the
    // picker is its own window.
    DateFm.move(Date->mapToGlobal(QPoint(0, Date->height() + 1)));
}

void TfrmZoneVariables::hideDatePicker()
{
    DateFm.hide();
}

/*
 * Builds a fixed-size window for the zone name and four groups of constant rows, each row laid out
 * from a ValueRow entry that also binds its box to a member. FormActivate copies the document's
 * constants into the boxes. Save reads every box into a copy of those constants, hands it to the
 * history as an EditConstantsStep, then hides. While the window is visible any document change
 * refills it, and each show focuses Cancel and refills too.
 */
#include "ui/fmZoneConstants.h"

#include "model/uValueText.h"
#include "model/uZoneDocument.h"
#include "ui/uBoxValues.h"
#include "ui/uDialogButtons.h"
#include "ui/uGuard.h"
#include "ui/uUndoCommands.h"
#include "ui/uZoneHistory.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// These are lower bounds only: setFixedSize takes the larger of these and the layout's size hint.
constexpr int ClientWidth = 348;
constexpr int ClientHeight = 530;
constexpr int ValueDecimals = 2;
constexpr int EditWidth = 70;

// Makes a bold caption; the caller picks the horizontal alignment, and vertical centring is always
// added.
QLabel* headingLabel(const QString& text, Qt::Alignment alignment = Qt::AlignCenter)
{
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

QLabel* rangeLabel(const char* text)
{
    auto* label = new QLabel(QString::fromUtf8(text));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

TfrmZoneConstants::TfrmZoneConstants(TZoneHistory& history, QWidget* parent)
    : TWindowBase(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint,
                  FirstPlace::OnMainWindow),
      m_history(history)
{
    setObjectName(QStringLiteral("frmZoneConstants"));
    setWindowTitle(QStringLiteral("Zone Constants"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildGeneralGroup());
    // Each row gives, in ValueRow order, the item caption, the low, default and high captions, the
    // member to bind, and the box's object name, tooltip, accessible name and unit.
    layout->addWidget(buildValueGroup(
        QStringLiteral("Background Loss Parameters"),
        {{"Mains", "20", "40", "60", &TfrmZoneConstants::MainLoss, "MainLoss",
          "Mains Loss Coefficient", "Mains losses (l/hr/km)", "l/hr/km"},
         {"Connections", "1", "3", "5", &TfrmZoneConstants::ConnLoss, "ConnLoss",
          "Connection Loss Coefficient", "Connection losses (l/hr/conn)", "l/hr/conn"},
         {"Properties", "0.5", "1.0", "1.5", &TfrmZoneConstants::PropLoss, "PropLoss",
          "Property Loss Coefficient", "Property losses (l/hr/prop)", "l/hr/prop"}}));
    layout->addWidget(
        buildValueGroup(QStringLiteral("Equivalent Service Pipe Burst @ 50m"),
                        {{"ESPB @ 50m (m³/hr)", "1", "1.6", "3", &TfrmZoneConstants::ESPB, "ESPB",
                          "Equivalent Service Pipe Burst @ 50m", "ESPB @ 50m (m³/hr)", "m³/hr"}}));
    // These two rows give no unit, so the unit label beside their boxes is empty.
    layout->addWidget(
        buildValueGroup(QStringLiteral("Pressure Correction Factors"),
                        {{"Background Leakage", "0.5", "1.5", "1.5", &TfrmZoneConstants::PCFBack,
                          "PCFBack", "Background Leakage Pressure Correction Factor",
                          "Background leakage pressure correction factor"},
                         {"Burst Leakage", "0.5", "0.5", "1.5", &TfrmZoneConstants::PCFBurst,
                          "PCFBurst", "Burst Leakage Pressure Correction Factor",
                          "Burst leakage pressure correction factor"}}));
    layout->addWidget(buildValueGroup(
        QStringLiteral("Assessed Night Use"),
        {{"Population Active (%)", "0", "6", "10", &TfrmZoneConstants::ActivePop, "ActivePop",
          "Active Population", "Population active (%)", "%"},
         {"Unit Consumption (litres/hr)", "0", "10", "20", &TfrmZoneConstants::UnitConsumption,
          "UnitConsumption", "Unit Consumption", "Unit consumption (litres/hr)", "l/hr"}}));
    layout->addStretch();
    layout->addWidget(buildButtonStrip());

    // Taken after every group and the button strip are in the layout, so the hint covers them all.
    const QSize hint = sizeHint();
    setFixedSize(qMax(ClientWidth, hint.width()), qMax(ClientHeight, hint.height()));
    // A hidden window is not refilled here; ShowStep and ActivateStep refill it when it next
    // appears.
    connect(&history.Document(), &TZoneDocument::Changed, this, [this] {
        if (isVisible())
            FormActivate();
    });
}

QGroupBox* TfrmZoneConstants::buildGeneralGroup()
{
    auto* group = new QGroupBox(QStringLiteral("General"));
    auto* row = new QHBoxLayout(group);
    ZoneEdit = new QLineEdit;
    ZoneEdit->setObjectName(QStringLiteral("ZoneEdit"));
    ZoneEdit->setAccessibleName(QStringLiteral("Zone Number"));
    auto* label = new QLabel(QStringLiteral("Zone Number"));
    label->setBuddy(ZoneEdit);
    row->addWidget(label);
    row->addWidget(ZoneEdit, 1);
    return group;
}

QGroupBox* TfrmZoneConstants::buildValueGroup(const QString& caption,
                                              std::initializer_list<ValueRow> rows)
{
    auto* group = new QGroupBox(caption);
    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(4);
    // Row 0 spans columns 1 to 3 so that Recommended Range stands over Low, Default and High. Row
    // 1 holds the headings, data rows start at row 2, and column 5 holds the units with no
    // heading.
    grid->addWidget(headingLabel(QStringLiteral("Recommended Range")), 0, 1, 1, 3);
    grid->addWidget(headingLabel(QStringLiteral("Item"), Qt::AlignLeft), 1, 0);
    grid->addWidget(headingLabel(QStringLiteral("Low")), 1, 1);
    grid->addWidget(headingLabel(QStringLiteral("Default")), 1, 2);
    grid->addWidget(headingLabel(QStringLiteral("High")), 1, 3);
    grid->addWidget(headingLabel(QStringLiteral("Value")), 1, 4);
    int row = 2;
    for (const ValueRow& values : rows)
        addValueRow(grid, row++, values);
    // Only the item column grows when the group is wider than its contents.
    grid->setColumnStretch(0, 1);
    return group;
}

void TfrmZoneConstants::addValueRow(QGridLayout* grid, int row, const ValueRow& values)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(values.editName));
    edit->setAlignment(Qt::AlignRight);
    edit->setToolTip(QString::fromUtf8(values.hint));
    edit->setAccessibleName(QString::fromUtf8(values.field));
    edit->setFixedWidth(EditWidth);
    // Stores the new box in the member the row names, e.g. MainLoss, which FormActivate and
    // SaveBtnClick then use.
    this->*values.edit = edit;

    auto* item = new QLabel(QString::fromUtf8(values.item));
    item->setBuddy(edit);
    grid->addWidget(item, row, 0);
    grid->addWidget(rangeLabel(values.low), row, 1);
    grid->addWidget(rangeLabel(values.standard), row, 2);
    grid->addWidget(rangeLabel(values.high), row, 3);
    grid->addWidget(edit, row, 4);
    auto* unit = new QLabel(QString::fromUtf8(values.unit));
    // Names the unit label after its box, such as MainLossUnit.
    unit->setObjectName(QString::fromLatin1(values.editName) + QStringLiteral("Unit"));
    grid->addWidget(unit, row, 5);
}

QWidget* TfrmZoneConstants::buildButtonStrip()
{
    // SaveCancelStrip sets both button members, and the connects below need them set.
    QWidget* strip = SaveCancelStrip(SaveBtn, CancelBtn);
    // Through Guard, a refusal thrown while reading a box ends Save before the step is pushed or
    // the window hides.
    connect(SaveBtn, &QPushButton::clicked, this, Guard(this, &TfrmZoneConstants::SaveBtnClick));
    connect(CancelBtn, &QPushButton::clicked, this, &TfrmZoneConstants::CancelBtnClick);
    return strip;
}

void TfrmZoneConstants::FormActivate()
{
    // Every box is overwritten, so unsaved edits are lost on each fill.
    const ZoneConstants& constants = m_history.Document().Constants();
    ZoneEdit->setText(constants.ZoneName);
    const auto show = [](QLineEdit* edit, double value) {
        edit->setText(FixedText(ValueDecimals, value));
    };
    show(MainLoss, constants.MainsLosses);
    show(ConnLoss, constants.ConnectionLosses);
    show(PropLoss, constants.PropertyLosses);
    show(ActivePop, constants.ActivePopulation);
    show(UnitConsumption, constants.UnitNightUse);
    show(PCFBack, constants.BackgroundPCF);
    show(PCFBurst, constants.BurstPCF);
    show(ESPB, constants.UnitESPB);
}

// Every box is read before anything is stored: a box that does not convert stores nothing.
void TfrmZoneConstants::SaveBtnClick()
{
    // Starts from the stored constants, so any field this dialog does not show keeps its value.
    ZoneConstants changed = m_history.Document().Constants();
    changed.ZoneName = ZoneEdit->text();
    changed.MainsLosses = RealBoxValue(MainLoss);
    changed.ConnectionLosses = RealBoxValue(ConnLoss);
    changed.PropertyLosses = RealBoxValue(PropLoss);
    changed.ActivePopulation = RealBoxValue(ActivePop);
    changed.UnitNightUse = RealBoxValue(UnitConsumption);
    changed.BackgroundPCF = RealBoxValue(PCFBack);
    changed.BurstPCF = RealBoxValue(PCFBurst);
    changed.UnitESPB = RealBoxValue(ESPB);
    m_history.Do(new EditConstantsStep(m_history.Document(), std::move(changed)));
    // Reached only when every box converted and the step was handed over.
    hide();
}

void TfrmZoneConstants::CancelBtnClick()
{
    hide();
}

void TfrmZoneConstants::ShowStep()
{
    // Cancel takes the focus on every show, and then the boxes are refilled from the document.
    CancelBtn->setFocus();
    FormActivate();
}

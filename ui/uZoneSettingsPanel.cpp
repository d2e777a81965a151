/*
 * Edits the zone's four settings in a group box whose grid puts each caption on row 0 and its box
 * on row 1, with three grid columns per box: the box, its unit, and a gap. The Apply button and
 * Return in any box both call ApplyBtnClick. It builds the settings from the boxes through
 * settingsOfBoxes and pushes one EditSettingsStep on the history only when they differ from the
 * zone's. The document's Changed signal calls ShowSettings again when the settings change, so the
 * boxes follow Undo and Redo too. ShowSettings is called last in the constructor because it needs
 * every box and the unit label to exist.
 */
#include "ui/uZoneSettingsPanel.h"

#include "model/uErrors.h"
#include "model/uZoneDocument.h"
#include "ui/uBoxValues.h"
#include "ui/uGuard.h"
#include "ui/uWorkbookSteps.h"
#include "ui/uZoneHistory.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace {

// Uses 15 significant digits in 'g' form, so 24.0 shows as "24" and 0.1 as "0.1", where 17 digits
// would expose binary rounding.
QString numberText(double value)
{
    return QString::number(value, 'g', 15);
}

// Focusing and selecting the box first lets the user retype the refused value at once; the throw
// then abandons the whole read, so nothing is stored.
[[noreturn]] void refuse(QLineEdit* box, const QString& message)
{
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
    throw ConversionError(FieldMessage(box, message));
}

// The box's number, refused when it is not finite or below 0 (or 0 itself, without
// `zeroAllowed`).
double amountOf(QLineEdit* box, bool zeroAllowed, const QString& needs)
{
    // Non-finite values are refused by isfinite, negatives by the next test. "0" is refused in the
    // night-day factor box (zeroAllowed false) but accepted for unit cost and pipe length.
    const double value = RealBoxValue(box);
    if (!std::isfinite(value) || value < 0 || (value == 0 && !zeroAllowed))
        refuse(box, needs);
    return value;
}

} // namespace

TZoneSettingsPanel::TZoneSettingsPanel(TZoneHistory& history, QWidget* parent)
    : QGroupBox(QStringLiteral("Zone settings"), parent), m_history(history)
{
    setObjectName(QStringLiteral("ZoneSettingsGroup"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(4);
    // Box indexes 0 to 3 map to grid columns 0, 3, 6 and 9 through column * 3 in addBox.
    NdfEdit = addBox(grid, 0, QStringLiteral("Night-day &factor:"), "NdfEdit",
                     QStringLiteral("Night-day factor"), QStringLiteral("hours"),
                     QStringLiteral("Hours of leakage at night pressure in a day, for the days "
                                    "without pressure readings of their own (24 when unsure)"));
    UnitCostEdit =
        addBox(grid, 1, QStringLiteral("&Unit cost of water:"), "UnitCostEdit",
               QStringLiteral("Unit cost of water"), QStringLiteral("per m³"),
               QStringLiteral("What a cubic metre of water costs; empty for no lost value"));
    // Finds the unit label by the object name addBox gives it, "UnitCostEdit" + "Unit", so it must
    // come after that addBox call. ShowSettings relies on it to show the currency.
    UnitCostUnit = findChild<QLabel*>(QStringLiteral("UnitCostEditUnit"));
    CurrencyEdit =
        addBox(grid, 2, QStringLiteral("Cu&rrency:"), "CurrencyEdit", QStringLiteral("Currency"),
               QString(), QStringLiteral("The currency of the unit cost, such as EUR or GBP"));
    CurrencyEdit->setMaxLength(12);
    PrivatePipeEdit =
        addBox(grid, 3, QStringLiteral("Private &service pipe (Lp):"), "PrivatePipeEdit",
               QStringLiteral("Private service pipe"), QStringLiteral("km"),
               QStringLiteral("Length of service pipe between the property boundary and the "
                              "customers' meters, for the UARL of the ILI"));

    ApplyBtn = new QPushButton(QStringLiteral("&Apply"), this);
    ApplyBtn->setObjectName(QStringLiteral("ApplyBtn"));
    ApplyBtn->setToolTip(QStringLiteral("Store the settings; Undo takes them back"));
    // Column 12 (4 * 3) is the first column past the four boxes' columns 0 to 11. Stretching
    // column 13 keeps the row packed to the left.
    grid->addWidget(ApplyBtn, 1, 4 * 3, Qt::AlignBottom);
    grid->setColumnStretch(4 * 3 + 1, 1);
    connect(ApplyBtn, &QPushButton::clicked, this, Guard(this, &TZoneSettingsPanel::ApplyBtnClick));
    for (QLineEdit* box : {NdfEdit, UnitCostEdit, CurrencyEdit, PrivatePipeEdit})
        connect(box, &QLineEdit::returnPressed, this,
                Guard(this, &TZoneSettingsPanel::ApplyBtnClick));
    connect(&history.Document(), &TZoneDocument::Changed, this, &TZoneSettingsPanel::zoneChanged);
    ShowSettings();
}

// A caption over its box, with the unit beside the box.
QLineEdit* TZoneSettingsPanel::addBox(QGridLayout* grid, int column, const QString& caption,
                                      const char* name, const QString& field, const QString& unit,
                                      const QString& hint)
{
    auto* box = new QLineEdit(this);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(field);
    box->setToolTip(hint);
    // Limits each box to about twelve digits of the widget's font.
    box->setMaximumWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 12);
    auto* label = new QLabel(caption, this);
    label->setBuddy(box);
    grid->addWidget(label, 0, column * 3, 1, 2);
    grid->addWidget(box, 1, column * 3);
    if (!unit.isEmpty()) {
        auto* unitLabel = new QLabel(unit, this);
        unitLabel->setObjectName(QString::fromLatin1(name) + QStringLiteral("Unit"));
        grid->addWidget(unitLabel, 1, column * 3 + 1);
    }
    // Keeps a 12-pixel gap between this box's unit and the next caption.
    grid->setColumnMinimumWidth(column * 3 + 2, 12);
    return box;
}

void TZoneSettingsPanel::zoneChanged(const ZoneChange& change)
{
    // Other zone changes leave the boxes alone, so unapplied typing survives them.
    if (change.settings)
        ShowSettings();
}

void TZoneSettingsPanel::ShowSettings()
{
    const ZoneSettings& settings = m_history.Document().Settings();
    NdfEdit->setText(numberText(settings.nightDayFactor));
    UnitCostEdit->setText(settings.unitCost ? numberText(*settings.unitCost) : QString());
    CurrencyEdit->setText(settings.currency);
    PrivatePipeEdit->setText(numberText(settings.privatePipeKm));
    UnitCostUnit->setText(settings.currency.isEmpty()
                              ? QStringLiteral("per m³")
                              : QStringLiteral("%1 per m³").arg(settings.currency));
}

ZoneSettings TZoneSettingsPanel::settingsOfBoxes() const
{
    // Starts from the zone's settings so that any field these boxes do not edit keeps its value.
    // The boxes are read left to right, so the first bad box is the one refused and focused.
    ZoneSettings settings = m_history.Document().Settings();
    settings.nightDayFactor =
        amountOf(NdfEdit, false, QStringLiteral("needs a number of hours above 0"));
    // A blank or whitespace-only unit cost box means no unit cost at all, not a cost of 0.
    settings.unitCost.reset();
    if (!UnitCostEdit->text().trimmed().isEmpty())
        settings.unitCost =
            amountOf(UnitCostEdit, true, QStringLiteral("needs a cost per m³, 0 or more"));
    settings.currency = CurrencyEdit->text().trimmed();
    settings.privatePipeKm =
        amountOf(PrivatePipeEdit, true, QStringLiteral("needs a length in km, 0 or more"));
    return settings;
}

void TZoneSettingsPanel::ApplyBtnClick()
{
    const ZoneSettings settings = settingsOfBoxes();
    TZoneDocument& document = m_history.Document();
    // An unchanged result pushes no undo step; the boxes are still rewritten in the zone's own
    // form.
    if (settings == document.Settings()) {
        ShowSettings(); // the boxes as the zone has them, "24.0" as "24"
        return;
    }
    m_history.Do(new EditSettingsStep(document, settings));
}

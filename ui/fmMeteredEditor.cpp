/*
 * Shows one metered use item in a Description box and a Use box, and reads it back, for the
 * TUseItemEditor base to drive.
 */
#include "ui/fmMeteredEditor.h"

#include "model/uValueText.h"
#include "ui/uBoxValues.h"

#include <QLineEdit>

TMeteredEditorFm::TMeteredEditorFm(TZoneHistory& history, QWidget* parent)
    : TUseItemEditor(history, parent)
{
    setObjectName(QStringLiteral("MeteredEditorFm"));
    setWindowTitle(QStringLiteral("Non-Domestic Night Use (Metered)"));
    Description = ItemBox(QStringLiteral("Description"), 140);
    Use = ItemBox(QStringLiteral("Use"), 110);
    BuildWindow({Description, Use},
                {QStringLiteral("Description"), QStringLiteral("Total Use (m³/hr)")},
                QSize(267, 108));
}

void TMeteredEditorFm::ShowItem(const MeteredRec* item)
{
    Description->setText(item ? item->Description : QString());
    // A null item blanks both boxes; otherwise Use is shown to three decimals.
    Use->setText(item ? FixedText(3, item->Use) : QString());
}

MeteredRec TMeteredEditorFm::ReadItem() const
{
    // Only Use is converted, by RealBoxValue; the description is taken exactly as typed.
    return {Description->text(), RealBoxValue(Use)};
}

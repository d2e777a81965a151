/*
 * Builds the editor for one unmetered use item on TUseItemEditor: ShowItem fills the boxes from a
 * record, or blanks them when there is none, and ReadItem turns them back into an UnmeteredRec.
 * Number and Use drive the derived Total box, which is recomputed on every text change.
 */
#include "ui/fmUnMeteredEditor.h"

#include "model/uValueText.h"
#include "ui/uBoxValues.h"
#include "ui/uDialogButtons.h"

#include <QLineEdit>

TfrmUnMeteredEditor::TfrmUnMeteredEditor(TZoneHistory& history, QWidget* parent)
    : TUseItemEditor(history, parent)
{
    setObjectName(QStringLiteral("frmUnMeteredEditor"));
    setWindowTitle(QStringLiteral("Non-Domestic Night Use (UnMetered)"));
    Description = ItemBox(QStringLiteral("Description"), 140);
    Number = ItemBox(QStringLiteral("Number"), 60);
    Use = ItemBox(QStringLiteral("Use"), 110);
    Total = ItemBox(QStringLiteral("Total"), 100);
    ShowAsDerived(Total);
    Total->setCursor(Qt::ArrowCursor);
    BuildWindow({Description, Number, Use, Total},
                {QStringLiteral("Description"), QStringLiteral("Number"),
                 QStringLiteral("Unit Use (litres/hr)"), QStringLiteral("Total Use (m³/hr)")},
                QSize(316, 113));
    connect(Number, &QLineEdit::textChanged, this, &TfrmUnMeteredEditor::UseChange);
    connect(Use, &QLineEdit::textChanged, this, &TfrmUnMeteredEditor::UseChange);
}

void TfrmUnMeteredEditor::ShowItem(const UnmeteredRec* item)
{
    Description->setText(item ? item->Description : QString());
    Number->setText(item ? QString::number(item->NumOff) : QString());
    Use->setText(item ? FixedText(3, item->Use) : QString());
    // setText signals only when the text changes, so this call keeps Total right even when both
    // boxes already held these values.
    UseChange();
}

void TfrmUnMeteredEditor::UseChange()
{
    // Converts litres per hour to m³/hr: 4 items at 250 l/hr give 4 × 250 / 1000 = 1.
    Total->setText(FixedText(3, FloatValue(Number->text()) * FloatValue(Use->text()) / 1000));
}

// Both numbers are read before anything is stored.
UnmeteredRec TfrmUnMeteredEditor::ReadItem() const
{
    return {Description->text(), WholeBoxValue(Number), RealBoxValue(Use)};
}

#pragma once

#include "ui/uUseEditor.h"

// Edits one unmetered non-domestic use item, the one CurrentUnMetered points at, and shows
// live the item's total use from its number and unit use.
class TfrmUnMeteredEditor : public TUseItemEditor<UnmeteredRec>
{
    Q_OBJECT

public:
    explicit TfrmUnMeteredEditor(TZoneHistory& history, QWidget* parent = nullptr);

protected:
    void ShowItem(const UnmeteredRec* item) override;
    UnmeteredRec ReadItem() const override;

private:
    void UseChange();

    QLineEdit* Description = nullptr;
    QLineEdit* Number = nullptr;
    QLineEdit* Use = nullptr;
    QLineEdit* Total = nullptr;
};

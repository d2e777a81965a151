#pragma once

#include "ui/uUseEditor.h"

// Edits one metered non-domestic use item, the one CurrentMetered points at.
class TMeteredEditorFm : public TUseItemEditor<MeteredRec>
{
    Q_OBJECT

public:
    explicit TMeteredEditorFm(TZoneHistory& history, QWidget* parent = nullptr);

protected:
    void ShowItem(const MeteredRec* item) override;
    MeteredRec ReadItem() const override;

private:
    QLineEdit* Description = nullptr;
    QLineEdit* Use = nullptr;
};

#pragma once

#include "ui/uWindowBase.h"

#include <initializer_list>

class QGridLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TZoneHistory;

// Edits the zone's name and the eight constants every night-flow calculation rests on.
// Modeless; filled from the zone on every activation, so unsaved edits do not survive a
// visit to another window, and again whenever the zone changes while it is open.
class TfrmZoneConstants : public TWindowBase
{
    Q_OBJECT

public:
    explicit TfrmZoneConstants(TZoneHistory& history, QWidget* parent = nullptr);

    void FormActivate();
    void SaveBtnClick();
    void CancelBtnClick();

protected:
    void ShowStep() override;
    void ActivateStep() override { FormActivate(); }
    void EscapeStep() override { CancelBtnClick(); }

private:
    // One line of a group: the item, its recommended range as fixed captions, and its box.
    struct ValueRow
    {
        const char* item;
        const char* low;
        const char* standard;
        const char* high;
        QLineEdit* TfrmZoneConstants::*edit;
        const char* editName;
        const char* hint;
        const char* field;     // the box's accessible name
        const char* unit = ""; // shown beside the box; empty for a pure number
    };

    QGroupBox* buildGeneralGroup();
    QGroupBox* buildValueGroup(const QString& caption, std::initializer_list<ValueRow> rows);
    void addValueRow(QGridLayout* grid, int row, const ValueRow& values);
    QWidget* buildButtonStrip();

    QLineEdit* ZoneEdit = nullptr;
    QLineEdit* MainLoss = nullptr;
    QLineEdit* ConnLoss = nullptr;
    QLineEdit* PropLoss = nullptr;
    QLineEdit* ESPB = nullptr;
    QLineEdit* PCFBack = nullptr;
    QLineEdit* PCFBurst = nullptr;
    QLineEdit* ActivePop = nullptr;
    QLineEdit* UnitConsumption = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    TZoneHistory& m_history;
};

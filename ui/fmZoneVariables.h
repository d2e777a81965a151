#pragma once

#include "ui/uWindowBase.h"

class QFrame;
class QGridLayout;
class QLineEdit;
class QPushButton;
class TDateFm;
class TZoneHistory;

// Edits the measured inputs of the current record. Modeless; filled from the record on every
// activation, and whenever the zone changes while it is open. The Date box is served by the
// date picker, which pops up under it while it has the focus.
class TfrmZoneVariables : public TWindowBase
{
    Q_OBJECT

public:
    TfrmZoneVariables(TZoneHistory& history, TDateFm& datePicker, QWidget* parent = nullptr);

    void FormActivate();
    void FormDeactivate();
    void SaveBtnClick();
    void CancelBtnClick();
    void DateEnter();
    void DateExit();

    // Keeps the boxes as they are when the dialog is next activated.
    void SetDateChanged();
    // Brings the dialog back after the picker was left by Tab (to AZNP) or Shift+Tab (to
    // Reference).
    void ReturnFromDatePicker(bool toReference);
    // Escape in the picker: closes the dialog, storing nothing; the next opening starts in
    // Reference.
    void CloseFromDatePicker();
    // The picker was left by a click while this dialog was not the active window: the date it
    // wrote survives the fill of the activation that follows.
    void KeepDateOnNextFill();

protected:
    void ShowStep() override;
    void ActivateStep() override { FormActivate(); }
    void DeactivateStep() override { FormDeactivate(); }
    void EscapeStep() override { CancelBtnClick(); }
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct BoxSpec
    {
        const char* label;
        const char* name;
        const char* hint;
        QLineEdit* TfrmZoneVariables::*edit;
        const char* unit = ""; // shown beside the box; empty for a count or a text
    };

    QFrame* buildPanel();
    QLineEdit* addBox(QGridLayout* grid, int row, int column, int width, const BoxSpec& spec);
    QWidget* buildButtonStrip();
    void placeDatePicker();
    void hideDatePicker();
    void leaveDatePickerByClick();

    QLineEdit* Reference = nullptr;
    QLineEdit* Date = nullptr;
    QLineEdit* AZNP = nullptr;
    QLineEdit* MeasuredMinNF = nullptr;
    QLineEdit* MainLength = nullptr;
    QLineEdit* Connections = nullptr;
    QLineEdit* Properties = nullptr;
    QLineEdit* Pop = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    TZoneHistory& m_history;
    TDateFm& DateFm;
    bool DateChanged = false;
    bool keepDate = false;
    bool shownBefore = false;
};

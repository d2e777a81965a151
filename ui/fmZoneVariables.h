#pragma once

#include <QWidget>

class QFrame;
class QGridLayout;
class QLineEdit;
class QPushButton;

// Edits the measured inputs of the current record. Modeless; filled from the record on every
// activation. The Date box is served by the date picker, which pops up under it while it has
// the focus.
class TfrmZoneVariables : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmZoneVariables(QWidget* parent = nullptr);

    void FormActivate();
    void FormDeactivate();
    void SaveBtnClick();
    void CancelBtnClick();
    void DateEnter();
    void DateExit();

    // The date picker's side of the Date box.
    QString MeasureDateText() const;
    void SetMeasureDateText(const QString& text);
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
    bool IsDateBox(const QWidget* widget) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct BoxSpec
    {
        const char* label;
        const char* name;
        const char* hint;
        QLineEdit* TfrmZoneVariables::*edit;
    };

    QFrame* buildPanel();
    QLineEdit* addBox(QGridLayout* grid, int row, int column, int width, const BoxSpec& spec);
    QWidget* buildButtonStrip();
    void placeDatePicker();
    void hideDatePicker();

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
    bool DateChanged = false;
    bool keepDate = false;
    bool shownBefore = false;
};

#pragma once

#include "ui/uWindowBase.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TZoneHistory;

// Edits the inputs of the current record's background-loss estimate and the three loss
// coefficients of the zone, and shows live how they combine into the losses at AZNP.
class TfrmBackgroundLosses : public TWindowBase
{
    Q_OBJECT

public:
    explicit TfrmBackgroundLosses(TZoneHistory& history, QWidget* parent = nullptr);
    // Fills the boxes from the current record and the zone constants.
    void FormActivate();

protected:
    void ShowStep() override;
    void ActivateStep() override { FormActivate(); }
    void EscapeStep() override { CancelBtnClick(); }

private:
    void buildWindow();
    QWidget* buildGeneralGroup();
    QWidget* buildAznpPanel();
    void createBoxes();
    QGroupBox* buildGroup(const QString& title, const QStringList& labels,
                          const QList<QLineEdit*>& boxes);
    QWidget* buildButtonStrip();
    QLineEdit* inputBox(const QString& name, const QString& hint, const QString& field);
    QLineEdit* derivedField(const QString& name, const QString& hint, const QString& field);

    void MainsLossChange();
    void ConnLossChange();
    void PropLossChange();
    void TotalLossChange();
    void SaveBtnClick();
    void CancelBtnClick();

    QLabel* ZoneLabel = nullptr;
    QLabel* RefLabel = nullptr;
    QLineEdit* AZNP = nullptr;
    QLineEdit* MainLength = nullptr;
    QLineEdit* MainLoss = nullptr;
    QLineEdit* MainsLosses = nullptr;
    QLineEdit* ConnNum = nullptr;
    QLineEdit* ConnLoss = nullptr;
    QLineEdit* ConnLosses = nullptr;
    QLineEdit* PropNum = nullptr;
    QLineEdit* PropLoss = nullptr;
    QLineEdit* PropLosses = nullptr;
    QLineEdit* Total50m = nullptr;
    QLineEdit* PCF = nullptr;
    QLineEdit* AZNPLosses = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    TZoneHistory& m_history;
};

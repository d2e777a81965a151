#pragma once

#include "ui/uWindowBase.h"

#include <QDate>

class QDateEdit;
class QLabel;
class QPushButton;
class TZoneDocument;

// Tools > Summary report: the period the summary covers (the whole record when the window
// opens, and when another zone comes in), then Print or Save as PDF. The summary is built from the
// zone as it stands when a button is pressed.
class TfrmSummary : public TWindowBase
{
    Q_OBJECT

public:
    explicit TfrmSummary(const TZoneDocument& document, QWidget* parent = nullptr);

    void FormShow();
    // Sets the period to the zone's whole record: its first dated night to its last.
    void WholeRecordBtnClick();
    void PrintBtnClick();
    void PdfBtnClick();

    QDate From() const;
    QDate To() const;

protected:
    void ShowStep() override { FormShow(); }

private:
    QString jobTitle() const;
    // The period as chosen; a period whose start comes after its end is refused.
    void checkPeriod() const;

    QDateEdit* FromEdit = nullptr;
    QDateEdit* ToEdit = nullptr;
    QLabel* RecordLabel = nullptr;
    QPushButton* WholeRecordBtn = nullptr;
    QPushButton* PrintBtn = nullptr;
    QPushButton* PdfBtn = nullptr;
    QPushButton* CloseBtn = nullptr;
    const TZoneDocument& m_document;
};

#pragma once

#include <QWidget>

class QPushButton;
class QTextCursor;
class QTextEdit;
struct ZoneRec;

// The night flow report: the inputs and stored results of a range of records as labelled lines
// of rich text, which the user may edit before printing. The text is rebuilt each time the window
// is shown; while it stays open, it keeps the user's edits.
class TfrmReport : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmReport(QWidget* parent = nullptr);
    // 0-based indices of the first and last record to report, both included.
    int Start = 0;
    int Finish = 0;

    void FormShow();
    void PrintBtnClick();
    void CloseBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildButtonPanel();
    void addRecord(QTextCursor& cursor, const ZoneRec& record);

    QPushButton* CloseBtn = nullptr;
    QPushButton* PrintBtn = nullptr;
    QTextEdit* ReportRichEdit = nullptr;
};

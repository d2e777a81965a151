#pragma once

#include "ui/uWindowBase.h"

class QPrinter;
class QPushButton;
class QTextDocument;
class QTextEdit;
class QTextOption;
class TZoneDocument;

// The night flow report: the inputs and stored results of a range of records as labelled lines
// of rich text, which the user may edit before printing. The text is rebuilt each time the window
// is shown; while it stays open, it keeps the user's edits. A report that takes longer than a
// moment to build shows its progress, and cancelling it leaves the window closed. A change of
// the zone while it is open rebuilds it.
class TfrmReport : public TWindowBase
{
    Q_OBJECT

public:
    explicit TfrmReport(const TZoneDocument& document, QWidget* parent = nullptr);
    // 0-based indices of the first and last record to report, both included.
    int Start = 0;
    int Finish = 0;

    // Builds the report; false when the user cancelled the build, which leaves the window
    // closed with no report in it (the next showing builds one again).
    bool FormShow();
    void PrintBtnClick();
    void CloseBtnClick();

    // Draws the report's text, as the user may have edited it, onto `printer`.
    void PrintPages(QPrinter& printer) const;

    // The report is built before the window appears, so a cancelled build never shows it.
    void setVisible(bool visible) override;

    // How long a build runs before it shows its progress (1,000 ms); tests shorten it.
    static void SetProgressDelay(int milliseconds);

protected:
    void EscapeStep() override;

private:
    QWidget* buildButtonPanel();
    void replaceDocument(QTextDocument* next);
    QTextDocument* newDocument(const QFont& font, const QTextOption& option, qreal margin);

    QPushButton* CloseBtn = nullptr;
    QPushButton* PrintBtn = nullptr;
    QTextEdit* ReportRichEdit = nullptr;
    const TZoneDocument& m_document;
};

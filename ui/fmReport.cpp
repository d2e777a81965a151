#include "ui/fmReport.h"

#include "model/uCalc.h"
#include "model/uValueText.h"
#include "model/uZoneDocument.h"
#include "ui/uGuard.h"
#include "ui/uPrint.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <memory>
#include <vector>

namespace {

// Wide enough for a line of figures, tall enough for two whole records; a smaller screen
// gets a smaller window (see TWindowBase).
constexpr int ClientWidth = 620;
constexpr int ClientHeight = 700;
constexpr qreal TabStopPoints = 250;
constexpr int ValueDecimals = 1;

// Text layout measures tab stops in pixels at the application's default resolution, the one
// in which it also turns point sizes into pixels.
qreal LayoutPixels(qreal points)
{
    qreal dpi = 96;
    if (!QCoreApplication::testAttribute(Qt::AA_Use96Dpi))
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            dpi = qRound(screen->logicalDotsPerInchY());
    return points * dpi / 72;
}

QTextBlockFormat ReportBlockFormat()
{
    QTextBlockFormat format;
    format.setTabPositions({QTextOption::Tab(LayoutPixels(TabStopPoints), QTextOption::LeftTab)});
    return format;
}

QTextCharFormat CharFormat(qreal points, bool bold, const QColor& colour)
{
    QTextCharFormat format;
    format.setFontFamilies({QStringLiteral("Arial")});
    format.setFontPointSize(points);
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    format.setForeground(colour);
    return format;
}

const char* const TitleLabel = "REPORT FOR ZONE:";
const char* const ReferenceLabel = "Reference Number:";

// Appends a label padded with `spaces` blanks, then a tab to the values' column, then the value.
void AppendLine(QString& text, const char* label, int spaces, const QString& value)
{
    text += QLatin1String("\n");
    text += QString::fromUtf8(label);
    text += QString(spaces, u' ');
    text += u'\t';
    text += value;
}

QString Decimal(double value)
{
    return FixedText(ValueDecimals, value);
}

// A result, "n/a" when it has no real value.
QString Result(double value, NoValue gap)
{
    return ResultText(value, gap, ValueDecimals);
}

// Writes the report into a document, one record at a time. Every line is a block with the
// tab stop; a newline inserted as text starts a block with the current block's format, so a
// record takes two insertions, one per character format, instead of one per line.
class ReportWriter
{
public:
    ReportWriter(QTextDocument& document, const QString& zoneName)
        : m_cursor(&document), m_reference(CharFormat(12, true, QColor(0, 128, 0))),
          m_body(CharFormat(12, false, Qt::black))
    {
        m_cursor.setBlockFormat(ReportBlockFormat());
        QString title;
        AppendLine(title, TitleLabel, 19, zoneName);
        m_cursor.insertText(title.mid(1), CharFormat(16, true, Qt::red));
    }

    void beginSlice() { m_cursor.beginEditBlock(); }
    void endSlice() { m_cursor.endEditBlock(); }

    void addRecord(const ZoneRec& record)
    {
        m_text.clear();
        AppendLine(m_text, ReferenceLabel, 19, record.NightFlowReference);
        m_cursor.insertText(m_text, m_reference);

        m_text.clear();
        AppendLine(m_text, "Measurement Date:", 19, record.MeasureDate);
        AppendLine(m_text, "Mains Length (km):", 18, Decimal(record.MainsLength));
        AppendLine(m_text, "Number of Connections:", 14, QString::number(record.NumConnections));
        AppendLine(m_text, "Number of Properties:", 15, QString::number(record.NumProperties));
        AppendLine(m_text, "Population:", 25, QString::number(record.Population));
        AppendLine(m_text, "Average Night Zone Pressure (m):", 4, Decimal(record.AZNP));
        AppendLine(m_text, "Measured Minimum Night Flow (m³/hr):", 1,
                   Decimal(record.MeasuredMinNF));
        AppendLine(m_text, "Estimated Background Losses (m³/hr):", 1,
                   Result(record.CalcBackLoss, record.Gaps.CalcBackLoss));
        AppendLine(m_text, "Estimated Normal Night Use (m³/hr):", 2,
                   Result(record.NormNightUse, record.Gaps.NormNightUse));
        AppendLine(m_text, "Expected Night Flow (m³/hr):", 9,
                   Result(record.ExpectNF, record.Gaps.ExpectNF));
        AppendLine(m_text, "Excess Night Flow (m³/hr):", 11,
                   Result(record.ExcessNF, record.Gaps.ExcessNF));
        AppendLine(m_text, "Estimated Service Pipe Bursts:", 6,
                   Result(record.ESPB, record.Gaps.ESPB));
        m_text += u'\n'; // the empty line after the record
        m_cursor.insertText(m_text, m_body);
    }

private:
    QTextCursor m_cursor;
    const QTextCharFormat m_reference;
    const QTextCharFormat m_body;
    QString m_text;
};

// The records the report covers: from Start to Finish, and always the one at Start. The
// counter runs from Start even when Start lies before the first record.
std::vector<const ZoneRec*> ReportedRecords(const Zone& zone, int start, int finish)
{
    std::vector<const ZoneRec*> records;
    const auto& all = zone.Records;
    const int first = qMax(start, 0);
    const qint64 last = qMax<qint64>(qint64(first) + (qint64(finish) - start), first);
    for (qint64 i = first; i <= last && i < qint64(all.size()); ++i)
        records.push_back(all[std::size_t(i)].get());
    return records;
}

int ProgressDelayMs = 1000;
constexpr int RecordsPerSlice = 1000;

// Writes `records` a slice at a time. Once the writing has taken longer than the progress delay,
// a progress dialog with Cancel shows and holds the rest of the program; false when the user
// cancels.
bool WriteInSlices(ReportWriter& writer, const std::vector<const ZoneRec*>& records,
                   QWidget* dialogParent)
{
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QProgressDialog> progress;
    const int count = int(records.size());
    for (int done = 0; done < count;) {
        const int end = std::min(count, done + RecordsPerSlice);
        writer.beginSlice();
        for (; done < end; ++done)
            writer.addRecord(*records[std::size_t(done)]);
        writer.endSlice();
        if (!progress && done < count && clock.elapsed() >= ProgressDelayMs) {
            progress = std::make_unique<QProgressDialog>(
                QStringLiteral("Building the report of %1 records...").arg(count),
                QStringLiteral("Cancel"), 0, count, dialogParent);
            progress->setObjectName(QStringLiteral("ReportProgress"));
            progress->setWindowTitle(QStringLiteral("Night Flow Analysis Report"));
            progress->setWindowModality(Qt::ApplicationModal);
            progress->setAutoClose(false);
            progress->setMinimumDuration(0);
            // Escape closes a dialog even when the dialog's own shortcut does not see it.
            QObject::connect(progress.get(), &QDialog::rejected, progress.get(),
                             &QProgressDialog::cancel);
        }
        if (progress) {
            progress->setValue(done); // a modal dialog lets events through here
            if (progress->wasCanceled())
                return false;
        }
    }
    return true;
}

QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback, const QStyle* style)
{
    return QIcon::fromTheme(QString::fromLatin1(name), style->standardIcon(fallback));
}

} // namespace

TfrmReport::TfrmReport(const TZoneDocument& document, QWidget* parent)
    : TWindowBase(parent, Qt::Window, FirstPlace::AsTheSystemPlacesIt), m_document(document)
{
    setObjectName(QStringLiteral("frmReport"));
    setWindowTitle(QStringLiteral("Night Flow Analysis Report"));

    ReportRichEdit = new QTextEdit(this);
    ReportRichEdit->setObjectName(QStringLiteral("ReportRichEdit"));
    ReportRichEdit->setAccessibleName(QStringLiteral("Night flow report"));
    ReportRichEdit->setFont(QFont(QStringLiteral("Arial"), 8));
    ReportRichEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ReportRichEdit->setAcceptRichText(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildButtonPanel());
    layout->addWidget(ReportRichEdit, 1);
    resize(ClientWidth, ClientHeight);
    connect(&document, &TZoneDocument::Changed, this, [this] {
        if (isVisible())
            FormShow();
    });
}

void TfrmReport::EscapeStep()
{
    CloseBtn->click();
}

QWidget* TfrmReport::buildButtonPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    CloseBtn = new QPushButton(ThemeIcon("window-close", QStyle::SP_DialogCloseButton, style()),
                               QStringLiteral("&Close"), panel);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    PrintBtn = new QPushButton(ThemeIcon("document-print", QStyle::SP_FileIcon, style()),
                               QStringLiteral("&Print"), panel);
    PrintBtn->setObjectName(QStringLiteral("PrintBtn"));
    connect(CloseBtn, &QPushButton::clicked, this, &TfrmReport::CloseBtnClick);
    connect(PrintBtn, &QPushButton::clicked, this, Guard(this, &TfrmReport::PrintBtnClick));
    AddPrintShortcut(this, PrintBtn);

    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 6, 6, 6);
    row->addWidget(CloseBtn);
    row->addWidget(PrintBtn);
    row->addStretch();
    return panel;
}

void TfrmReport::SetProgressDelay(int milliseconds)
{
    ProgressDelayMs = milliseconds;
}

void TfrmReport::setVisible(bool visible)
{
    if (visible && !isVisible() && !FormShow())
        return;
    const bool opening = visible && !isVisible();
    QWidget::setVisible(visible);
    if (opening)
        CloseBtn->setFocus();
}

bool TfrmReport::FormShow()
{
    // The last report is not needed while the window is closed: let it go first, so that its
    // memory is free and no layout of it runs while the new one is written.
    const QTextDocument* last = ReportRichEdit->document();
    const QFont font = last->defaultFont();
    const QTextOption option = last->defaultTextOption();
    const qreal margin = last->documentMargin();
    replaceDocument(newDocument(font, option, margin));

    // Written into a document of its own, which no layout follows while it grows, and without
    // undo steps: the user's own edits are the only ones to undo.
    std::unique_ptr<QTextDocument> document(newDocument(font, option, margin));
    document->setUndoRedoEnabled(false);
    ReportWriter writer(*document, m_document.Constants().ZoneName);
    if (!WriteInSlices(writer, ReportedRecords(m_document.TheZone(), Start, Finish),
                       parentWidget()))
        return false;
    document->setUndoRedoEnabled(true);
    document->setModified(false);
    replaceDocument(document.release());
    ReportRichEdit->setTextCursor(QTextCursor(ReportRichEdit->document()));
    // Placing the caret scrolls it into a view that has no size yet; show the top instead.
    ReportRichEdit->verticalScrollBar()->setValue(0);
    return true;
}

// Shows `next` in the edit and deletes the document it showed. The edit's own first document
// belongs to it and goes with it; the later ones are made here, as the edit's children.
void TfrmReport::replaceDocument(QTextDocument* next)
{
    QTextDocument* last = ReportRichEdit->document();
    const bool madeHere = last->parent() == ReportRichEdit;
    ReportRichEdit->setDocument(next);
    if (madeHere)
        delete last;
}

// An empty document, a child of the edit, set up as the edit's own.
QTextDocument* TfrmReport::newDocument(const QFont& font, const QTextOption& option, qreal margin)
{
    auto* document = new QTextDocument(ReportRichEdit);
    document->setDefaultFont(font);
    document->setDefaultTextOption(option);
    document->setDocumentMargin(margin);
    return document;
}

void TfrmReport::PrintBtnClick()
{
    PrintThroughDialog(this, m_document.Constants().ZoneName, QPageLayout::Portrait,
                       [this](QPrinter& printer) { PrintPages(printer); });
}

// Each record on one page, and the title line again at the top of every later page.
void TfrmReport::PrintPages(QPrinter& printer) const
{
    const QString referenceLabel = QString::fromUtf8(ReferenceLabel);
    TextPagination pagination;
    pagination.startsGroup = [&referenceLabel](const QTextBlock& block) {
        return block.text().startsWith(referenceLabel);
    };
    const QTextBlock first = ReportRichEdit->document()->firstBlock();
    pagination.repeatFirstBlock = !first.text().isEmpty() && !pagination.startsGroup(first);
    PrintTextDocument(*ReportRichEdit->document(), printer, pagination);
}

void TfrmReport::CloseBtnClick()
{
    close();
}

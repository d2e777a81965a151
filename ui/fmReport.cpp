#include "fmReport.h"

#include "model/uCalc.h"
#include "model/uGlobals.h"
#include "model/uValueText.h"
#include "uPrint.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

constexpr int ClientWidth = 528;
constexpr int ClientHeight = 337;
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

// A label padded with `spaces` blanks, then a tab to the values' column, then the value.
QString ReportLine(const char* label, int spaces, const QString& value)
{
    return QString::fromUtf8(label) + QString(spaces, u' ') + u'\t' + value;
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

QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback, const QStyle* style)
{
    return QIcon::fromTheme(QString::fromLatin1(name), style->standardIcon(fallback));
}

} // namespace

TfrmReport::TfrmReport(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmReport"));
    setWindowFlag(Qt::Window);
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

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, CloseBtn, &QPushButton::click);

    resize(ClientWidth, ClientHeight);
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
    connect(PrintBtn, &QPushButton::clicked, this, &TfrmReport::PrintBtnClick);

    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 6, 6, 6);
    row->addWidget(CloseBtn);
    row->addWidget(PrintBtn);
    row->addStretch();
    return panel;
}

void TfrmReport::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    FormShow();
    CloseBtn->setFocus();
}

void TfrmReport::FormShow()
{
    ReportRichEdit->clear();
    QTextCursor cursor(ReportRichEdit->document());
    cursor.setBlockFormat(ReportBlockFormat());
    cursor.insertText(ReportLine("REPORT FOR ZONE:", 19, TheZone().Constants.ZoneName),
                      CharFormat(16, true, Qt::red));

    // The counter runs from Start even when Start lies before the first record.
    int position = qMax(Start, 0);
    for (int counter = Start; ZonePointer record = ZoneAt(position); ++counter, ++position) {
        if (counter > Finish && counter != Start)
            break;
        addRecord(cursor, *record);
    }

    cursor.movePosition(QTextCursor::Start);
    ReportRichEdit->setTextCursor(cursor);
    ReportRichEdit->ensureCursorVisible();
}

void TfrmReport::addRecord(QTextCursor& cursor, const ZoneRec& record)
{
    const QTextBlockFormat block = ReportBlockFormat();
    const QTextCharFormat reference = CharFormat(12, true, QColor(0, 128, 0));
    const QTextCharFormat body = CharFormat(12, false, Qt::black);
    const auto addLine = [&](const QString& text, const QTextCharFormat& format) {
        cursor.insertBlock(block, format);
        cursor.insertText(text, format);
    };

    addLine(ReportLine("Reference Number:", 19, record.NightFlowReference), reference);
    addLine(ReportLine("Measurement Date:", 19, record.MeasureDate), body);
    addLine(ReportLine("Mains Length (km):", 18, Decimal(record.MainsLength)), body);
    addLine(ReportLine("Number of Connections:", 14, QString::number(record.NumConnections)), body);
    addLine(ReportLine("Number of Properties:", 15, QString::number(record.NumProperties)), body);
    addLine(ReportLine("Population:", 25, QString::number(record.Population)), body);
    addLine(ReportLine("Average Night Zone Pressure (m):", 4, Decimal(record.AZNP)), body);
    addLine(ReportLine("Measured Minimum Night Flow (m³/hr):", 1, Decimal(record.MeasuredMinNF)),
            body);
    addLine(ReportLine("Estimated Background Losses (m³/hr):", 1,
                       Result(record.CalcBackLoss, record.Gaps.CalcBackLoss)),
            body);
    addLine(ReportLine("Estimated Normal Night Use (m³/hr):", 2,
                       Result(record.NormNightUse, record.Gaps.NormNightUse)),
            body);
    addLine(ReportLine("Expected Night Flow (m³/hr):", 9,
                       Result(record.ExpectNF, record.Gaps.ExpectNF)),
            body);
    addLine(
        ReportLine("Excess Night Flow (m³/hr):", 11, Result(record.ExcessNF, record.Gaps.ExcessNF)),
        body);
    addLine(ReportLine("Estimated Service Pipe Bursts:", 6, Result(record.ESPB, record.Gaps.ESPB)),
            body);
    cursor.insertBlock(block, body);
}

void TfrmReport::PrintBtnClick()
{
    PrintOnDefaultPrinter(
        this, TheZone().Constants.ZoneName, QPageLayout::Portrait,
        [this](QPrinter& printer) { ReportRichEdit->document()->print(&printer); });
}

void TfrmReport::CloseBtnClick()
{
    close();
}

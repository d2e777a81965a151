#include "ui/uPrint.h"

#include "model/uErrors.h"
#include "ui/uPrompts.h"
#include "ui/uSavedFiles.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QMainWindow>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QShortcut>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The printer a job goes to: the default one, else the first installed; null when none.
QPrinterInfo DefaultPrinter()
{
    const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
    if (!defaultPrinter.isNull())
        return defaultPrinter;
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    return printers.isEmpty() ? QPrinterInfo() : printers.constFirst();
}

// Qt hands the finished job to CUPS and drops the answer. libcups keeps the outcome of its last
// request, with the message CUPS gives for it, so a refused job is reported after all.
QString CupsFailureMessage()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    using LastError = int (*)();
    using LastErrorString = const char* (*)();
    QLibrary cups(QStringLiteral("cups"), 2);
    const auto lastError = reinterpret_cast<LastError>(cups.resolve("cupsLastError"));
    const auto lastErrorString =
        reinterpret_cast<LastErrorString>(cups.resolve("cupsLastErrorString"));
    constexpr int firstErrorStatus = 0x0400; // IPP's client-error-bad-request
    if (lastError && lastErrorString && lastError() >= firstErrorStatus)
        return QString::fromUtf8(lastErrorString());
#endif
    return {};
}

void PrintOnPrinter(QPrinter& printer, const std::function<void(QPrinter&)>& render)
{
    render(printer);
    if (printer.printerState() == QPrinter::Error)
        throw KorvaneError(
            QStringLiteral("The printer %1 could not print").arg(printer.printerName()));
    const QString failure = CupsFailureMessage();
    if (!failure.isEmpty())
        throw KorvaneError(failure);
}

QString SuggestedPdfName(const QString& jobTitle)
{
    QString name = jobTitle.trimmed();
    name.replace(u'/', u'-');
    name.replace(u'\\', u'-');
    if (name.isEmpty() || name.startsWith(u'.'))
        name.prepend(QStringLiteral("Korvane"));
    return QDir::home().filePath(name + QStringLiteral(".pdf"));
}

// The PDF engine fails silently on a file it cannot create; ask the file system first, so the
// user reads why.
void CheckCreatable(const QString& fileName)
{
    QFile probe(fileName);
    if (!probe.open(QIODevice::WriteOnly))
        throw FileError(QStringLiteral("Cannot create file \"%1\": %2")
                            .arg(QDir::toNativeSeparators(fileName), probe.errorString()));
}

void PrintToPdf(QPrinter& printer, const std::function<void(QPrinter&)>& render)
{
    const QString fileName = printer.outputFileName();
    CheckCreatable(fileName);
    printer.setCreator(QStringLiteral("Korvane"));
    render(printer);
    if (printer.printerState() == QPrinter::Error)
        throw FileError(
            QStringLiteral("Cannot write file \"%1\"").arg(QDir::toNativeSeparators(fileName)));
    AnnouncePdf(fileName);
}

} // namespace

namespace {

constexpr qreal MarginInches = 2 / 2.54;

// A stretch of the laid-out document, in its own coordinates.
struct Span
{
    qreal top = 0;
    qreal bottom = 0;
};

// A group of blocks kept on one page: from its first block's top to its last block's bottom;
// `needed` ends at its last block that holds text, since blank lines may fall off a page.
struct Group
{
    QTextBlock first;
    QTextBlock last;
    qreal top = 0;
    qreal needed = 0;
};

std::vector<Group> GroupsOf(const QTextDocument& document, const TextPagination& pagination)
{
    const QAbstractTextDocumentLayout* layout = document.documentLayout();
    std::vector<Group> groups;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QRectF rect = layout->blockBoundingRect(block);
        if (groups.empty() || (pagination.startsGroup && pagination.startsGroup(block)))
            groups.push_back({block, block, rect.top(), rect.top()});
        Group& group = groups.back();
        group.last = block;
        if (!block.text().isEmpty() || group.needed == group.top)
            group.needed = rect.bottom();
    }
    return groups;
}

// Where lines of the group end, from the top down: the places a group taller than a page may
// be broken.
std::vector<qreal> LineEnds(const QTextDocument& document, const Group& group)
{
    const QAbstractTextDocumentLayout* layout = document.documentLayout();
    std::vector<qreal> ends;
    for (QTextBlock block = group.first; block.isValid(); block = block.next()) {
        const qreal top = layout->blockBoundingRect(block).top();
        const QTextLayout* lines = block.layout();
        for (int i = 0; i < lines->lineCount(); ++i)
            ends.push_back(top + lines->lineAt(i).rect().bottom());
        if (block == group.last)
            break;
    }
    return ends;
}

// The document's pages: `firstHeight` of it on the first, `laterHeight` on each later one.
std::vector<Span> Paginate(const QTextDocument& document, const std::vector<Group>& groups,
                           qreal firstHeight, qreal laterHeight)
{
    std::vector<Span> pages;
    qreal top = 0;
    qreal height = firstHeight;
    const auto breakAt = [&](qreal y) {
        pages.push_back({top, y});
        top = y;
        height = laterHeight;
    };
    for (const Group& group : groups) {
        if (group.needed - top <= height)
            continue;
        if (group.top > top) {
            breakAt(group.top);
            if (group.needed - top <= height)
                continue;
        }
        // Taller than a page: break it after the last whole line that fits.
        const std::vector<qreal> ends = LineEnds(document, group);
        while (group.needed - top > height) {
            qreal at = top + height;
            for (const qreal end : ends)
                if (end > top && end <= top + height)
                    at = end;
            breakAt(at);
        }
    }
    pages.push_back({top, document.documentLayout()->documentSize().height()});
    return pages;
}

// Draws the part of the document within `span` with its top at `y` of the page body.
void DrawSpan(QPainter& painter, const QTextDocument& document, const Span& span, qreal y)
{
    const QRectF area(0, span.top, document.pageSize().width(), span.bottom - span.top);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    // The layout also draws blocks that only touch its clip; keep those of the neighbouring
    // spans out, so that no text of theirs hides under the clip of this one.
    context.clip = area.adjusted(0, 0.5, 0, -0.5);
    painter.save();
    painter.translate(0, y - span.top);
    painter.setClipRect(area);
    document.documentLayout()->draw(&painter, context);
    painter.restore();
}

} // namespace

void PrintTextDocument(const QTextDocument& document, QPrinter& printer,
                       const TextPagination& pagination)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return; // the printer's state reports the failure
    const QPointF margin(MarginInches * printer.logicalDpiX(),
                         MarginInches * printer.logicalDpiY());
    const QSizeF body(printer.width() - 2 * margin.x(), printer.height() - 2 * margin.y());

    // Laid out once at the printer's resolution, in one long page that is then cut up.
    const std::unique_ptr<QTextDocument> copy(document.clone());
    copy->documentLayout()->setPaintDevice(&printer);
    copy->setDocumentMargin(0);
    copy->setPageSize(QSizeF(body.width(), -1));

    const std::vector<Group> groups = GroupsOf(*copy, pagination);
    Span heading;
    if (pagination.repeatFirstBlock && copy->begin().isValid()) {
        const QRectF rect = copy->documentLayout()->blockBoundingRect(copy->begin());
        heading = {rect.top(), rect.bottom()};
    }
    const qreal headingHeight = heading.bottom - heading.top;
    const std::vector<Span> pages =
        Paginate(*copy, groups, body.height(), body.height() - headingHeight);

    const QFont numberFont(copy->defaultFont(), &printer);
    const QFontMetricsF numberMetrics(numberFont, &printer);
    // QPrinter numbers pages from 1; 0 means no range was chosen.
    const std::size_t firstPage = printer.fromPage() > 0 ? std::size_t(printer.fromPage() - 1) : 0;
    const std::size_t lastPage =
        printer.toPage() > 0 ? std::min(pages.size(), std::size_t(printer.toPage())) : pages.size();
    for (std::size_t page = firstPage; page < lastPage; ++page) {
        if (page > firstPage && !printer.newPage())
            return;
        painter.save();
        painter.translate(margin);
        qreal y = 0;
        if (page > 0 && headingHeight > 0) {
            DrawSpan(painter, *copy, heading, 0);
            y = headingHeight;
        }
        DrawSpan(painter, *copy, pages[page], y);
        const QString number = QString::number(page + 1);
        painter.setFont(numberFont);
        painter.setPen(Qt::black);
        painter.drawText(
            QPointF(body.width() - numberMetrics.horizontalAdvance(number),
                    body.height() + numberMetrics.ascent() + 5.0 * printer.logicalDpiY() / 72),
            number);
        painter.restore();
    }
}

void SaveAsPdf(QWidget* parent, const QString& jobTitle, QPageLayout::Orientation orientation,
               const std::function<void(QPrinter&)>& render)
{
    const QString fileName = Prompts::saveFileName(
        parent, QStringLiteral("Save as PDF"), QStringLiteral("PDF files (*.pdf)"),
        QStringLiteral("pdf"), SuggestedPdfName(jobTitle));
    if (fileName.isEmpty())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    printer.setDocName(jobTitle);
    printer.setPageOrientation(orientation);
    PrintToPdf(printer, render);
}

void PrintThroughDialog(QWidget* parent, const QString& jobTitle,
                        QPageLayout::Orientation orientation,
                        const std::function<void(QPrinter&)>& render)
{
    const QPrinterInfo info = DefaultPrinter();
    QPrinter printer(info, QPrinter::HighResolution);
    if (info.isNull()) {
        // No printer: the dialog still offers a PDF file, and opens on it.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(SuggestedPdfName(jobTitle));
    }
    printer.setDocName(jobTitle);
    printer.setPageOrientation(orientation);
    if (!Prompts::askPrint(parent, printer))
        return;
    if (printer.outputFormat() == QPrinter::PdfFormat)
        PrintToPdf(printer, render);
    else
        PrintOnPrinter(printer, render);
}

void AddPrintShortcut(QWidget* window, QAbstractButton* printButton)
{
    auto* shortcut = new QShortcut(QKeySequence::Print, window);
    QObject::connect(shortcut, &QShortcut::activated, printButton, [printButton] {
        if (printButton->isEnabled())
            printButton->click();
    });
}

void AnnouncePdf(const QString& fileName)
{
    AnnounceInStatusBar(QStringLiteral("PDF saved to %1").arg(QDir::toNativeSeparators(fileName)));
}

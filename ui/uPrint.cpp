#include "uPrint.h"

#include "model/uErrors.h"
#include "uPrompts.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QPrinter>
#include <QPrinterInfo>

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

void PrintOnPrinter(const QPrinterInfo& info, const QString& jobTitle,
                    QPageLayout::Orientation orientation,
                    const std::function<void(QPrinter&)>& render)
{
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(jobTitle);
    printer.setPageOrientation(orientation);
    render(printer);
    if (printer.printerState() == QPrinter::Error)
        throw KorvaneError(
            QStringLiteral("The printer %1 could not print").arg(info.printerName()));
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

void PrintToPdfFile(const QString& fileName, const QString& jobTitle,
                    QPageLayout::Orientation orientation,
                    const std::function<void(QPrinter&)>& render)
{
    // The PDF engine fails silently on a file it cannot create; ask the file system first, so
    // the user reads why.
    {
        QFile probe(fileName);
        if (!probe.open(QIODevice::WriteOnly))
            throw FileError(QStringLiteral("Cannot create file \"%1\": %2")
                                .arg(QDir::toNativeSeparators(fileName), probe.errorString()));
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    printer.setDocName(jobTitle);
    printer.setCreator(QStringLiteral("Korvane"));
    printer.setPageOrientation(orientation);
    render(printer);
    if (printer.printerState() == QPrinter::Error)
        throw FileError(
            QStringLiteral("Cannot write file \"%1\"").arg(QDir::toNativeSeparators(fileName)));
}

void OfferPdfInstead(QWidget* parent, const QString& jobTitle, QPageLayout::Orientation orientation,
                     const std::function<void(QPrinter&)>& render)
{
    if (Prompts::askYesNo(parent, QStringLiteral("No printer is installed. Do you want to save "
                                                 "the printout as a PDF file instead?")) !=
        QMessageBox::Yes)
        return;
    SaveAsPdf(parent, jobTitle, orientation, render);
}

} // namespace

void SaveAsPdf(QWidget* parent, const QString& jobTitle, QPageLayout::Orientation orientation,
               const std::function<void(QPrinter&)>& render)
{
    const QString fileName = Prompts::saveFileName(
        parent, QStringLiteral("Save as PDF"), QStringLiteral("PDF files (*.pdf)"),
        QStringLiteral("pdf"), SuggestedPdfName(jobTitle));
    if (!fileName.isEmpty())
        PrintToPdfFile(fileName, jobTitle, orientation, render);
}

void PrintOnDefaultPrinter(QWidget* parent, const QString& jobTitle,
                           QPageLayout::Orientation orientation,
                           const std::function<void(QPrinter&)>& render)
{
    const QPrinterInfo printer = DefaultPrinter();
    if (printer.isNull())
        OfferPdfInstead(parent, jobTitle, orientation, render);
    else
        PrintOnPrinter(printer, jobTitle, orientation, render);
}

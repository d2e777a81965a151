#pragma once

#include <QPageLayout>
#include <QString>
#include <functional>

class QAbstractButton;
class QPrinter;
class QTextBlock;
class QTextDocument;
class QWidget;

// Opens the print dialog through the prompt interface on the system's default printer (the first
// installed one when none is the default), with `jobTitle` as the print job's title, and prints
// as the user chose there: printer, pages, copies, or a PDF file. `render` draws every page onto
// the printer it is given (a QTextDocument prints itself; a chart or page is painted). The
// orientation is set for this job only: the printer's own settings are never changed. With no
// printer installed the dialog opens on a PDF file named after the job. A printer that fails or
// refuses the job raises a KorvaneError with the printing system's message; a PDF file that
// cannot be written raises a FileError that names it. After a PDF file is written, the main
// window's status bar says where.
void PrintThroughDialog(QWidget* parent, const QString& jobTitle,
                        QPageLayout::Orientation orientation,
                        const std::function<void(QPrinter&)>& render);

// Ctrl+P (the platform's Print key) in `window` clicks `printButton`.
void AddPrintShortcut(QWidget* window, QAbstractButton* printButton);

// Says in the main window's status bar that a PDF file was written to `fileName`.
void AnnouncePdf(const QString& fileName);

// Asks for a PDF file name (offering one named after `jobTitle`) and writes the printout there;
// nothing happens when the user cancels. A file that cannot be written raises a FileError that
// names it.
void SaveAsPdf(QWidget* parent, const QString& jobTitle, QPageLayout::Orientation orientation,
               const std::function<void(QPrinter&)>& render);

// How a text document is broken into pages.
struct TextPagination
{
    // Whether `block` begins a group of blocks that a page break never splits when the group
    // fits on one page; the group runs to the next block that begins one. Empty blocks at a
    // group's end may fall off the foot of its page.
    std::function<bool(const QTextBlock&)> startsGroup;
    // Whether the first block is a heading to repeat at the top of every page after the first.
    bool repeatFirstBlock = false;
};

// Prints `document` onto `printer` with margins of 2 cm and each page's number at its foot,
// broken into pages as `pagination` says. A group taller than a page is broken between lines.
// Only the printer's page range is printed, when it has one.
void PrintTextDocument(const QTextDocument& document, QPrinter& printer,
                       const TextPagination& pagination);

#pragma once

#include <QPageLayout>
#include <QString>
#include <functional>

class QPrinter;
class QTextBlock;
class QTextDocument;
class QWidget;

// Prints on the system's default printer (the first installed one when none is the default),
// with `jobTitle` as the print job's title. `render` draws every page onto the printer it is
// given (a QTextDocument prints itself; a chart or page is painted). The orientation is set for
// this job only: the printer's own settings are never changed. With no printer installed the user
// is told so and offered a PDF file instead. A printer that fails or refuses the job raises a
// KorvaneError with the printing system's message.
void PrintOnDefaultPrinter(QWidget* parent, const QString& jobTitle,
                           QPageLayout::Orientation orientation,
                           const std::function<void(QPrinter&)>& render);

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
void PrintTextDocument(const QTextDocument& document, QPrinter& printer,
                       const TextPagination& pagination);

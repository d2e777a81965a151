#pragma once

#include <QPageLayout>
#include <QString>
#include <functional>

class QPrinter;
class QWidget;

// Prints on the system's default printer. `render` draws every page onto the printer it is
// given (a QTextDocument prints itself; a chart or page is painted). With no printer installed
// the user is told so and offered a PDF file instead. The orientation is set for this job only.
// A failing printer raises the printing system's message.
void PrintOnDefaultPrinter(QWidget* parent, const QString& jobTitle,
                           QPageLayout::Orientation orientation,
                           const std::function<void(QPrinter&)>& render);

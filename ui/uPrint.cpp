#include "uPrint.h"

#include "model/uErrors.h"

void PrintOnDefaultPrinter(QWidget*, const QString&, QPageLayout::Orientation,
                           const std::function<void(QPrinter&)>&)
{
    throw KorvaneError(QStringLiteral("Printing is not available yet"));
}

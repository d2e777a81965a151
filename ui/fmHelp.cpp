#include "fmHelp.h"

#include "model/uErrors.h"

void ShowHelpContext(int)
{
    throw KorvaneError(QStringLiteral("The user guide is not available yet"));
}

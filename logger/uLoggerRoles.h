#pragma once

#include "logger/uLoggerImport.h"

#include <QString>

// The role a column's name suggests, as a first offer that the user may change: a name with
// the word "inlet", "in" or "supply" is an inlet; "outlet" or "out", an outlet; "pressure",
// "AZP", "AZNP" or "head", the pressure. Words are compared in any case; a pressure word wins
// over a flow word ("Inlet pressure"), and an outlet word over an inlet word. Other names are
// not used.
ChannelRole GuessChannelRole(const QString& columnName);

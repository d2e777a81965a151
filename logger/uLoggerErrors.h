#pragma once

#include "model/uErrors.h"

// Logger data that cannot be used: an unreadable time or value, a duplicate time with
// different values, a missing or unknown unit, a column not found. The message names the
// file and, where there is one, the line.
class LoggerError : public KorvaneError
{
public:
    using KorvaneError::KorvaneError;
};

// The user cancelled a logger read; nothing was changed.
class ImportCancelled : public KorvaneError
{
public:
    ImportCancelled() : KorvaneError(QStringLiteral("The logger import was cancelled.")) {}
};

#pragma once

// A past import of a zone workbook read again from its kept readings with other options (night
// window, averaging, time zone), without its files: its nights worked out anew, and the records
// it made replaced by theirs.

#include "logger/uLoggerImport.h"
#include "workbook/uWorkbookData.h"

#include <memory>
#include <vector>

struct Zone;
struct ZoneRec;

// The options `import` was read with, from the texts the workbook keeps; an option it does not
// name (or names in a text that cannot be read) keeps its default.
NightOptions ImportNightOptions(const WorkbookImport& import);

// The import's options as texts after a read with `options`: the night window, averaging and
// time zone of `options`, the rest as they were.
std::vector<std::pair<QString, QString>> ReadAgainOptionTexts(const WorkbookImport& import,
                                                              const NightOptions& options);

// The nights of `import`'s kept readings with `options`, as a fresh import of its files with
// those options would find them. Throws FileError when the readings cannot be read (their
// workbook is gone, damaged, or saved by another program since), LoggerError for readings that
// give no nights, ImportCancelled when `progress` is cancelled.
LoggerImport ReadImportAgain(const WorkbookImport& import, const NightOptions& options,
                             const LoggerProgress& progress = {});

// What reading `import` again does to `zone`: the records it made leave, and the nights that go
// in take their places. A night of a date that one of the records held takes that record's place
// and its facts and use lists; another goes after the records of earlier dates (with the facts
// of the nearest of them). A night whose date is held by a record the import did not make is
// marked Exists and stays out, as a fresh import would leave it.
struct ReadAgainPlan
{
    std::vector<int> removed;  // the import's records, ascending, as positions before
    std::vector<int> inserted; // ascending, as positions after
    std::vector<std::unique_ptr<ZoneRec>> records; // in the order of `inserted`
};

ReadAgainPlan PlanReadAgain(const Zone& zone, const WorkbookImport& import,
                            std::vector<NightResult>& nights, const QString& dateSeparator);

/*
 * Converts one zone file to the kind its output name selects, and checks zone files. Every failure
 * goes to the error stream, prefixed with the file it concerns. A save to a zone data file also
 * warns about what that kind leaves out. Check goes on through every file and returns 1 if any of
 * them had a problem.
 */
#include "cli/uBatchConvert.h"

#include "cli/uBatchOutput.h"

#include "model/uErrors.h"
#include "workbook/uZoneFiles.h"
#include "zonefile/uZoneFile.h"

int RunConvert(const QString& in, const QString& out)
{
    const std::optional<ZoneFileKind> kind = ZoneFileKindForName(out);
    LoadedWorkbook loaded;
    try {
        loaded = LoadZoneFile(in);
    } catch (const KorvaneError& error) {
        WriteError(in + QStringLiteral(": ") + error.message());
        return 1;
    }
    try {
        // main already refuses an OUT name with no known kind, so the Workbook fallback applies
        // only when this is called without that check.
        SaveZoneFile(loaded.zone, loaded.data, out, kind.value_or(ZoneFileKind::Workbook));
    } catch (const KorvaneError& error) {
        WriteError(out + QStringLiteral(": ") + error.message());
        return 1;
    }
    if (kind == ZoneFileKind::ZoneData) {
        const QStringList lost = WhatZoneDataFileLoses(loaded.data);
        if (!lost.isEmpty())
            WriteError(out + QStringLiteral(": a zone data file keeps the zone only; left out: ") +
                       lost.join(QStringLiteral(", ")));
    }
    return 0;
}

int RunCheck(const QStringList& files)
{
    int exitCode = 0;
    for (const QString& file : files) {
        QStringList problems;
        // A workbook reports a whole list of problems. Any other file is loaded instead, and the
        // one error it throws becomes its only problem.
        if (ZoneFileKindOf(file) == ZoneFileKind::Workbook) {
            problems = CheckWorkbook(file);
        } else {
            try {
                LoadZone(file);
            } catch (const KorvaneError& error) {
                problems << error.message();
            }
        }
        if (problems.isEmpty()) {
            WriteOut((file + QStringLiteral(": ok\n")).toStdString());
            continue;
        }
        exitCode = 1;
        for (const QString& problem : problems)
            WriteError(file + QStringLiteral(": ") + problem);
    }
    return exitCode;
}

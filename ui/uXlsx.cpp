/*
 * Writes an ExportTable to an xlsx file with libxlsxwriter: a bold, frozen heading row, then one
 * row per table row, with each cell written by its QVariant type. The workbook is written to a
 * hidden temporary file beside the target and renamed over it at the end. Every failure removes
 * the temporary file where one exists and throws FileError through Fail.
 */
#include "ui/uXlsx.h"

#include "model/uErrors.h"
#include "ui/uExport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

[[noreturn]] void Fail(const QString& fileName, const QString& why)
{
    // The file name is shown with the platform's separators.
    throw FileError(QStringLiteral("Cannot write file \"%1\": %2")
                        .arg(QDir::toNativeSeparators(fileName), why));
}

lxw_datetime ToLxw(const QDateTime& when)
{
    const QDate date = when.date();
    const QTime time = when.time();
    // Milliseconds become fractional seconds: 12 s 345 ms gives 12.345.
    return {date.year(), date.month(),  date.day(),
            time.hour(), time.minute(), time.second() + time.msec() / 1000.0};
}

// Sheet names are at most 31 characters, without []:*?/\ .
QString SheetName(const QString& name)
{
    QString cleaned = name;
    for (const QChar bad : QStringLiteral("[]:*?/\\"))
        cleaned.replace(bad, u'-');
    // Cut to 31 characters, then trimmed: "Zone: A/B" becomes "Zone- A-B", and a name that is
    // empty or all spaces becomes "Sheet1".
    cleaned = cleaned.left(31).trimmed();
    return cleaned.isEmpty() ? QStringLiteral("Sheet1") : cleaned;
}

// Formats are created by the workbook and freed by workbook_close.
struct Formats
{
    lxw_format* heading;
    lxw_format* date;
    lxw_format* dateTime;
};

void WriteCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const QVariant& value,
               const Formats& formats)
{
    switch (value.typeId()) {
    // An invalid QVariant leaves the cell empty.
    case QMetaType::UnknownType:
        return;
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // Every integer and floating-point type is written as a double.
        worksheet_write_number(sheet, row, column, value.toDouble(), nullptr);
        return;
    case QMetaType::QDate: {
        const QDate date = value.toDate();
        // A plain date is written at midnight.
        lxw_datetime when{date.year(), date.month(), date.day(), 0, 0, 0};
        worksheet_write_datetime(sheet, row, column, &when, formats.date);
        return;
    }
    case QMetaType::QDateTime: {
        lxw_datetime when = ToLxw(value.toDateTime());
        worksheet_write_datetime(sheet, row, column, &when, formats.dateTime);
        return;
    }
    default:
        // Any other type is written as its toString text.
        worksheet_write_string(sheet, row, column, value.toString().toUtf8().constData(), nullptr);
    }
}

} // namespace

void WriteXlsx(const ExportTable& table, const QString& fileName)
{
    const QFileInfo target(fileName);
    // libxlsxwriter writes to a path only: a temporary name beside the target, renamed at the end.
    QString temporaryName;
    {
        // The name is the target's name with a leading dot and six random characters, in the same
        // directory, so the rename stays on one file system.
        QTemporaryFile probe(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                             QStringLiteral(".XXXXXX"));
        // The file is kept so its name stays reserved; the probe closes at the end of the block,
        // before libxlsxwriter opens the path.
        probe.setAutoRemove(false);
        if (!probe.open())
            Fail(fileName, probe.errorString());
        temporaryName = probe.fileName();
    }
    const QByteArray temporaryPath = QFile::encodeName(temporaryName);
    lxw_workbook_options options{};
    // The whole workbook is held in memory until it is closed.
    options.constant_memory = LXW_FALSE;
    lxw_workbook* workbook = workbook_new_opt(temporaryPath.constData(), &options);
    if (!workbook) {
        QFile::remove(temporaryName);
        Fail(fileName, QStringLiteral("the workbook could not be started"));
    }
    lxw_worksheet* sheet =
        workbook_add_worksheet(workbook, SheetName(table.sheetName).toUtf8().constData());
    Formats formats{workbook_add_format(workbook), workbook_add_format(workbook),
                    workbook_add_format(workbook)};
    format_set_bold(formats.heading);
    format_set_num_format(formats.date, "yyyy-mm-dd");
    format_set_num_format(formats.dateTime, "yyyy-mm-dd hh:mm");

    for (int column = 0; column < table.headings.size(); ++column) {
        worksheet_write_string(sheet, 0, lxw_col_t(column),
                               table.headings[column].toUtf8().constData(), formats.heading);
        worksheet_set_column(sheet, lxw_col_t(column), lxw_col_t(column),
                             std::max<double>(10, table.headings[column].size() + 2), nullptr);
    }
    for (int row = 0; row < table.rows.size(); ++row) {
        const QVariantList& cells = table.rows[row];
        for (int column = 0; column < cells.size(); ++column)
            WriteCell(sheet, lxw_row_t(row + 1), lxw_col_t(column), cells[column], formats);
    }
    // Freezes the heading row only.
    worksheet_freeze_panes(sheet, 1, 0);

    // The file is actually written here, and the workbook is freed even on error.
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR) {
        QFile::remove(temporaryName);
        Fail(fileName, QString::fromUtf8(lxw_strerror(error)));
    }
    // std::rename replaces an existing file in one step on POSIX systems.
    if (std::rename(temporaryPath.constData(), QFile::encodeName(fileName).constData()) != 0) {
        // errno is read into `why` before QFile::remove, which could change it.
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temporaryName);
        Fail(fileName, why);
    }
}

#pragma once

class QString;
struct ExportTable;

// Writes `table` as an XLSX workbook of one sheet: a bold heading row, numbers as numbers, dates
// as dates (with a date format) and text as text. The workbook is written to a temporary file
// beside `fileName` and renamed over it only when complete, so a failed export leaves any old
// file as it was. Raises a FileError that names the file.
void WriteXlsx(const ExportTable& table, const QString& fileName);

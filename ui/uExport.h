#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QAbstractItemModel;
class QAbstractItemView;
class QPushButton;
class QAction;
class QWidget;

// A table as it leaves the program. Each cell is a QVariant: a number (double or integer) stays
// a number, a QDate a date and a QDateTime a date and time; a QString is text and an invalid
// QVariant an empty cell. The headings carry the units, "Excess Night Flow (m³/hr)".
struct ExportTable
{
    QString sheetName;
    QStringList headings;
    QList<QVariantList> rows;
};

// CSV as spreadsheets read it: comma-separated, fields with a comma, a quote or a line break
// quoted, numbers with a point and as many digits as they need, dates as YYYY-MM-DD and times as
// YYYY-MM-DD HH:MM:SS. Raises a FileError that names the file when it cannot be written.
QString CsvText(const ExportTable& table);
void WriteCsv(const ExportTable& table, const QString& fileName);

// Asks for a file (CSV or XLSX, chosen by its suffix) named after `suggestedName`, and writes
// the table there; nothing happens when the user cancels. The status bar says where it went.
void ExportTableAs(QWidget* parent, const QString& suggestedName, const ExportTable& table);

// An "Export..." button on `parent` that exports `model` as it stands, named `name`.
QPushButton* exportButton(QWidget* parent, const QAbstractItemModel& model, const QString& name);

// The selected cells of `view` as tab-separated text, one line a row, spanning the rectangle
// that holds the selection (cells outside the selection are left empty).
QString SelectedCellsAsTsv(const QAbstractItemView& view);

// Puts the selected cells of `view` on the clipboard as tab-separated text.
void CopyCells(const QAbstractItemView& view);

// A Copy action (Ctrl+C) on `view` that puts the selected cells on the clipboard as
// tab-separated text, which pastes into a spreadsheet. The view owns it; add it to an Edit menu
// as well where the window has one.
QAction* AddCopyAction(QAbstractItemView* view);

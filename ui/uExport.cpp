/*
 * Turns an ExportTable into CSV text and files, drives the export dialog that chooses CSV or XLSX
 * by suffix, and copies a view's selected cells as tab-separated text. CsvField formats one
 * QVariant by its type, CsvLine joins a row, and CsvText writes the headings line before the rows.
 * exportButton builds the table from the model at each click and runs the export under Guarded, so
 * a failure ends in an error box. CopyCells defers to a cell editor that has focus before falling
 * back to SelectedCellsAsTsv.
 */
#include "ui/uExport.h"

#include "model/uErrors.h"
#include "ui/uGuard.h"
#include "ui/uPrompts.h"
#include "ui/uSavedFiles.h"
#include "ui/uTableExports.h"
#include "ui/uXlsx.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSaveFile>
#include <QStatusBar>

#include <algorithm>
#include <limits>

namespace {

QString CsvField(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return {};
    // With max_digits10 of 17 the precision is 15 significant digits; 'g' drops trailing zeros, so
    // 2.50 gives "2.5", and 1e20 prints "1e+20", which the replace turns into "1e20". A float is
    // widened to double first.
    case QMetaType::Double:
    case QMetaType::Float:
        // Shortest text that reads back to the same number, always with a point.
        return QString::number(value.toDouble(), 'g', std::numeric_limits<double>::max_digits10 - 2)
            .replace(QStringLiteral("e+"), QStringLiteral("e"));
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        break;
    }
    // Integers, strings and other types reach here through toString. A field with a comma, a quote
    // or a line break is quoted with its quotes doubled: 2" pipe becomes "2"" pipe".
    QString text = value.toString();
    if (text.contains(u',') || text.contains(u'"') || text.contains(u'\n') ||
        text.contains(u'\r')) {
        text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        text = u'"' + text + u'"';
    }
    return text;
}

QString CsvLine(const QVariantList& cells)
{
    QStringList fields;
    fields.reserve(cells.size());
    for (const QVariant& cell : cells)
        fields << CsvField(cell);
    // Every line ends in a newline, the last one included; an empty row gives just the newline.
    return fields.join(u',') + u'\n';
}

} // namespace

QString CsvText(const ExportTable& table)
{
    QVariantList headings;
    for (const QString& heading : table.headings)
        headings << heading;
    QString text = CsvLine(headings);
    for (const QVariantList& row : table.rows)
        text += CsvLine(row);
    return text;
}

void WriteCsv(const ExportTable& table, const QString& fileName)
{
    // QSaveFile writes beside the target and renames at commit: a failure leaves the old file.
    QSaveFile file(fileName);
    // The conditions short-circuit, so a failed open skips the write. Any failing step throws with
    // the file's error text, and an uncommitted QSaveFile leaves the target untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(CsvText(table).toUtf8()) < 0 ||
        !file.commit())
        throw FileError(QStringLiteral("Cannot write file \"%1\": %2")
                            .arg(QDir::toNativeSeparators(fileName), file.errorString()));
}

void ExportTableAs(QWidget* parent, const QString& suggestedName, const ExportTable& table)
{
    const QString fileName = Prompts::saveFileName(
        parent, QStringLiteral("Export"),
        QStringLiteral("Excel workbooks (*.xlsx);;CSV files (*.csv)"), QStringLiteral("xlsx"),
        SuggestedSavePath(suggestedName, QStringLiteral("xlsx")));
    if (fileName.isEmpty())
        return;
    // Only a "csv" suffix, in any letter case, writes CSV; every other name goes to WriteXlsx.
    if (QFileInfo(fileName).suffix().compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0)
        WriteCsv(table, fileName);
    else
        WriteXlsx(table, fileName);
    AnnounceInStatusBar(QStringLiteral("Exported to %1").arg(QDir::toNativeSeparators(fileName)));
}

QPushButton* exportButton(QWidget* parent, const QAbstractItemModel& model, const QString& name)
{
    auto* button = new QPushButton(QStringLiteral("E&xport..."), parent);
    button->setObjectName(QStringLiteral("ExportBtn"));
    button->setToolTip(QStringLiteral("The table as an Excel workbook or a CSV file"));
    // The model is captured by reference, so it must outlive the button. ModelTable runs at each
    // click, so the export shows the model as it stands then.
    QObject::connect(button, &QPushButton::clicked, parent, [parent, &model, name] {
        Guarded([&] { ExportTableAs(parent, name, ModelTable(model, name)); });
    });
    return button;
}

QString SelectedCellsAsTsv(const QAbstractItemView& view)
{
    const QItemSelectionModel* selection = view.selectionModel();
    if (!selection || !view.model())
        return {};
    QModelIndexList cells = selection->selectedIndexes();
    // With nothing selected, the current cell alone is copied.
    if (cells.isEmpty() && view.currentIndex().isValid())
        cells << view.currentIndex();
    if (cells.isEmpty())
        return {};
    // The grid spans the bounding rectangle of the selection: cells at (2,1) and (4,3) give 3 rows
    // by 3 columns, with the unselected positions left as empty strings.
    int top = cells.first().row(), bottom = top, left = cells.first().column(), right = left;
    for (const QModelIndex& cell : cells) {
        top = std::min(top, cell.row());
        bottom = std::max(bottom, cell.row());
        left = std::min(left, cell.column());
        right = std::max(right, cell.column());
    }
    // QStringList(n) holds n empty strings, so every row has the same number of tab-separated
    // fields.
    QList<QStringList> grid(bottom - top + 1, QStringList(right - left + 1));
    for (const QModelIndex& cell : cells) {
        QString text = cell.data(Qt::DisplayRole).toString().trimmed();
        // A tab or a line break inside a cell would split it when pasted.
        text.replace(u'\t', u' ');
        text.replace(u'\n', u' ');
        grid[cell.row() - top][cell.column() - left] = text;
    }
    QString text;
    for (const QStringList& row : grid)
        text += row.join(u'\t') + u'\n';
    return text;
}

void CopyCells(const QAbstractItemView& view)
{
    // While a cell is being edited, Copy is the editor's: the text selected in it.
    if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        editor && view.viewport()->isAncestorOf(editor)) {
        editor->copy();
        return;
    }
    const QString text = SelectedCellsAsTsv(view);
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

QAction* AddCopyAction(QAbstractItemView* view)
{
    auto* copy = new QAction(QStringLiteral("&Copy"), view);
    copy->setObjectName(QStringLiteral("CopyAction"));
    copy->setShortcut(QKeySequence::Copy);
    // The shortcut fires only while focus is in the view or one of its children, so several views
    // in one window each copy their own cells.
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(copy, &QAction::triggered, view, [view] { CopyCells(*view); });
    view->addAction(copy);
    return copy;
}

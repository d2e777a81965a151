/*
 * Keeps a copy of each zone record's figures and result gaps in m_rows and shows them as a
 * read-only nine-column table with two-line headings. Fill and Reset first recompute every
 * record's results from the zone constants; Show or ShowReset then copy them in. Show grows or
 * shrinks the rows at the end and marks every cell changed, while ShowReset replaces the whole
 * table. Cells are formatted from the stored numbers only when data asks. A result with a gap
 * shows the gap's text in its tool tip, and imported records get their own colour and tool tip
 * line.
 */
#include "ui/uMainGridModel.h"

#include "logger/uNightRecords.h"
#include "model/uCalc.h"
#include "model/uGlobals.h"
#include "model/uValueText.h"

#include <array>

namespace {

// One column's two heading lines and its status bar description; the array below is indexed by
// column number.
struct ColumnText
{
    const char16_t* Heading0;
    const char16_t* Heading1;
    const char16_t* Description;
};

// The order here matches the column numbers used by CellText, CellGap and the model's column
// constants. The leading space sets each heading off from the section edge.
constexpr std::array<ColumnText, TMainGridModel::ColumnCount> columnTexts{{
    {u" Reference", u"", u"Measurement reference number"},
    {u" Date", u"", u"Measurement date"},
    {u" AZNP (m)", u"", u"Average night zone pressure"},
    {u" Measured Min.", u" Night Flow (m³/hr)", u"Measured minimum night flow"},
    {u" Background", u" Losses (m³/hr)", u"Background losses"},
    {u" Normal Night", u" Use (m³/hr)", u"Normal night use"},
    {u" Expected Min.", u" Night Flow (m³/hr)", u"Expected minimum night flow"},
    {u" Excess Night", u" Flow (m³/hr)", u"Excess night flow"},
    {u" Equivalent Service", u" Pipe Bursts", u"Equivalent service pipe bursts"},
}};

// Guards every lookup into columnTexts, so a column out of range gives empty text.
bool isColumn(int column)
{
    return column >= 0 && column < TMainGridModel::ColumnCount;
}

} // namespace

QString TMainGridModel::HeadingLine(int column, int line)
{
    if (!isColumn(column))
        return {};
    // Any line other than 0 reads the second line, so HeadingLine(c, 5) equals HeadingLine(c, 1).
    return QString::fromUtf16(line == 0 ? columnTexts[column].Heading0
                                        : columnTexts[column].Heading1);
}

QString TMainGridModel::ColumnDescription(int column)
{
    return isColumn(column) ? QString::fromUtf16(columnTexts[column].Description) : QString();
}

QString TMainGridModel::ToolTipText()
{
    return QStringLiteral("Right mouse button to edit");
}

void TMainGridModel::CopyRows(const Zone& zone)
{
    // Indexes zone.Records by position in m_rows, so m_rows must already hold one row per record.
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const ZoneRec& record = *zone.Records[i];
        // Copies the record's values, so the grid shows them as they stood at this copy until the
        // next Show.
        m_rows[i] = {record.NightFlowReference,
                     record.MeasureDate,
                     record.AZNP,
                     record.MeasuredMinNF,
                     record.CalcBackLoss,
                     record.NormNightUse,
                     record.ExpectNF,
                     record.ExcessNF,
                     record.ESPB,
                     record.Gaps,
                     CameFromImport(record)};
    }
}

namespace {

void computeResults(Zone& zone)
{
    // Recalculates each record's results in place with the zone's constants.
    for (const auto& record : zone.Records)
        CalcResults(*record, zone.Constants);
}

} // namespace

void TMainGridModel::Fill(Zone& zone)
{
    // Results first, so the rows copy the new values.
    computeResults(zone);
    Show(zone);
}

void TMainGridModel::Reset(Zone& zone)
{
    computeResults(zone);
    ShowReset(zone);
}

void TMainGridModel::Show(const Zone& zone)
{
    const int oldCount = rowCount();
    const int newCount = zone.RecordCount();
    // Growing announces the new rows at the end: 5 rows becoming 7 inserts rows 5 to 6.
    if (newCount > oldCount) {
        beginInsertRows({}, oldCount, newCount - 1);
        m_rows.resize(newCount);
        CopyRows(zone);
        endInsertRows();
    } else if (newCount < oldCount) {
        // Shrinking removes the trailing rows: 7 rows becoming 5 removes rows 5 to 6.
        beginRemoveRows({}, newCount, oldCount - 1);
        m_rows.resize(newCount);
        CopyRows(zone);
        endRemoveRows();
    } else {
        CopyRows(zone);
    }
    // Any remaining row may hold new values, so all cells are marked changed for text and colour;
    // an empty table has no range to report.
    if (newCount > 0)
        emit dataChanged(index(0, 0), index(newCount - 1, ColumnCount - 1),
                         {Qt::DisplayRole, Qt::ForegroundRole});
}

void TMainGridModel::ShowReset(const Zone& zone)
{
    beginResetModel();
    // Clearing before resizing makes every row start from defaults before CopyRows fills it.
    m_rows.clear();
    m_rows.resize(zone.Records.size());
    CopyRows(zone);
    endResetModel();
}

int TMainGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TMainGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString TMainGridModel::CellText(const Row& row, int column)
{
    switch (column) {
    case 0:
        return row.Reference;
    case 1:
        return row.Date;
    case 2:
        return FixedText(2, row.AZNP);
    case 3:
        return FixedText(2, row.MeasuredMinNF);
    case 4:
        // Results pass their gap to ResultText along with the value; the input columns 2 and 3 are
        // plain figures.
        return ResultText(row.CalcBackLoss, row.Gaps.CalcBackLoss, 2);
    case 5:
        return ResultText(row.NormNightUse, row.Gaps.NormNightUse, 2);
    case 6:
        return ResultText(row.ExpectNF, row.Gaps.ExpectNF, 2);
    case 7:
        return ResultText(row.ExcessNF, row.Gaps.ExcessNF, 2);
    case 8:
        // Equivalent service pipe bursts use one decimal, the other figures two.
        return ResultText(row.ESPB, row.Gaps.ESPB, 1);
    }
    return {};
}

NoValue TMainGridModel::CellGap(const Row& row, int column)
{
    switch (column) {
    case 4:
        return row.Gaps.CalcBackLoss;
    case 5:
        return row.Gaps.NormNightUse;
    case 6:
        return row.Gaps.ExpectNF;
    case 7:
        return row.Gaps.ExcessNF;
    case 8:
        return row.Gaps.ESPB;
    }
    // Reference, date and the two input columns never have a gap.
    return NoValue::None;
}

QVariant TMainGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || !isColumn(index.column()))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return CellText(m_rows[index.row()], index.column());
    case Qt::ToolTipRole: {
        // An "n/a" cell says why; the others how to edit, and where an imported record came from.
        const Row& row = m_rows[index.row()];
        const NoValue gap = CellGap(row, index.column());
        if (gap != NoValue::None)
            return NoValueText(gap);
        // An imported record puts the import note on its own line above the edit hint.
        return row.Imported ? ImportedText() + u'\n' + ToolTipText() : ToolTipText();
    }
    case Qt::ForegroundRole:
        // Imported rows override the grid's blue text; the other rows fall back to the palette.
        if (m_rows[index.row()].Imported)
            return ImportedColour();
        return {};
    }
    return {};
}

QColor TMainGridModel::ImportedColour()
{
    return QColor(0x1a, 0x4f, 0x9c);
}

QString TMainGridModel::ImportedText()
{
    return QStringLiteral("Imported from logger data");
}

QVariant TMainGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || !isColumn(section))
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        // Both lines go in one header text separated by a newline, so every heading is two lines
        // tall even when its second line is empty.
        return HeadingLine(section, 0) + u'\n' + HeadingLine(section, 1);
    case Qt::ToolTipRole:
        return ToolTipText();
    }
    return {};
}

Qt::ItemFlags TMainGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // No ItemIsEditable flag, so no cell can be edited in place.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

/*
 * Keeps the rows of a logger import's column table and the picks made on them. SetColumns rebuilds
 * the rows from file layouts: a known column carries over its role and unit, any other gets a role
 * guessed from its names. A remembered mapping from QSettings is applied only when the set of
 * columns changed. The delegate's combo boxes send edits into setData, which emits ChoicesChanged;
 * Choices and MissingChoice then tell the reader what to use and what still blocks it. SaveMapping
 * stores the picks keyed by the sorted lower-case column names, newest first, at most 30 of them.
 */
#include "ui/uLoggerColumnModel.h"

#include "logger/uLoggerRoles.h"

#include <QApplication>
#include <QBrush>
#include <QComboBox>
#include <QFileInfo>
#include <QFont>
#include <QPalette>
#include <QSettings>

namespace {

// At most this many mappings, the one being saved included, stay in the settings; older ones drop
// off the end.
constexpr int RememberedMappings = 30;
const QString MappingsKey = QStringLiteral("LoggerImport/Mappings");

// The roles in the order the role list offers them, with NotUsed last.
constexpr ChannelRole Roles[] = {ChannelRole::Inlet, ChannelRole::Outlet, ChannelRole::Pressure,
                                 ChannelRole::NotUsed};

// Reverses RoleText for text from a combo box or from saved settings; text naming no role gives
// nothing, so callers can skip it.
std::optional<ChannelRole> roleNamed(const QString& text)
{
    for (const ChannelRole role : Roles) {
        if (TLoggerColumnModel::RoleText(role) == text)
            return role;
    }
    return std::nullopt;
}

LoggerQuantity quantityOf(ChannelRole role)
{
    // Every role but Pressure counts as flow, NotUsed included.
    return role == ChannelRole::Pressure ? LoggerQuantity::Pressure : LoggerQuantity::Flow;
}

bool sameColumn(const TLoggerColumnModel::Row& a, const QString& file, const LoggerColumn& b)
{
    // Columns match by exact file path and column name; QString comparison is case-sensitive.
    return a.file == file && a.column.name == b.name;
}

// The file's unit, where it suits the role.
std::optional<LoggerUnit> fileUnitFor(const LoggerColumn& column, ChannelRole role)
{
    // A file unit of the other quantity, such as a pressure unit on an inlet column, counts as no
    // unit.
    if (column.unit && column.unit->quantity == quantityOf(role))
        return column.unit;
    return std::nullopt;
}

// The role a column's name, or another name of it, suggests.
ChannelRole guessedRole(const LoggerColumn& column)
{
    // Aliases are tried in order only while nothing has been suggested yet, so the name, then the
    // first alias that suggests a role, wins.
    ChannelRole role = GuessChannelRole(column.name);
    for (const QString& alias : column.aliases) {
        if (role == ChannelRole::NotUsed)
            role = GuessChannelRole(alias);
    }
    return role;
}

QString shownName(const LoggerColumn& column)
{
    if (column.aliases.isEmpty())
        return column.name;
    // A column named Ch1 with aliases Flow and Q shows as "Ch1 (Flow, Q)".
    return QStringLiteral("%1 (%2)").arg(column.name, column.aliases.join(QStringLiteral(", ")));
}

QString fileUnitText(const LoggerColumn& column)
{
    if (column.unit)
        return column.unit->name;
    // Separates a header with no unit text from one whose text names no known unit: "unknown"
    // versus "unknown (text)".
    if (column.unitText.isEmpty())
        return QStringLiteral("unknown");
    return QStringLiteral("unknown (%1)").arg(column.unitText);
}

} // namespace

QString TLoggerColumnModel::RoleText(ChannelRole role)
{
    switch (role) {
    case ChannelRole::Inlet:
        return QStringLiteral("inlet");
    case ChannelRole::Outlet:
        return QStringLiteral("outlet");
    case ChannelRole::Pressure:
        return QStringLiteral("pressure");
    // NotUsed, and any value outside the enum, both read as "not used".
    case ChannelRole::NotUsed:
        break;
    }
    return QStringLiteral("not used");
}

QStringList TLoggerColumnModel::UnitNames(ChannelRole role)
{
    // KnownLoggerUnits gives one string separated by comma and space; splitting it back yields the
    // names the unit list offers.
    return KnownLoggerUnits(quantityOf(role)).split(QStringLiteral(", "));
}

void TLoggerColumnModel::SetColumns(const std::vector<LoggerFileLayout>& layouts,
                                    QSettings* settings)
{
    std::vector<Row> rows;
    for (const LoggerFileLayout& layout : layouts) {
        for (const LoggerColumn& column : layout.columns) {
            // A new row starts with the guessed role and no picked unit.
            Row row{layout.fileName, column, guessedRole(column), std::nullopt};
            // Looks the column up among the previous rows, so adding or removing files keeps the
            // picks of columns still present.
            const auto before = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row& old) {
                return sameColumn(old, layout.fileName, column);
            });
            if (before != m_rows.end()) {
                row.role = before->role;
                row.unit = before->unit;
            }
            rows.push_back(std::move(row));
        }
    }
    // True when the new rows are the same columns in the same order as before. Then the remembered
    // mapping is not applied again, and picks made since stay.
    const bool sameNames =
        rows.size() == m_rows.size() &&
        std::equal(rows.begin(), rows.end(), m_rows.begin(),
                   [](const Row& a, const Row& b) { return sameColumn(a, b.file, b.column); });
    beginResetModel();
    m_rows = std::move(rows);
    // Restoring inside the reset lets the view see the final roles just once.
    if (settings && !sameNames)
        restoreMapping(*settings);
    endResetModel();
    emit ChoicesChanged();
}

std::vector<ChannelChoice> TLoggerColumnModel::Choices() const
{
    std::vector<ChannelChoice> choices;
    for (const Row& row : m_rows) {
        if (row.role != ChannelRole::NotUsed)
            choices.push_back({row.column.name, row.role, std::nullopt, row.unit});
    }
    return choices;
}

QString TLoggerColumnModel::MissingChoice() const
{
    // Checks run in order and only the first problem is reported: no rows, then no inlet, then
    // more than one pressure column, then the first used column without a unit.
    if (m_rows.empty())
        return QStringLiteral("Add the logger files of the zone.");
    int inlets = 0;
    int pressures = 0;
    for (const Row& row : m_rows) {
        inlets += row.role == ChannelRole::Inlet ? 1 : 0;
        pressures += row.role == ChannelRole::Pressure ? 1 : 0;
    }
    if (inlets == 0)
        return QStringLiteral("Pick at least one inlet column.");
    if (pressures > 1)
        return QStringLiteral("Pick only one pressure column.");
    for (const Row& row : m_rows) {
        // Skips NotUsed columns and columns whose unit is settled by a pick or by the file.
        if (!unitPickable(row) || UnitInUse(row))
            continue;
        // Names the file without its path.
        const QString file = QFileInfo(row.file).fileName();
        const LoggerQuantity quantity = quantityOf(row.role);
        // The message says what the file gave: no unit, a unit of the other quantity, or text
        // naming no known unit.
        QString gives = QStringLiteral("none");
        if (row.column.unit)
            gives = QStringLiteral("%1, which is not a %2 unit")
                        .arg(row.column.unit->name, QuantityName(quantity));
        else if (!row.column.unitText.isEmpty())
            gives = QStringLiteral("'%1', which is not a known %2 unit")
                        .arg(row.column.unitText, QuantityName(quantity));
        return QStringLiteral("Pick the unit of column '%1': %2 gives %3.")
            .arg(row.column.name, file, gives);
    }
    return {};
}

bool TLoggerColumnModel::unitPickable(const Row& row)
{
    // Any used role needs a unit; a NotUsed column never does.
    return row.role != ChannelRole::NotUsed;
}

std::optional<LoggerUnit> TLoggerColumnModel::UnitInUse(const Row& row)
{
    // A pick wins over the file's unit. setData and restoreMapping store only picks of the role's
    // quantity, and a role change drops a mismatched pick.
    return row.unit ? row.unit : fileUnitFor(row.column, row.role);
}

// A mapping is remembered for a set of column names, in any case and order, with the role
// and unit of each name.
QString TLoggerColumnModel::mappingKey() const
{
    QStringList names;
    for (const Row& row : m_rows)
        names << row.column.name.toLower();
    names.sort();
    // Duplicates collapse after sorting, so "Flow", "Pressure" and "flow" give the key
    // "flow\npressure", the same as one file with flow and pressure.
    names.removeDuplicates();
    return names.join(u'\n');
}

void TLoggerColumnModel::SaveMapping(QSettings& settings) const
{
    struct Mapping
    {
        QString columns;
        QStringList roles;
        QStringList units;
    };
    // The mapping being saved always sits at index 0.
    std::vector<Mapping> mappings{{mappingKey(), {}, {}}};
    for (const Row& row : m_rows) {
        // Each role entry is "lower-case name, tab, role text". Units form a parallel list, empty
        // where no unit was picked.
        mappings[0].roles << row.column.name.toLower() + u'\t' + RoleText(row.role);
        mappings[0].units << (row.unit ? row.unit->name : QString());
    }
    const int count = settings.beginReadArray(MappingsKey);
    // Older mappings follow in their stored order, skipping the one with the same key, until 30
    // are held, so saving moves the current set to the front.
    for (int i = 0; i < count && int(mappings.size()) < RememberedMappings; ++i) {
        settings.setArrayIndex(i);
        Mapping old{settings.value("Columns").toString(), settings.value("Roles").toStringList(),
                    settings.value("Units").toStringList()};
        if (old.columns != mappings[0].columns)
            mappings.push_back(std::move(old));
    }
    settings.endArray();
    // The whole array is removed before rewriting, so a shorter list leaves no stale entries at
    // higher indexes.
    settings.remove(MappingsKey);
    settings.beginWriteArray(MappingsKey, int(mappings.size()));
    for (int i = 0; i < int(mappings.size()); ++i) {
        settings.setArrayIndex(i);
        settings.setValue("Columns", mappings[std::size_t(i)].columns);
        settings.setValue("Roles", mappings[std::size_t(i)].roles);
        settings.setValue("Units", mappings[std::size_t(i)].units);
    }
    settings.endArray();
}

void TLoggerColumnModel::restoreMapping(QSettings& settings)
{
    const QString key = mappingKey();
    const int count = settings.beginReadArray(MappingsKey);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        // Only a mapping with exactly this key applies.
        if (settings.value("Columns").toString() != key)
            continue;
        const QStringList roles = settings.value("Roles").toStringList();
        const QStringList units = settings.value("Units").toStringList();
        for (int entry = 0; entry < roles.size(); ++entry) {
            // Splits "name, tab, role"; a role text naming no role leaves that entry unused.
            const QString name = roles[entry].section(u'\t', 0, 0);
            const auto role = roleNamed(roles[entry].section(u'\t', 1));
            // value() gives an empty string when the units list is shorter than the roles list.
            const auto unit = LoggerUnitNamed(units.value(entry));
            // Every row with that name takes the entry, in any file, since the key ignores which
            // file a column came from.
            for (Row& row : m_rows) {
                if (row.column.name.toLower() != name || !role)
                    continue;
                row.role = *role;
                // A unit picked over the file's own is picked afresh each time: a header may
                // have been put right since.
                row.unit = unit && unit->quantity == quantityOf(*role) &&
                                   !fileUnitFor(row.column, row.role)
                               ? unit
                               : std::nullopt;
            }
        }
        // Stops at the first match; SaveMapping writes each key once.
        break;
    }
    settings.endArray();
}

int TLoggerColumnModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TLoggerColumnModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TLoggerColumnModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = m_rows[std::size_t(index.row())];
    if (role == Qt::ForegroundRole) {
        // Only a used column's unit cell turns red when it has no unit; otherwise a NotUsed row is
        // greyed across every column.
        if (index.column() == UnitColumn && unitPickable(row) && !UnitInUse(row))
            return QBrush(Qt::red);
        if (row.role == ChannelRole::NotUsed)
            return QPalette().brush(QPalette::Disabled, QPalette::Text);
        return {};
    }
    // A unit picked over the file's own stands out.
    const bool overFile = index.column() == UnitColumn && row.unit && row.column.unit &&
                          row.column.unit->name != row.unit->name;
    if (role == Qt::FontRole && overFile) {
        QFont font;
        font.setBold(true);
        return font;
    }
    if (role == Qt::ToolTipRole) {
        if (index.column() == FileColumn)
            return row.file;
        if (overFile)
            return QStringLiteral("Used instead of the file's %1. Click, or press F2, to pick "
                                  "from the list")
                .arg(row.column.unit->name);
        // The hint shows only on editable cells: the role column, and the unit column of a used
        // row.
        if (flags(index) & Qt::ItemIsEditable)
            return QStringLiteral("Click, or press F2, to pick from the list");
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case FileColumn:
        // The tooltip above carries the full path.
        return QFileInfo(row.file).fileName();
    case NameColumn:
        return shownName(row.column);
    case FileUnitColumn:
        return fileUnitText(row.column);
    case ValuesColumn:
        return row.column.firstValues.join(QStringLiteral("  "));
    case RoleColumn:
        return RoleText(row.role);
    case UnitColumn:
        if (!unitPickable(row))
            return QString();
        if (const auto unit = UnitInUse(row))
            return unit->name;
        // In the edit role the empty text matches the blank item createEditor adds, so the list
        // opens on no unit.
        return role == Qt::EditRole ? QString() : QStringLiteral("pick a unit");
    default:
        return {};
    }
}

bool TLoggerColumnModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Non-editable cells are refused, so only the role cell and a used row's unit cell reach the
    // branches below.
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    Row& row = m_rows[std::size_t(index.row())];
    if (index.column() == RoleColumn) {
        const auto picked = roleNamed(value.toString());
        // Text naming no role, or the current role, is no change, so nothing is emitted.
        if (!picked || *picked == row.role)
            return false;
        row.role = *picked;
        // A pick of the other quantity is dropped on a role change, such as inlet with m3/h turned
        // to pressure; a change between flow roles keeps it.
        if (row.unit && row.unit->quantity != quantityOf(row.role))
            row.unit.reset();
    } else {
        const auto unit = LoggerUnitNamed(value.toString());
        const auto inUse = UnitInUse(row);
        // Rejects unknown names, units of the other quantity and the unit already in use, so a
        // repeated pick emits nothing.
        if (!unit || unit->quantity != quantityOf(row.role) || (inUse && inUse->name == unit->name))
            return false;
        // The file's own unit picked again is no longer a pick.
        const auto fileUnit = fileUnitFor(row.column, row.role);
        // Picking the file's own unit clears the pick, so the file's unit is in use again and the
        // cell is no longer bold.
        row.unit = fileUnit && fileUnit->name == unit->name ? std::nullopt : unit;
    }
    // The whole row is refreshed, because a role change also alters the unit cell, its colour and
    // the row's grey.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
    emit ChoicesChanged();
    return true;
}

Qt::ItemFlags TLoggerColumnModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const Row& row = m_rows[std::size_t(index.row())];
    // The role is always editable; the unit only while the column is used.
    if (index.column() == RoleColumn || (index.column() == UnitColumn && unitPickable(row)))
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant TLoggerColumnModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case FileColumn:
        return QStringLiteral("File");
    case NameColumn:
        return QStringLiteral("Column");
    case FileUnitColumn:
        return QStringLiteral("Unit in file");
    case ValuesColumn:
        return QStringLiteral("First values");
    case RoleColumn:
        return QStringLiteral("Role");
    case UnitColumn:
        return QStringLiteral("Unit to use");
    default:
        return {};
    }
}

void TLoggerChoiceDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    // Only editable cells get the arrow, drawn over the normal cell.
    if (!(index.flags() & Qt::ItemIsEditable))
        return;
    const QWidget* view = option.widget;
    QStyle* style = view ? view->style() : QApplication::style();
    QStyleOption arrow;
    arrow.initFrom(view);
    // The arrow is half a text line square, 4 px in from the right edge and centred vertically: a
    // 16 px font height gives 8 × 8.
    const int size = option.fontMetrics.height() / 2;
    arrow.rect =
        QRect(option.rect.right() - size - 4, option.rect.center().y() - size / 2, size, size);
    // The arrow is always drawn enabled, whatever the cell's state.
    arrow.state = option.state | QStyle::State_Enabled;
    style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, view);
}

QSize TLoggerChoiceDelegate::sizeHint(const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (index.flags() & Qt::ItemIsEditable)
        size.rwidth() += option.fontMetrics.height() + 4; // the arrow
    return size;
}

QWidget* TLoggerChoiceDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                             const QModelIndex& index) const
{
    auto* list = new QComboBox(parent);
    // The role list offers the four roles in the order of Roles.
    if (index.column() == TLoggerColumnModel::RoleColumn) {
        list->setAccessibleName(QStringLiteral("Role"));
        for (const ChannelRole role : Roles)
            list->addItem(TLoggerColumnModel::RoleText(role));
    } else {
        list->setAccessibleName(QStringLiteral("Unit"));
        // The row is read straight from the model, so the unit editor works only with a
        // TLoggerColumnModel.
        const auto* model = static_cast<const TLoggerColumnModel*>(index.model());
        const TLoggerColumnModel::Row& row = model->Rows()[std::size_t(index.row())];
        // Until a unit is in use the list shows none: leaving the cell must not pick one.
        if (!TLoggerColumnModel::UnitInUse(row))
            list->addItem(QString());
        // Only units of the row's quantity are offered.
        list->addItems(TLoggerColumnModel::UnitNames(row.role));
    }
    // A pick is stored at once, without leaving the cell first.
    auto* self = const_cast<TLoggerChoiceDelegate*>(this);
    connect(list, &QComboBox::activated, self, [self, list] { emit self->commitData(list); });
    return list;
}

void TLoggerChoiceDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* list = static_cast<QComboBox*>(editor);
    // Text not in the list gives -1, which falls back to the first item.
    list->setCurrentIndex(std::max(0, list->findText(index.data(Qt::EditRole).toString())));
}

void TLoggerChoiceDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                         const QModelIndex& index) const
{
    // setData ignores text that changes nothing, so committing an unchanged pick emits no signal.
    model->setData(index, static_cast<QComboBox*>(editor)->currentText());
}

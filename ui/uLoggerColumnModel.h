#pragma once

#include "logger/uLoggerImport.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <vector>

class QSettings;

// The logger import window's table of columns: one row per column (in a long file, per
// channel) of the files, with what the file says of it and the role and unit the user picks.
// The unit to use is the file's, shown beside it, until the user picks another, which then
// replaces the file's (to mend a wrong header); a column whose file gives no unit Korvane knows
// needs one picked. The roles start as the column names suggest, or as they were picked last
// time for the same set of column names (see SaveMapping).
class TLoggerColumnModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column : int {
        FileColumn,
        NameColumn,
        FileUnitColumn,
        ValuesColumn,
        RoleColumn,
        UnitColumn
    };
    static constexpr int ColumnCount = 6;

    struct Row
    {
        QString file;
        LoggerColumn column;
        ChannelRole role = ChannelRole::NotUsed;
        std::optional<LoggerUnit> unit; // picked, over the file's
    };

    using QAbstractTableModel::QAbstractTableModel;

    // The columns of `layouts`, in order. A column that was shown before keeps its role and
    // unit; a new one gets the role its name suggests. Then, when `settings` remember a
    // mapping for this set of column names, that mapping is applied.
    void SetColumns(const std::vector<LoggerFileLayout>& layouts, QSettings* settings);
    const std::vector<Row>& Rows() const { return m_rows; }

    // The columns in use, for the reader.
    std::vector<ChannelChoice> Choices() const;
    // What keeps the choices from being read, in words; empty when nothing does.
    QString MissingChoice() const;
    // Remembers the roles and units picked, for the next files with the same column names.
    void SaveMapping(QSettings& settings) const;
    // The unit a row's column is read in: the one picked, else the file's where it suits the
    // role; nothing when neither.
    static std::optional<LoggerUnit> UnitInUse(const Row& row);

    static QString RoleText(ChannelRole role);
    // The units that may be picked for a column of `role`: "l/s", "m3/h", ...
    static QStringList UnitNames(ChannelRole role);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    // A role or a unit has been picked.
    void ChoicesChanged();

private:
    static bool unitPickable(const Row& row);
    QString mappingKey() const;
    void restoreMapping(QSettings& settings);

    std::vector<Row> m_rows;
};

// Edits the role and unit cells with a list to pick from; a pick is stored at once.
class TLoggerChoiceDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A cell that can be picked shows a list's arrow.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
};

/*
 * Presents a Dataset as a flat, read-only table for Qt views. Each column names a field,
 * rebuildFieldMap turns those names into the dataset's field indexes, and data() reads values
 * through those indexes and passes them through displayText with the column's format. The
 * constructor forwards the dataset's reset, append, insert, remove and change signals to the
 * matching begin/end model notifications, so views follow the dataset as it changes. An empty
 * column list means one column per dataset field, rebuilt on every reset, and rows arrive lazily
 * through canFetchMore and fetchMore.
 */
#include "platform/dataset/datasetmodel.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/displayformat.h"
#include "platform/widgets/guarded.h"

#include <QSize>
#include <QSqlField>

DatasetModel::DatasetModel(Dataset *ds, QList<GridColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), m_ds(ds), m_columns(std::move(columns))
{
    // Kept as a flag so that a later reset can rebuild the all-fields column list from whatever
    // fields the reopened dataset has.
    m_allFields = m_columns.isEmpty();
    rebuildFieldMap();
    connect(ds, &Dataset::aboutToReset, this, [this] { beginResetModel(); });
    connect(ds, &Dataset::resetDone, this, [this] {
        // The map is rebuilt before endResetModel so that views querying data straight after the
        // reset get indexes for the new field layout.
        rebuildFieldMap();
        endResetModel();
    });
    connect(ds, &Dataset::rowsAboutToBeAppended, this,
            [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(ds, &Dataset::rowsAppended, this, [this] { endInsertRows(); });
    connect(ds, &Dataset::rowAboutToBeInserted, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(ds, &Dataset::rowInserted, this, [this](int) { endInsertRows(); });
    connect(ds, &Dataset::rowAboutToBeRemoved, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(ds, &Dataset::rowRemoved, this, [this](int) { endRemoveRows(); });
    connect(ds, &Dataset::rowChanged, this, [this](int row) {
        // Skips rows outside the current count, and skips a model with no columns, where
        // index(row, columnCount() - 1) would be index(row, -1).
        if (row >= 0 && row < rowCount() && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

void DatasetModel::setColumns(const QList<GridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    m_allFields = m_columns.isEmpty();
    rebuildFieldMap();
    endResetModel();
}

void DatasetModel::rebuildFieldMap()
{
    // In all-fields mode the column list is regenerated from scratch, so a closed dataset yields
    // zero columns and an open one with five fields yields five untitled, unformatted columns.
    if (m_allFields) {
        m_columns.clear();
        if (m_ds && m_ds->isOpen())
            for (int i = 0; i < m_ds->fieldCount(); ++i)
                m_columns.append(GridColumn{m_ds->fieldName(i), {}, {}, -1});
    }
    m_fieldIndex.clear();
    for (const GridColumn &c : std::as_const(m_columns))
        m_fieldIndex.append(m_ds && m_ds->isOpen() ? m_ds->fieldIndex(c.field) : -1);
}

QString DatasetModel::fieldOfColumn(int column) const { return m_columns.value(column).field; }

// Out-of-range columns also give -1 through the default of value().
int DatasetModel::fieldIndexOf(int column) const { return m_fieldIndex.value(column, -1); }

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_ds || !m_ds->isOpen())
        return 0;
    return m_ds->recordCount();
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_ds || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const int f = fieldIndexOf(index.column());
    if (f < 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return displayText(m_ds->valueAt(index.row(), f), m_columns[index.column()].format);
    case Qt::EditRole:
    case FieldValueRole:
        return m_ds->valueAt(index.row(), f);
    case Qt::TextAlignmentRole: {
        // Alignment follows the field's type. An Int, LongLong or Double field gives
        // AlignRight|AlignVCenter, and any other type, such as a string, gives
        // AlignLeft|AlignVCenter.
        const int t = m_ds->record().field(f).metaType().id();
        const bool number = t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Double;
        return QVariant::fromValue(
            Qt::Alignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    default:
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && section >= 0 && section < columnCount()) {
        const GridColumn &c = m_columns[section];
        if (role == Qt::DisplayRole)
            return c.title.isEmpty() ? c.field : c.title;
        // The width only becomes a size hint when positive, with a fixed height of 20; a width of
        // -1 leaves the view's default.
        if (role == Qt::SizeHintRole && c.width > 0)
            return QSize(c.width, 20);
        return {};
    }
    if (o == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return {};
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

bool DatasetModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_ds && m_ds->canFetchMore();
}

void DatasetModel::fetchMore(const QModelIndex &parent)
{
    // a screenful or two at a time as the view scrolls to the end
    if (!parent.isValid() && m_ds)
        guarded([this] { m_ds->fetchMore(256); });
}

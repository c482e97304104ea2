/*
 * Presents one pane's listing as a three-column table model, holding no copy of the entries unless
 * a name filter is active. At each reset the model records the folder path, the listing token and
 * the filter text. Each time the controller's directory is published it compares them to choose
 * between a full reset and a reorder that remaps persistent indexes. The selection is mirrored as
 * a set of entry addresses that drives the background and selected roles. The pane is held by
 * reference and must outlive the model.
 */
#include "file_table_model.h"

#include "file_controller.h"
#include "file_pane_model.h"
#include "formatting.h"

#include <QDateTime>

FileTableModel::FileTableModel(FilePaneModel& pane, Looks looks, QObject* parent) :
    QAbstractTableModel(parent),
    pane_(pane),
    looks_(std::move(looks))
{
    // The state is captured before subscribing, so any callback already finds path_, listing_,
    // search_ and order_ filled.
    FileController& c = pane_.controller();
    // An empty filter leaves filtered_ unset, so the rows are read straight from the controller's
    // entries.
    if (!pane_.searchText.value().isEmpty())
        filtered_ = pane_.shownEntries();
    path_ = c.directory.value().path;
    listing_ = c.directory.value().listing;
    search_ = pane_.searchText.value();
    rememberOrder();
    selectionChanged(c.selectedItems().items.value());
    dirSub_ = rx::Subscription<FileDirectory>(c.directory, [this](const FileDirectory&) { directoryChanged(); });
    // A change of the filter text always resets the rows, even when the same entries still pass.
    searchSub_ = rx::Subscription<QString>(pane_.searchText, [this](const QString&) { reload(); });
    selSub_ = rx::Subscription<std::vector<EntryPtr>>(c.selectedItems().items, [this](const std::vector<EntryPtr>& items) { selectionChanged(items); });
}

FileTableModel::~FileTableModel() = default;

const std::vector<EntryPtr>& FileTableModel::shown() const
{
    return filtered_ ? *filtered_ : pane_.controller().directory.value().entries;
}

int FileTableModel::rowCount(const QModelIndex& parent) const
{
    // A table has no children: any valid parent reports zero rows.
    return parent.isValid() ? 0 : int(shown().size());
}

int FileTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

void FileTableModel::reload()
{
    // The saved path, listing and filter text become the baseline that directoryChanged compares
    // against next time.
    beginResetModel();
    if (pane_.searchText.value().isEmpty())
        filtered_.reset();
    else
        filtered_ = pane_.shownEntries();
    path_ = pane_.controller().directory.value().path;
    listing_ = pane_.controller().directory.value().listing;
    search_ = pane_.searchText.value();
    rememberOrder();
    endResetModel();
}

void FileTableModel::rememberOrder()
{
    // Stores the raw addresses of the rows as announced. For example, rows A, B, C store &A, &B,
    // &C; after a re-sort to C, A, B, a persistent index on old row 0 is looked up as &A and moved
    // to row 1.
    const std::vector<EntryPtr>& rows = shown();
    order_.resize(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        order_[i] = rows[i].get();
}

void FileTableModel::directoryChanged()
{
    const FileDirectory& d = pane_.controller().directory.value();
    // Reload when there is no listing, when the listing token differs (compared by pointer), when
    // the folder is new or when the filter text changed.
    if (!d.listing || d.listing != listing_ || d.path != path_ || pane_.searchText.value() != search_) {
        reload();
        return;
    }
    std::optional<std::vector<EntryPtr>> filtered;
    // The filtered rows are recomputed before any layout signal, so a change in their number can
    // still fall back to a reset. For example, a filter that passed 5 entries and now passes 4
    // reloads.
    if (filtered_)
        filtered = pane_.shownEntries();
    if ((filtered ? filtered->size() : d.entries.size()) != order_.size()) {
        reload();
        return;
    }
    // This is emitted before filtered_ is replaced and before order_ is refreshed, because order_
    // is what maps each old persistent row back to its entry.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    if (filtered_)
        filtered_ = std::move(filtered);
    const std::vector<EntryPtr>& rows = shown();
    const QModelIndexList before = persistentIndexList();
    if (!before.isEmpty()) {
        // A view holds a few (the current row, the row under the pointer);
        // each is found by identity in the new order.
        QHash<const Entry*, int> rowOfEntry;
        // With more than 8 persistent indexes a hash of every row is built once. With fewer, each
        // is found by a linear scan: 3 indexes over 1000 rows cost at most 3000 comparisons and no
        // allocation.
        if (before.size() > 8) {
            rowOfEntry.reserve(int(rows.size()));
            for (size_t i = 0; i < rows.size(); ++i)
                rowOfEntry.insert(rows[i].get(), int(i));
        }
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& i : before) {
            // A row outside the old order gives no entry, and an entry no longer shown leaves row
            // -1. Both become invalid indexes.
            const Entry* e = i.row() >= 0 && size_t(i.row()) < order_.size() ? order_[size_t(i.row())] : nullptr;
            int row = -1;
            if (e && !rowOfEntry.isEmpty()) {
                row = rowOfEntry.value(e, -1);
            } else if (e) {
                for (size_t k = 0; k < rows.size(); ++k) {
                    if (rows[k].get() == e) {
                        row = int(k);
                        break;
                    }
                }
            }
            after.append(row < 0 ? QModelIndex() : index(row, i.column()));
        }
        changePersistentIndexList(before, after);
    }
    // The order is refreshed only after the remapping, which had to read the old order.
    rememberOrder();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void FileTableModel::selectionChanged(const std::vector<EntryPtr>& items)
{
    // Items are compared by address, so an identical selection that is published again emits
    // nothing.
    QSet<const Entry*> now;
    now.reserve(int(items.size()));
    for (const EntryPtr& e : items)
        now.insert(e.get());
    if (now == selected_)
        return;
    selected_ = std::move(now);
    // Only the backgrounds change; the view repaints what it shows.
    if (!shown().empty())
        emit dataChanged(index(0, 0), index(int(shown().size()) - 1, ColumnCount - 1), {Qt::BackgroundRole, SelectedRole});
}

int FileTableModel::rowOf(const EntryPtr& entry) const
{
    const std::vector<EntryPtr>& rows = shown();
    for (size_t i = 0; i < rows.size(); ++i) {
        // Compares the shared pointers, so an entry with equal content that is a different object
        // is not found.
        if (rows[i] == entry)
            return int(i);
    }
    return -1;
}

QString FileTableModel::modifiedText(const Entry& e)
{
    if (e.isDrive())
        return QStringLiteral(" ");
    return e.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral("   ");
}

QVariant FileTableModel::data(const QModelIndex& index, int role) const
{
    const std::vector<EntryPtr>& rows = shown();
    // Any index outside the current rows answers an empty QVariant.
    if (!index.isValid() || index.row() < 0 || index.row() >= int(rows.size()))
        return {};
    const Entry& e = *rows[size_t(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        if (column == NameColumn) {
            // Only the display text is made non-breaking; the tooltip gets the plain name.
            const QString name = shown_.name(e.name);
            // Spaces do not wrap or collapse in the row.
            return role == Qt::DisplayRole ? nonBreaking(name) : name;
        }
        if (column == ModifiedColumn)
            return modifiedText(e);
        return e.entryType < 4 ? QString() : readableFileSize(double(e.size));
    case Qt::DecorationRole:
        if (column != NameColumn)
            return {};
        // The drive test comes first, so a drive gets the drive icon even when isFolder would also
        // hold.
        return e.isDrive() ? looks_.drive : e.isFolder() ? looks_.folder
                                                         : looks_.file;
    case Qt::BackgroundRole:
        // The entry's address is looked up in selected_, which selectionChanged keeps.
        return selected_.contains(&e) ? looks_.selected : looks_.normal;
    case SelectedRole:
        return selected_.contains(&e);
    case EntryTypeRole:
        return e.entryType;
    case UnderlyingDataRole:
        if (column == NameColumn)
            return e.name;
        if (column == ModifiedColumn)
            return e.modifiedTime;
        return e.size;
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant FileTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and roles other than display fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const keys[] = {"Name", "Modified", "Size"};
    if (section < 0 || section >= ColumnCount)
        return {};
    const QString key = QLatin1String(keys[section]);
    // Without a translate function the key itself is the header text.
    return looks_.translate ? looks_.translate(key) : key;
}

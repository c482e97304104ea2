#include "device_list_item_model.h"

#include "device_list_model.h"
#include "device_peer_search_text.h"

namespace {

// What a row shows or hands out; a record that differs here is redrawn.
bool sameRecord(const Peer& a, const Peer& b)
{
    return a.online == b.online && a.equal(b);
}

} // namespace

DeviceListItemModel::DeviceListItemModel(DeviceListModel& list, QObject* parent) :
    QAbstractListModel(parent), list_(list)
{
    sub_ = list_.changes.listen([this](int) { sync(); });
    sync();
}

DeviceListItemModel::~DeviceListItemModel()
{
    list_.changes.unlisten(sub_);
}

int DeviceListItemModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size() + (oldRows_.size() - oldFrom_));
}

const Peer& DeviceListItemModel::peerAt(int row) const
{
    const size_t r = size_t(row);
    return r < rows_.size() ? rows_[r] : oldRows_[oldFrom_ + (r - rows_.size())];
}

QVariant DeviceListItemModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const Peer& p = peerAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return list_.rowName(p);
    case IdRole:
        return p.id;
    case AliasRole:
        return p.alias;
    case PlatformRole:
        return p.platform;
    case OnlineRole:
        return p.online;
    case IconRole:
        return DeviceListModel::imgName(p);
    case SelectedRole:
        return list_.rowSelected(index.row());
    case RawValueRole:
        return QVariant::fromValue(p);
    default:
        return {};
    }
}

QHash<int, QByteArray> DeviceListItemModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(IdRole, "id");
    names.insert(AliasRole, "alias");
    names.insert(PlatformRole, "platform");
    names.insert(OnlineRole, "online");
    names.insert(IconRole, "icon");
    names.insert(SelectedRole, "selected");
    names.insert(RawValueRole, "raw");
    return names;
}

void DeviceListItemModel::sync()
{
    const std::vector<Peer>& all = list_.recentPeers().peers();
    const QString& text = list_.searchText().text();
    std::vector<int> next;
    next.reserve(all.size());
    for (size_t i = 0; i < all.size(); ++i)
        if (text.isEmpty() || all[i].id.contains(text, Qt::CaseSensitive))
            next.push_back(int(i));

    const int peerChanges = list_.recentPeers().changes();
    const bool reloaded = peerChanges != seenPeerChanges_ && list_.recentPeers().event() == UpdateEvent::load;
    seenPeerChanges_ = peerChanges;
    if (reloaded)
        followReload(next);
    else
        followSearch(next);
    updateRecords();
    followSelection();
}

// The full list is the one the rows were taken from (a search or an online
// update): old and new rows are both in its order, so one walk over both
// finds the rows that went and those that came. The rows are moved into a
// new list as the walk goes; until it ends, the rows not reached yet are
// read from the old one, so that every signal sees the rows as they stand.
void DeviceListItemModel::followSearch(const std::vector<int>& next)
{
    const std::vector<Peer>& all = list_.recentPeers().peers();
    std::vector<bool> keep(source_.size(), false);
    for (size_t i = 0, k = 0; i < source_.size(); ++i) {
        while (k < next.size() && next[k] < source_[i])
            ++k;
        keep[i] = k < next.size() && next[k] == source_[i];
    }

    oldRows_ = std::move(rows_);
    oldSource_ = std::move(source_);
    oldFrom_ = 0;
    rows_.clear();
    source_.clear();
    rows_.reserve(next.size());
    source_.reserve(next.size());
    // Removals: runs of rows that the new list no longer has.
    while (oldFrom_ < oldRows_.size()) {
        if (keep[oldFrom_]) {
            rows_.push_back(std::move(oldRows_[oldFrom_]));
            source_.push_back(oldSource_[oldFrom_]);
            ++oldFrom_;
            continue;
        }
        size_t end = oldFrom_;
        while (end < oldRows_.size() && !keep[end])
            ++end;
        const int first = int(rows_.size());
        beginRemoveRows({}, first, first + int(end - oldFrom_) - 1);
        oldFrom_ = end;
        endRemoveRows();
    }
    oldRows_ = std::move(rows_);
    oldSource_ = std::move(source_);
    oldFrom_ = 0;
    rows_.clear();
    source_.clear();
    rows_.reserve(next.size());
    source_.reserve(next.size());
    // Insertions: runs of the new list that the rows do not have.
    for (size_t k = 0; k < next.size();) {
        if (oldFrom_ < oldSource_.size() && oldSource_[oldFrom_] == next[k]) {
            rows_.push_back(std::move(oldRows_[oldFrom_]));
            source_.push_back(next[k]);
            ++oldFrom_;
            ++k;
            continue;
        }
        size_t end = k;
        while (end < next.size() && !(oldFrom_ < oldSource_.size() && oldSource_[oldFrom_] == next[end]))
            ++end;
        const int first = int(rows_.size());
        beginInsertRows({}, first, first + int(end - k) - 1);
        for (size_t j = k; j < end; ++j) {
            rows_.push_back(all[size_t(next[j])]);
            source_.push_back(next[j]);
        }
        endInsertRows();
        k = end;
    }
    oldRows_.clear();
    oldSource_.clear();
    oldFrom_ = 0;
}

// A new list from the core: the rows that begin and end it as before stay
// (by ID), the part between them is replaced. A device deleted or added in
// the middle costs one removal or insertion.
void DeviceListItemModel::followReload(const std::vector<int>& next)
{
    const std::vector<Peer>& all = list_.recentPeers().peers();
    size_t prefix = 0;
    while (prefix < rows_.size() && prefix < next.size() && rows_[prefix].id == all[size_t(next[prefix])].id)
        ++prefix;
    size_t suffix = 0;
    while (suffix < rows_.size() - prefix && suffix < next.size() - prefix
           && rows_[rows_.size() - 1 - suffix].id == all[size_t(next[next.size() - 1 - suffix])].id)
        ++suffix;
    const size_t oldMiddle = rows_.size() - prefix - suffix;
    const size_t newMiddle = next.size() - prefix - suffix;
    if (oldMiddle > 0) {
        beginRemoveRows({}, int(prefix), int(prefix + oldMiddle - 1));
        rows_.erase(rows_.begin() + long(prefix), rows_.begin() + long(prefix + oldMiddle));
        endRemoveRows();
    }
    // The places in the full list moved for every row, kept ones too.
    source_ = next;
    if (newMiddle > 0) {
        beginInsertRows({}, int(prefix), int(prefix + newMiddle - 1));
        std::vector<Peer> middle;
        middle.reserve(newMiddle);
        for (size_t j = prefix; j < prefix + newMiddle; ++j)
            middle.push_back(all[size_t(next[j])]);
        rows_.insert(rows_.begin() + long(prefix), std::make_move_iterator(middle.begin()), std::make_move_iterator(middle.end()));
        endInsertRows();
    }
}

void DeviceListItemModel::updateRecords()
{
    const std::vector<Peer>& all = list_.recentPeers().peers();
    int first = -1;
    const auto flush = [&](int end) {
        if (first >= 0)
            emit dataChanged(index(first), index(end - 1));
        first = -1;
    };
    for (size_t r = 0; r < rows_.size(); ++r) {
        const Peer& now = all[size_t(source_[r])];
        if (sameRecord(rows_[r], now)) {
            flush(int(r));
            continue;
        }
        rows_[r] = now;
        if (first < 0)
            first = int(r);
    }
    flush(int(rows_.size()));
}

void DeviceListItemModel::followSelection()
{
    const qint64 now = list_.deviceIndex.selectedIndex();
    const qint64 before = selected_;
    selected_ = now;
    if (before == now)
        return;
    for (qint64 row : {before, now})
        if (row >= 0 && row < qint64(rows_.size()))
            emit dataChanged(index(int(row)), index(int(row)), {SelectedRole});
}

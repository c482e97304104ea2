#include "file_directory.h"

#include "path_util.h"
#include "strict_json.h"

#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace {

// Keys are QStringLiteral texts: a lookup then makes no text of its own,
// once per key of each of a listing's entries.
std::runtime_error badKey(const QString& key, const char* type)
{
    return std::runtime_error("\"" + key.toStdString() + "\" must be " + type);
}

// The members of an object as a map, or as the list a streamed reading
// hands over (the last of equal keys counts, as in a map).
const QVariant* member(const QVariantMap& m, const QString& key)
{
    auto it = m.constFind(key);
    return it == m.constEnd() ? nullptr : &it.value();
}

const QVariant* member(const StrictJson::Members& m, const QString& key)
{
    for (auto it = m.rbegin(); it != m.rend(); ++it) {
        if (it->first == key)
            return &it->second;
    }
    return nullptr;
}

template <class Object>
const QVariant& required(const Object& m, const QString& key)
{
    const QVariant* v = member(m, key);
    if (!v)
        throw std::runtime_error("missing \"" + key.toStdString() + "\"");
    return *v;
}

template <class Object>
qint64 requiredInt(const Object& m, const QString& key)
{
    const QVariant& v = required(m, key);
    if (!StrictJson::isInteger(v))
        throw badKey(key, "an integer");
    return v.toLongLong();
}

template <class Object>
QString requiredText(const Object& m, const QString& key)
{
    const QVariant& v = required(m, key);
    if (!StrictJson::isText(v))
        throw badKey(key, "a text");
    return v.toString();
}

template <class Object>
Entry entryOf(const Object& m)
{
    Entry e;
    e.entryType = int(requiredInt(m, QStringLiteral("entry_type")));
    e.modifiedTime = requiredInt(m, QStringLiteral("modified_time"));
    e.name = requiredText(m, QStringLiteral("name"));
    // The name is joined to a folder of ours before anything is written:
    // one that is empty, names a folder level or carries a separator could
    // send a transfer outside the folder the user chose.
    if (e.name.isEmpty() || e.name == QLatin1String(".") || e.name == QLatin1String("..")
        || e.name.contains(QLatin1Char('/')) || e.name.contains(QLatin1Char('\\')))
        throw Entry::Refused("refused entry name \"" + e.name.toStdString() + "\"", e.name);
    e.size = requiredInt(m, QStringLiteral("size"));
    if (e.size < 0)
        throw Entry::Refused("refused entry size " + std::to_string(e.size), e.name);
    return e;
}

// Orders positions of `list` by a text made once per entry (a lower-cased
// name or extension is made once, not at every comparison). The sort moves
// each key with its position, so a comparison reads no entry; the first
// twelve code units, packed, settle most comparisons without reading the
// texts. Equal texts keep their order.
template <class Text>
std::vector<quint32> orderByText(const std::vector<EntryPtr>& list, Text text)
{
    struct Key {
        std::array<quint64, 3> head;
        QString text;
        quint32 at;
    };
    std::vector<Key> keys;
    keys.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        QString t = text(*list[i]);
        std::array<quint64, 3> head {};
        const int n = std::min<int>(t.size(), 12);
        for (int k = 0; k < n; ++k)
            head[size_t(k / 4)] |= quint64(t.at(k).unicode()) << (48 - 16 * (k % 4));
        keys.push_back(Key {head, std::move(t), quint32(i)});
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.head != b.head)
            return a.head < b.head;
        const int c = a.text.compare(b.text);
        return c != 0 ? c < 0 : a.at < b.at;
    });
    std::vector<quint32> order;
    order.reserve(keys.size());
    for (const Key& k : keys)
        order.push_back(k.at);
    return order;
}

QString lowerName(const Entry& e)
{
    return e.name.toLower();
}

// Gives every entry of `list` its place in the list's name order.
void rankByName(std::vector<EntryPtr>& list)
{
    const std::vector<quint32> order = orderByText(list, lowerName);
    for (size_t r = 0; r < order.size(); ++r)
        list[order[r]]->nameRank = int(r);
}

// What a sort reads of an entry, gathered in one pass so that the sort
// itself runs over a compact array and touches no entry again.
struct SortKey {
    qint64 value; // the size or the modification time
    qint32 rank; // nameRank
    quint32 at; // the position in the list sorted
    bool folder; // folders and drives, which come first
};

std::vector<SortKey> gather(const std::vector<EntryPtr>& list, SortBy sort)
{
    std::vector<SortKey> keys;
    keys.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const Entry& e = *list[i];
        keys.push_back(SortKey {sort == SortBy::modified ? e.modifiedTime : e.size, e.nameRank, quint32(i), e.entryType <= 3});
    }
    return keys;
}

std::vector<SortKey> gather(const std::vector<EntrySortKey>& list, SortBy sort)
{
    std::vector<SortKey> keys;
    keys.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const EntrySortKey& k = list[i];
        keys.push_back(SortKey {sort == SortBy::modified ? k.modifiedTime : k.size, k.nameRank, quint32(i), k.folder});
    }
    return keys;
}

std::vector<EntrySortKey> sortKeysOf(const std::vector<EntryPtr>& list)
{
    std::vector<EntrySortKey> keys;
    keys.reserve(list.size());
    for (const EntryPtr& e : list)
        keys.push_back(EntrySortKey {e->size, e->modifiedTime, e->nameRank, e->entryType <= 3});
    return keys;
}

// Whether the ranks order the keys: each given, none shared (entries of
// different listings, or never ranked, are ranked again).
bool ranked(const std::vector<SortKey>& keys, qint32* top)
{
    *top = -1;
    for (const SortKey& k : keys) {
        if (k.rank < 0)
            return false;
        *top = std::max(*top, k.rank);
    }
    std::vector<bool> seen(size_t(*top) + 1);
    for (const SortKey& k : keys) {
        if (seen[size_t(k.rank)])
            return false;
        seen[size_t(k.rank)] = true;
    }
    return true;
}

// Appends the positions of `keys` in name order, by placing each at its
// rank: no comparison, a folder of 100,000 entries re-sorts by name in
// about a millisecond.
void appendByRank(const std::vector<SortKey>& keys, qint32 top, std::vector<quint32>& out)
{
    std::vector<qint64> slot(size_t(top) + 1, -1);
    for (const SortKey& k : keys)
        slot[size_t(k.rank)] = k.at;
    for (qint64 s : slot) {
        if (s >= 0)
            out.push_back(quint32(s));
    }
}

// The largest value first; equal values keep their order. The keys come in
// the order of their positions, so a stable sort by the value alone keeps
// ties as they were: a radix sort, one pass per byte of the values that
// differ in it (sizes and times leave most of the high bytes alike), instead
// of a comparison sort.
void appendByValueDescending(const std::vector<SortKey>& keys, std::vector<quint32>& out)
{
    struct Item {
        quint64 key; // orders as the value, largest first
        quint32 at;
    };
    const size_t n = keys.size();
    std::vector<Item> a(n);
    std::vector<Item> b(n);
    for (size_t i = 0; i < n; ++i)
        a[i] = Item {~(quint64(keys[i].value) ^ (quint64(1) << 63)), keys[i].at};
    for (int shift = 0; shift < 64; shift += 8) {
        std::array<size_t, 256> count {};
        for (const Item& item : a)
            ++count[(item.key >> shift) & 0xff];
        if (std::find(count.begin(), count.end(), n) != count.end())
            continue; // every key has this byte alike
        size_t start = 0;
        for (size_t& c : count)
            start += std::exchange(c, start);
        for (const Item& item : a)
            b[count[(item.key >> shift) & 0xff]++] = item;
        a.swap(b);
    }
    for (const Item& item : a)
        out.push_back(item.at);
}

template <class T>
std::vector<T> reordered(std::vector<T>& list, const std::vector<quint32>& order)
{
    std::vector<T> out;
    out.reserve(list.size());
    for (quint32 i : order)
        out.push_back(std::move(list[i]));
    return out;
}

QString extension(const QString& name)
{
    const QString lower = name.toLower();
    const int dot = lower.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? lower : lower.mid(dot + 1);
}

} // namespace

Entry Entry::fromJson(const QVariant& value)
{
    if (!StrictJson::isMap(value))
        throw std::runtime_error("an entry must be an object");
    return entryOf(value.toMap());
}

namespace {

// The listing's own keys; its entries are read by the caller.
FileDirectory listingOf(const QVariant& value, bool entriesRead)
{
    if (!StrictJson::isMap(value))
        throw std::runtime_error("a listing must be an object");
    const QVariantMap m = value.toMap();
    FileDirectory d;
    d.id = requiredInt(m, QStringLiteral("id"));
    d.path = requiredText(m, QStringLiteral("path"));
    const QVariant& list = required(m, QStringLiteral("entries"));
    if (!StrictJson::isList(list))
        throw badKey(QStringLiteral("entries"), "a list");
    if (!entriesRead)
        d.entries.reserve(size_t(list.toList().size()));
    return d;
}

// Names legal on the other system (a "\\" on Linux) but unusable here
// hide only themselves: the rest of the folder still shows.
template <class Item>
void addEntry(const Item& item, std::vector<EntryPtr>& entries, QStringList& skipped)
{
    try {
        if constexpr (std::is_same_v<Item, QVariant>)
            entries.push_back(std::make_shared<Entry>(Entry::fromJson(item)));
        else
            entries.push_back(std::make_shared<Entry>(entryOf(item)));
    } catch (const Entry::Refused& refused) {
        skipped.append(refused.name);
    }
}

} // namespace

FileDirectory FileDirectory::fromJson(const QVariant& value)
{
    FileDirectory d = listingOf(value, false);
    for (const QVariant& item : value.toMap().value(QStringLiteral("entries")).toList())
        addEntry(item, d.entries, d.skipped);
    return d;
}

FileDirectory FileDirectory::fromJsonText(const QString& text)
{
    // Each entry becomes a record as soon as it is read: a folder of
    // 100,000 entries is never held as JSON values all at once.
    std::vector<EntryPtr> entries;
    QStringList skipped;
    const QVariant doc = StrictJson::parse(text.toUtf8(), QStringLiteral("entries"), [&](const QVariant& item, const StrictJson::Members* members) {
        if (members)
            addEntry(*members, entries, skipped);
        else
            addEntry(item, entries, skipped);
    });
    FileDirectory d = listingOf(doc, true);
    d.entries = std::move(entries);
    d.skipped = std::move(skipped);
    return d;
}

void FileDirectory::clear()
{
    entries.clear();
    sortKeys.clear();
    listing.reset();
    skipped.clear();
    id = 0;
    path.clear();
}

void FileDirectory::format(bool isWindows, std::optional<SortBy> sort, bool ascending)
{
    for (EntryPtr& e : entries)
        e->path = PathUtil::join(path, e->name, isWindows);
    // One name order for the whole listing, so folders and files rank
    // alike and every later sort by name of it is a placement.
    rankByName(entries);
    sortKeys = sortKeysOf(entries);
    listing = std::make_shared<const int>(0);
    if (sort)
        changeSortStyle(*sort, ascending);
}

namespace {

// The order of a sort: positions of `entries`, whose keys are `keys`, in
// their new order. Empty when the keys' name ranks do not order them.
std::vector<quint32> orderOf(std::vector<SortKey> keys, const std::vector<EntryPtr>& entries, SortBy sort, bool ascending)
{
    std::vector<quint32> order;
    order.reserve(keys.size());
    if (sort == SortBy::modified) {
        appendByValueDescending(keys, order);
        if (!ascending)
            std::reverse(order.begin(), order.end());
        return order;
    }
    qint32 top = -1;
    if (!ranked(keys, &top))
        return {};
    std::vector<SortKey> folders;
    std::vector<SortKey> files;
    for (const SortKey& k : keys)
        (k.folder ? folders : files).push_back(k);
    appendByRank(folders, top, order);
    const size_t folderCount = order.size();
    switch (sort) {
    case SortBy::name:
    case SortBy::modified:
        appendByRank(files, top, order);
        break;
    case SortBy::type: {
        std::vector<EntryPtr> fileEntries;
        fileEntries.reserve(files.size());
        for (const SortKey& k : files)
            fileEntries.push_back(entries[k.at]);
        for (quint32 i : orderByText(fileEntries, [](const Entry& e) { return extension(e.name); }))
            order.push_back(files[i].at);
        break;
    }
    case SortBy::size:
        appendByValueDescending(files, order);
        break;
    }
    if (!ascending) {
        std::reverse(order.begin(), order.begin() + long(folderCount));
        std::reverse(order.begin() + long(folderCount), order.end());
    }
    return order;
}

} // namespace

void FileDirectory::changeSortStyle(SortBy sort, bool ascending)
{
    if (sortKeys.size() == entries.size() && !entries.empty()) {
        const std::vector<quint32> order = orderOf(gather(sortKeys, sort), entries, sort, ascending);
        if (order.size() == entries.size()) {
            entries = reordered(entries, order);
            sortKeys = reordered(sortKeys, order);
            return;
        }
    }
    entries = sorted(std::move(entries), sort, ascending);
    if (!sortKeys.empty())
        sortKeys = sortKeysOf(entries);
}

std::vector<EntryPtr> FileDirectory::sorted(std::vector<EntryPtr> entries, SortBy sort, bool ascending)
{
    std::vector<quint32> order = orderOf(gather(entries, sort), entries, sort, ascending);
    if (order.size() != entries.size()) {
        // Entries of different listings, or never ranked: ranked again.
        rankByName(entries);
        order = orderOf(gather(entries, sort), entries, sort, ascending);
    }
    return reordered(entries, order);
}

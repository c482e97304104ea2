#include "file_directory.h"

#include "path_util.h"
#include "strict_json.h"

#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <stdexcept>

namespace {

std::runtime_error badKey(const char* key, const char* type)
{
    return std::runtime_error(std::string("\"") + key + "\" must be " + type);
}

QVariant required(const QVariantMap& m, const char* key)
{
    auto it = m.constFind(QLatin1String(key));
    if (it == m.constEnd())
        throw std::runtime_error(std::string("missing \"") + key + "\"");
    return it.value();
}

qint64 requiredInt(const QVariantMap& m, const char* key)
{
    const QVariant v = required(m, key);
    if (!StrictJson::isInteger(v))
        throw badKey(key, "an integer");
    return v.toLongLong();
}

QString requiredText(const QVariantMap& m, const char* key)
{
    const QVariant v = required(m, key);
    if (!StrictJson::isText(v))
        throw badKey(key, "a text");
    return v.toString();
}

// Sorts by a key made once per entry (a lower-cased name is made once, not
// at every comparison: a folder of 100,000 entries sorts in a fraction of
// a second). Stable, so equal keys keep the listing's order.
template <class Key, class Less>
void sortByKey(std::vector<EntryPtr>& list, Key key, Less less)
{
    using K = decltype(key(list.front()));
    std::vector<std::pair<K, EntryPtr>> keyed;
    keyed.reserve(list.size());
    for (EntryPtr& e : list) {
        K k = key(e);
        keyed.emplace_back(std::move(k), std::move(e));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) { return less(a.first, b.first); });
    for (size_t i = 0; i < list.size(); ++i)
        list[i] = std::move(keyed[i].second);
}

// Compares lower-cased names code unit by code unit.
void sortByName(std::vector<EntryPtr>& list)
{
    if (list.empty())
        return;
    sortByKey(
        list, [](const EntryPtr& e) { return e->name.toLower(); }, std::less<QString>());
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
    const QVariantMap m = value.toMap();
    Entry e;
    e.entryType = int(requiredInt(m, "entry_type"));
    e.modifiedTime = requiredInt(m, "modified_time");
    e.name = requiredText(m, "name");
    // The name is joined to a folder of ours before anything is written:
    // one that is empty, names a folder level or carries a separator could
    // send a transfer outside the folder the user chose.
    if (e.name.isEmpty() || e.name == QLatin1String(".") || e.name == QLatin1String("..")
        || e.name.contains(QLatin1Char('/')) || e.name.contains(QLatin1Char('\\')))
        throw Entry::Refused("refused entry name \"" + e.name.toStdString() + "\"", e.name);
    e.size = requiredInt(m, "size");
    if (e.size < 0)
        throw Entry::Refused("refused entry size " + std::to_string(e.size), e.name);
    return e;
}

FileDirectory FileDirectory::fromJson(const QVariant& value)
{
    if (!StrictJson::isMap(value))
        throw std::runtime_error("a listing must be an object");
    const QVariantMap m = value.toMap();
    FileDirectory d;
    d.id = requiredInt(m, "id");
    d.path = requiredText(m, "path");
    const QVariant list = required(m, "entries");
    if (!StrictJson::isList(list))
        throw badKey("entries", "a list");
    // Names legal on the other system (a "\\" on Linux) but unusable here
    // hide only themselves: the rest of the folder still shows.
    const QVariantList items = list.toList();
    d.entries.reserve(size_t(items.size()));
    for (const QVariant& item : items) {
        try {
            d.entries.push_back(std::make_shared<Entry>(Entry::fromJson(item)));
        } catch (const Entry::Refused& refused) {
            d.skipped.append(refused.name);
        }
    }
    return d;
}

FileDirectory FileDirectory::fromJsonText(const QString& text)
{
    return fromJson(StrictJson::parse(text));
}

void FileDirectory::clear()
{
    entries.clear();
    skipped.clear();
    id = 0;
    path.clear();
}

void FileDirectory::format(bool isWindows, std::optional<SortBy> sort, bool ascending)
{
    for (EntryPtr& e : entries)
        e->path = PathUtil::join(path, e->name, isWindows);
    if (sort)
        changeSortStyle(*sort, ascending);
}

void FileDirectory::changeSortStyle(SortBy sort, bool ascending)
{
    entries = sorted(std::move(entries), sort, ascending);
}

std::vector<EntryPtr> FileDirectory::sorted(std::vector<EntryPtr> entries, SortBy sort, bool ascending)
{
    if (sort == SortBy::modified) {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const EntryPtr& a, const EntryPtr& b) { return a->modifiedTime > b->modifiedTime; });
        if (!ascending)
            std::reverse(entries.begin(), entries.end());
        return entries;
    }
    std::vector<EntryPtr> folders;
    std::vector<EntryPtr> files;
    for (EntryPtr& e : entries)
        (e->entryType <= 3 ? folders : files).push_back(std::move(e));
    sortByName(folders);
    switch (sort) {
    case SortBy::name:
        sortByName(files);
        break;
    case SortBy::type:
        if (!files.empty())
            sortByKey(
                files, [](const EntryPtr& e) { return extension(e->name); }, std::less<QString>());
        break;
    case SortBy::size:
        std::stable_sort(files.begin(), files.end(), [](const EntryPtr& a, const EntryPtr& b) { return a->size > b->size; });
        break;
    case SortBy::modified:
        break;
    }
    if (!ascending) {
        std::reverse(folders.begin(), folders.end());
        std::reverse(files.begin(), files.end());
    }
    folders.insert(folders.end(), files.begin(), files.end());
    return folders;
}

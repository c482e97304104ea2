/*
 * Keeps the view state of one file pane on top of a FileController: its title, breadcrumbs,
 * name-filtered entries, column widths, sort header, location-bar mode, and type-ahead search.
 * Clicks go through checkDoubleClick, and then either activate opens the entry or
 * onSelectedChanged updates the selection with control or shift. The directory, options and
 * selection are all read from and written to the controller, so every method sees the controller's
 * current listing.
 */
#include "file_pane_model.h"

#include "file_controller.h"
#include "path_util.h"
#include "pressed_keys.h"

#include <QDebug>

#include <algorithm>

FilePaneModel::FilePaneModel(Deps deps) :
    deps_(std::move(deps)),
    typeAhead_(deps_.now),
    // The first click is never a double click.
    lastClickTime_(deps_.now() - deps_.doubleClickMs - 1000)
{
}

bool FilePaneModel::isLocal() const
{
    return deps_.controller->isLocal;
}

QString FilePaneModel::title() const
{
    return isLocal() ? QStringLiteral("我的电脑") : QStringLiteral("对方电脑(") + deps_.peerId + QLatin1Char(')');
}

QString FilePaneModel::sideLabel() const
{
    return isLocal() ? QStringLiteral("本地计算机") : QStringLiteral("远端计算机");
}

std::vector<FilePaneModel::Crumb> FilePaneModel::crumbs() const
{
    return crumbsOf(deps_.controller->directory.value().path, deps_.controller->options.value().isWindows);
}

std::vector<FilePaneModel::Crumb> FilePaneModel::crumbsOf(const QString& path, bool isWindows)
{
    std::vector<Crumb> out;
    // An empty path yields no crumbs.
    if (path.isEmpty())
        return out;
    // On Windows the root "/" stands for the list of drives and is shown as one crumb.
    if (isWindows && path == QLatin1String("/")) {
        out.push_back(Crumb {QStringLiteral("This PC"), QStringLiteral("/"), true});
        return out;
    }
    QString joined;
    for (const QString& part : PathUtil::split(path, isWindows)) {
        // Each crumb's path joins the previous crumb's path with this part. For example, parts
        // "a", "b" give crumbs with the paths "a" and join("a", "b").
        joined = joined.isEmpty() ? part : PathUtil::join(joined, part, isWindows);
        out.push_back(Crumb {part, joined, false});
    }
    return out;
}

std::vector<EntryPtr> FilePaneModel::shownEntries() const
{
    const auto& entries = deps_.controller->directory.value().entries;
    const QString filter = searchText.value();
    // With no filter, every entry of the listing is returned.
    if (filter.isEmpty())
        return entries;
    std::vector<EntryPtr> out;
    // Case-sensitive substring match, unlike type-ahead, which compares lowercased names by
    // prefix.
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(out), [&](const EntryPtr& e) { return e->name.contains(filter, Qt::CaseSensitive); });
    return out;
}

void FilePaneModel::onSearchText(const QString& text)
{
    // The selection is cleared first, so entries the new filter hides do not stay selected.
    deps_.controller->selectedItems().clear();
    searchText.set(text);
}

int FilePaneModel::clampColumn(double width)
{
    return int(std::clamp(width, double(minColumn), double(maxColumn)));
}

void FilePaneModel::dragNameDivider(double dx)
{
    nameColWidth.set(clampColumn(nameColWidth.value() + dx));
}

void FilePaneModel::dragModifiedDivider(double dx)
{
    modifiedColWidth.set(clampColumn(modifiedColWidth.value() + dx));
}

void FilePaneModel::headerTapped(SortBy column)
{
    FileController& c = *deps_.controller;
    // Tapping the current sort column flips the direction. Tapping another column starts it
    // ascending.
    const bool ascending = c.sortBy.value() == column ? !c.sortAscending : true;
    c.changeSortStyle(column, ascending);
}

bool FilePaneModel::checkDoubleClick(const EntryPtr& entry)
{
    const qint64 now = deps_.now();
    const qint64 elapsed = now - lastClickTime_;
    lastClickTime_ = now;
    // For example, with doubleClickMs 500, clicks on the same entry at 1000 and 1300 give elapsed
    // 300, which is a double click.
    if (entry == lastClickEntry_ && elapsed < deps_.doubleClickMs)
        return true;
    // The entry is remembered only on a single click. activate resets it, so a third quick click
    // starts over.
    lastClickEntry_ = entry;
    return false;
}

bool FilePaneModel::clickName(const EntryPtr& entry)
{
    if (checkDoubleClick(entry)) {
        activate(entry);
        return true;
    }
    onSelectedChanged(entry);
    return false;
}

void FilePaneModel::activate(const EntryPtr& entry)
{
    if (!entry)
        return;
    lastClickEntry_.reset();
    // The open runs in a coroutine that nobody waits for, so the selection is cleared without
    // waiting for the folder to open.
    [](QCoro::Task<bool> t) -> QCoro::Task<> { co_await std::move(t); }(deps_.controller->openDirectory(entry->path));
    deps_.controller->selectedItems().clear();
}

void FilePaneModel::onSelectedChanged(const EntryPtr& entry)
{
    SelectedItems& sel = deps_.controller->selectedItems();
    // Left control toggles the clicked entry in or out of the selection.
    if (deps_.keys && deps_.keys->isLeftControlDown()) {
        if (sel.contains(entry))
            sel.remove(entry);
        else
            sel.add(entry);
        return;
    }
    if (deps_.keys && deps_.keys->isLeftShiftDown()) {
        // The range runs from the lowest to the highest position among the shown selected entries
        // plus the clicked one. For example, a selection at 2 and a click at 5 select 2 to 5.
        // Selected entries the filter hides are ignored.
        const std::vector<EntryPtr> shown = shownEntries();
        std::vector<int> positions;
        for (const EntryPtr& s : sel.items.value()) {
            auto it = std::find(shown.begin(), shown.end(), s);
            if (it != shown.end())
                positions.push_back(int(it - shown.begin()));
        }
        auto it = std::find(shown.begin(), shown.end(), entry);
        if (it != shown.end())
            positions.push_back(int(it - shown.begin()));
        // This is empty only when neither the clicked entry nor any selected entry is shown.
        if (positions.empty())
            return;
        const auto [lo, hi] = std::minmax_element(positions.begin(), positions.end());
        std::vector<EntryPtr> range;
        for (int i = *lo; i <= *hi; ++i) {
            // Drives are left out of a shift range.
            if (!shown[size_t(i)]->isDrive())
                range.push_back(shown[size_t(i)]);
        }
        sel.items.setAndNotify(std::move(range));
        return;
    }
    sel.clear();
    sel.add(entry);
}

std::optional<int> FilePaneModel::typed(const QString& character)
{
    if (character.isEmpty())
        return std::nullopt;
    const ListSearchAction action = typeAhead_.input(character);
    // A "next" action continues after the current selection. Any other action searches from the
    // top.
    return action == ListSearchAction::next ? onNext(typeAhead_.buffer()) : onSearch(typeAhead_.buffer());
}

std::optional<int> FilePaneModel::onSearch(const QString& text)
{
    qDebug().noquote() << "searching for " + text;
    deps_.controller->selectedItems().clear();
    for (const EntryPtr& e : deps_.controller->directory.value().entries) {
        // This matches against all entries, not only the filtered ones. Names are lowercased and
        // compared by prefix, and the buffer is compared as it is given.
        if (e->name.toLower().startsWith(text))
            return jumpToEntry(e);
    }
    return std::nullopt;
}

std::optional<int> FilePaneModel::onNext(const QString& text)
{
    qDebug().noquote() << "searching next for " + text;
    const auto& entries = deps_.controller->directory.value().entries;
    const auto& selected = deps_.controller->selectedItems().items.value();
    size_t start = 0;
    if (!selected.empty()) {
        auto it = std::find(entries.begin(), entries.end(), selected.front());
        // A selection that is not in the listing stops the search.
        if (it == entries.end())
            return std::nullopt;
        start = size_t(it - entries.begin()) + 1;
    }
    auto matches = [&](const EntryPtr& e) { return e->name.toLower().startsWith(text); };
    for (size_t i = start; i < entries.size(); ++i) {
        if (matches(entries[i]))
            return jumpToEntry(entries[i]);
    }
    qDebug().noquote() << "restart search from head";
    // Wraps to the head and may find the same entry again.
    for (const EntryPtr& e : entries) {
        if (matches(e))
            return jumpToEntry(e);
    }
    deps_.controller->selectedItems().clear();
    return std::nullopt;
}

std::optional<int> FilePaneModel::jumpToEntry(const EntryPtr& entry)
{
    const auto& entries = deps_.controller->directory.value().entries;
    auto it = std::find(entries.begin(), entries.end(), entry);
    SelectedItems& sel = deps_.controller->selectedItems();
    // An entry no longer in the listing clears the selection and gives no position.
    if (it == entries.end()) {
        qDebug().noquote() << "entry is not valid: " + entry->path;
        sel.clear();
        return std::nullopt;
    }
    sel.clear();
    sel.add(entry);
    qDebug().noquote() << "focused on " + entry->name;
    return int(it - entries.begin());
}

void FilePaneModel::locationBarTapped()
{
    // From the search bar, a tap also returns to breadcrumbs, but the search text is kept.
    locationStatus.set(locationStatus.value() == LocationStatus::bread ? LocationStatus::pathLocation : LocationStatus::bread);
}

void FilePaneModel::searchButtonPressed()
{
    if (locationStatus.value() == LocationStatus::bread)
        locationStatus.set(LocationStatus::fileSearchBar);
}

void FilePaneModel::closeButtonPressed()
{
    // Closing the search bar clears the filter and the selection with it.
    if (locationStatus.value() != LocationStatus::fileSearchBar)
        return;
    onSearchText(QString());
    locationStatus.set(LocationStatus::bread);
}

void FilePaneModel::locationFocusLost()
{
    if (locationStatus.value() == LocationStatus::pathLocation)
        locationStatus.set(LocationStatus::bread);
}

bool FilePaneModel::sendEnabled()
{
    FileController& c = *deps_.controller;
    // Needs a valid selection and another side that can receive files.
    return c.selectedItems().valid() && FileController::canReceive(c.otherSideData());
}

bool FilePaneModel::send()
{
    FileController& c = *deps_.controller;
    if (!sendEnabled())
        return false;
    const bool sent = c.sendFiles(c.selectedItems(), c.otherSideData());
    // The selection is cleared whether or not the send succeeded.
    c.selectedItems().clear();
    return sent;
}

QString FilePaneModel::newFolderPath(const QString& name) const
{
    // An empty name gives an empty path, not the current folder.
    if (name.isEmpty())
        return {};
    const FileController& c = *deps_.controller;
    return PathUtil::join(c.directory.value().path, name, c.options.value().isWindows);
}

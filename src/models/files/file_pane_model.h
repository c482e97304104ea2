#pragma once

#include "entry.h"
#include "observable.h"
#include "sort_by.h"
#include "timeout_string_buffer.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FileController;
class PressedKeys;

// What the location bar of a pane shows.
enum class LocationStatus { bread,
                            pathLocation,
                            fileSearchBar };

// The state and rules of one file pane, without its widgets: title,
// location bar, name filter, column widths, clicks with the held keys,
// double clicks, type-ahead and the send button. The pane widget shows it
// and hands it the user's input.
class FilePaneModel {
public:
    static constexpr int rowHeight = 30;
    static constexpr int minColumn = 100;
    static constexpr int maxColumn = 300;

    struct Deps {
        FileController* controller = nullptr;
        std::shared_ptr<PressedKeys> keys;
        // Milliseconds since the epoch.
        std::function<qint64()> now;
        int doubleClickMs = 500;
        // The peer's ID as it was entered.
        QString peerId;
    };

    struct Crumb {
        QString text;
        QString path; // what pressing it opens
        bool thisPC = false;
    };

    explicit FilePaneModel(Deps deps);

    FileController& controller() { return *deps_.controller; }
    bool isLocal() const;
    QString title() const;
    QString sideLabel() const;

    rx::Observable<LocationStatus> locationStatus {LocationStatus::bread};
    rx::Observable<QString> searchText;
    rx::Observable<int> nameColWidth {200};
    rx::Observable<int> modifiedColWidth {120};

    // The crumbs of the shown folder in the side's style.
    std::vector<Crumb> crumbs() const;
    static std::vector<Crumb> crumbsOf(const QString& path, bool isWindows);

    // The shown folder's entries that pass the name filter.
    std::vector<EntryPtr> shownEntries() const;
    void onSearchText(const QString& text);

    static int clampColumn(double width);
    void dragNameDivider(double dx);
    void dragModifiedDivider(double dx);

    // A header tap: ascending on a new column, the other way on the same.
    void headerTapped(SortBy column);

    // A click on a name cell; true when it was a double click (the entry
    // is opened).
    bool clickName(const EntryPtr& entry);
    bool checkDoubleClick(const EntryPtr& entry);
    // A double click, as the view reports it, or Enter: opens the entry's
    // path and clears the selection. The next click is a first click again.
    void activate(const EntryPtr& entry);
    void onSelectedChanged(const EntryPtr& entry);

    // A typed character; the row to scroll to, when one was found.
    std::optional<int> typed(const QString& character);
    std::optional<int> onSearch(const QString& text);
    std::optional<int> onNext(const QString& text);

    // The location bar.
    void locationBarTapped();
    void searchButtonPressed();
    void closeButtonPressed();
    void locationFocusLost();

    // The send button: enabled only for a selection of more than drives
    // into a folder of the other side that can take it.
    bool sendEnabled();
    bool send();

    // The path of a new folder of that name in the shown folder; empty for
    // an empty name.
    QString newFolderPath(const QString& name) const;

private:
    std::optional<int> jumpToEntry(const EntryPtr& entry);

    Deps deps_;
    TimeoutStringBuffer typeAhead_;
    qint64 lastClickTime_;
    EntryPtr lastClickEntry_;
};

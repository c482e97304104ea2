#pragma once

#include "entry.h"
#include "file_directory.h"
#include "observable.h"
#include "shown_texts.h"
#include "translate.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QIcon>
#include <QSet>

#include <functional>
#include <optional>
#include <vector>

class FilePaneModel;

// The file table of one pane as an item model over its FilePaneModel: the
// shown folder's entries that pass the name filter, in the controller's
// order, with the columns Name, Modified and Size. A new folder, a new
// reading, a sort or a filter resets the rows (the view keeps its scroll
// position when the folder is the same); a change of the selection is a
// dataChanged of the background only. Only the rows in view are asked for
// their texts, and the three icons are made once.
class FileTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn,
                  ModifiedColumn,
                  SizeColumn,
                  ColumnCount };
    enum Role {
        // The value a column sorts by: the name, the modification time in
        // seconds, the size in bytes.
        UnderlyingDataRole = Qt::UserRole + 1,
        EntryTypeRole,
        SelectedRole,
    };

    struct Looks {
        QIcon folder;
        QIcon file;
        QIcon drive;
        QBrush selected;
        QBrush normal;
        // The header's texts.
        Translate translate;
    };

    FileTableModel(FilePaneModel& pane, Looks looks, QObject* parent = nullptr);
    ~FileTableModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const EntryPtr& entryAt(int row) const { return shown()[size_t(row)]; }
    const std::vector<EntryPtr>& shownEntries() const { return shown(); }
    // The row of an entry (by identity), or -1.
    int rowOf(const EntryPtr& entry) const;
    // The folder of the last reset; the view compares it to keep its
    // scroll position across a new reading of the same folder.
    const QString& shownPath() const { return path_; }

    // The modified column's text: the local date and time, then three
    // spaces; a single space for a drive.
    static QString modifiedText(const Entry& e);

private:
    // Without a filter the rows are the controller's listing itself: a
    // reset after a sort or a reading copies nothing.
    const std::vector<EntryPtr>& shown() const;
    void reload();
    // The controller's listing changed: a new order of the same entries
    // moves the rows (a view keeps its layout state and scroll), anything
    // else reloads.
    void directoryChanged();
    // The rows as raw pointers, as last announced: a re-sort finds the old
    // row of each persistent index in them.
    void rememberOrder();
    void selectionChanged(const std::vector<EntryPtr>& items);

    FilePaneModel& pane_;
    Looks looks_;
    std::optional<std::vector<EntryPtr>> filtered_;
    QString path_;
    std::shared_ptr<const int> listing_;
    QString search_;
    std::vector<const Entry*> order_;
    QSet<const Entry*> selected_;
    // The names as the rows show them, decided once rather than at every
    // paint; each listing is an event.
    mutable ShownTexts shown_;
    rx::Subscription<FileDirectory> dirSub_;
    rx::Subscription<QString> searchSub_;
    rx::Subscription<std::vector<EntryPtr>> selSub_;
};

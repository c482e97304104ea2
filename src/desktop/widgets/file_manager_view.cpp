/*
 * Builds one side of the file manager, local or remote, over a FilePaneModel and its
 * FileController. From top to bottom it shows a title, a navigation row whose location bar
 * switches between crumbs, a path field and a name filter, an action row with Create Folder and
 * Send or Receive, the file table and a note line. The view keeps no file state of its own. In the
 * constructor it subscribes to the controller's and model's observables and redraws crumbs,
 * header, send button and note when they change. Clicks and keys go to the model or start detached
 * controller coroutines. One eventFilter serves several children.
 */
#include "file_manager_view.h"

#include "menu_entry_button.h"
#include "menu_entry_divider.h"
#include "show_menu.h"

#include "custom_alert_dialog.h"
#include "detached_task.h"
#include "dialog_button.h"
#include "file_controller.h"
#include "file_fetcher.h"
#include "file_table_model.h"
#include "formatting.h"
#include "images.h"
#include "overlay_dialog_manager.h"
#include "path_util.h"
#include "plain_text.h"
#include "toast.h"
#include "transfer_failure_text.h"
#include "translation_and_options.h"
#include "visible_text.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// The current style's icon for p; all of the pane's pictures come from here.
QIcon standard(QStyle::StandardPixmap p)
{
    return QApplication::style()->standardIcon(p);
}

// A 24 px flat tool button with a translated tooltip and an object name to find it by.
QToolButton* navButton(QStyle::StandardPixmap p, const QString& tip, const char* name)
{
    auto* b = new QToolButton;
    b->setObjectName(QLatin1String(name));
    b->setIcon(standard(p));
    b->setToolTip(translate(tip));
    b->setAutoRaise(true);
    b->setFixedSize(24, 24);
    return b;
}

// A thin grey horizontal rule between the pane's rows.
QFrame* divider()
{
    auto* d = new QFrame;
    d->setFrameShape(QFrame::HLine);
    d->setStyleSheet(QStringLiteral("color: #e5e5e5;"));
    return d;
}

// A named coroutine that takes the path by value, so the path lives in the coroutine frame after
// open returns. The task is stored before it is awaited, as the confirm dialog does.
QCoro::Task<> openIn(FileController& c, QString path)
{
    auto open = c.openDirectory(path);
    co_await std::move(open);
}

} // namespace

FileManagerView::FileManagerView(std::unique_ptr<FilePaneModel> model, OverlayDialogManager* dialogs, QWidget* parent) :
    QWidget(parent),
    model_(std::move(model)),
    dialogs_(dialogs)
{
    // The object name tells the local pane from the remote one.
    setObjectName(model_->isLocal() ? QStringLiteral("localPane") : QStringLiteral("remotePane"));
    // Needed for the drag and drop handlers at the end of the file.
    setAcceptDrops(true);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(6);
    col->addWidget(buildTitle());
    col->addWidget(divider());
    col->addWidget(buildNavigation());
    col->addWidget(divider());
    col->addWidget(buildActions());
    col->addWidget(buildTable(), 1);
    // The Modified column starts wide enough for its date and time.
    const int dateWidth = table_->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 24;
    // The width only ever grows: a stored width already at or above the date's is kept. A larger
    // one passes through clampColumn before it is stored.
    if (dateWidth > model_->modifiedColWidth.value())
        model_->modifiedColWidth.set(FilePaneModel::clampColumn(dateWidth));
    // Shows the controller's error, or its notice if there is no error; refreshNote hides it when
    // both are empty.
    error_ = new QLabel;
    error_->setTextFormat(Qt::PlainText);
    error_->setObjectName(QStringLiteral("paneError"));
    error_->setTextFormat(Qt::PlainText); // the core's words and the peer's names
    error_->setStyleSheet(QStringLiteral("color: #d33;"));
    error_->setWordWrap(true);
    error_->hide();
    col->addWidget(error_);

    // A directory change rebuilds the crumbs and the send state. It rewrites the path field only
    // while the path page shows, so the user's own typing there is otherwise left alone.
    FileController& c = controller();
    dirSub_ = rx::Subscription<FileDirectory>(c.directory, [this](const FileDirectory&) {
        rebuildCrumbs();
        refreshSendButton();
        if (model_->locationStatus.value() == LocationStatus::pathLocation)
            pathEdit_->setText(controller().directory.value().path);
    });
    // Selection, error, notice, location mode, both column widths and the sort order each trigger
    // a single targeted refresh.
    selSub_ = rx::Subscription<std::vector<EntryPtr>>(c.selectedItems().items, [this](const auto&) { refreshSendButton(); });
    errorSub_ = rx::Subscription<QString>(c.lastError, [this](const QString&) { refreshNote(); });
    noticeSub_ = rx::Subscription<QString>(c.notice, [this](const QString&) { refreshNote(); });
    statusSub_ = rx::Subscription<LocationStatus>(model_->locationStatus, [this](const LocationStatus&) { applyLocationStatus(); });
    nameSub_ = rx::Subscription<int>(model_->nameColWidth, [this](const int&) { refreshHeader(); });
    modifiedSub_ = rx::Subscription<int>(model_->modifiedColWidth, [this](const int&) { refreshHeader(); });
    sortSub_ = rx::Subscription<SortBy>(c.sortBy, [this](const SortBy&) { refreshHeader(); });
    // A first pass, so the pane is right before any observable changes.
    rebuildCrumbs();
    refreshHeader();
    applyLocationStatus();
    refreshSendButton();
    refreshNote();
}

// The send button also depends on the other pane's folder, so it is recomputed now and again
// whenever that folder changes.
void FileManagerView::watchOtherSide(FileController& other)
{
    otherSub_ = rx::Subscription<FileDirectory>(other.directory, [this](const FileDirectory&) { refreshSendButton(); });
    refreshSendButton();
}

void FileManagerView::refreshNote()
{
    // A failed reading first; else what the shown folder left out.
    const QString error = controller().lastError.value();
    // For example, an error "x" with notice "y" shows "x"; no error shows "y"; both empty hides
    // the label.
    const QString text = error.isEmpty() ? controller().notice.value() : error;
    error_->setText(text);
    error_->setVisible(!text.isEmpty());
}

FileManagerView::~FileManagerView()
{
    // The table's model listens to the pane's model, a member that goes
    // before the widget's children would.
    delete table_;
    // The table is deleted first so it no longer uses the table model when that model is deleted.
    delete tableModel_;
}

QWidget* FileManagerView::buildTitle()
{
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel;
    // A computer icon for the local side and a network drive icon for the remote one.
    icon->setPixmap(standard(model_->isLocal() ? QStyle::SP_ComputerIcon : QStyle::SP_DriveNetIcon).pixmap(32, 32));
    h->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* title = new QLabel(model_->title());
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("paneTitle"));
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    texts->addWidget(title);
    auto* side = new QLabel(model_->sideLabel());
    side->setStyleSheet(QStringLiteral("color: grey;"));
    texts->addWidget(side);
    h->addLayout(texts);
    h->addStretch();
    return w;
}

QWidget* FileManagerView::buildNavigation()
{
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    auto* home = navButton(QStyle::SP_DirHomeIcon, QStringLiteral("Home"), "homeButton");
    // Each navigation runs as a detached coroutine started under a name. The controller is a
    // parameter, not a capture, so the reference lives in the coroutine frame rather than in a
    // temporary lambda.
    connect(home, &QToolButton::clicked, this, [this] { runDetached([](FileController& c) -> QCoro::Task<> { co_await c.goToHomeDirectory(); }(controller()), "home"); });
    auto* back = navButton(QStyle::SP_ArrowBack, QStringLiteral("Back"), "backButton");
    connect(back, &QToolButton::clicked, this, [this] {
        // Back and Parent clear the selection before leaving the folder; Home does not.
        controller().selectedItems().clear();
        runDetached([](FileController& c) -> QCoro::Task<> { co_await c.goBack(); }(controller()), "back");
    });
    auto* up = navButton(QStyle::SP_FileDialogToParent, QStringLiteral("Parent folder"), "parentButton");
    connect(up, &QToolButton::clicked, this, [this] {
        controller().selectedItems().clear();
        runDetached([](FileController& c) -> QCoro::Task<> { co_await c.goToParentDirectory(); }(controller()), "parent");
    });
    h->addWidget(home);
    h->addWidget(back);
    h->addWidget(up);

    // A stack whose pages are added in the order crumbs, path, search. applyLocationStatus picks
    // the page by int(LocationStatus), so the enum's order must follow this one.
    location_ = new QStackedWidget;
    location_->setObjectName(QStringLiteral("locationBar"));
    location_->setFixedHeight(28);
    // The stack, the crumb viewport and the crumb bar are filtered for taps on the bar and for
    // wheel turns.
    location_->installEventFilter(this);
    // The crumbs.
    auto* breadBox = new QWidget;
    auto* bh = new QHBoxLayout(breadBox);
    bh->setContentsMargins(0, 0, 0, 0);
    bh->setSpacing(0);
    crumbScroll_ = new QScrollArea;
    crumbScroll_->setFrameShape(QFrame::NoFrame);
    // Both scroll bars are hidden; the wheel filter scrolls the crumbs sideways instead.
    crumbScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    crumbScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    crumbScroll_->setWidgetResizable(true);
    crumbScroll_->viewport()->installEventFilter(this);
    crumbBar_ = new QWidget;
    crumbBar_->installEventFilter(this);
    crumbRow_ = new QHBoxLayout(crumbBar_);
    crumbRow_->setContentsMargins(4, 0, 4, 0);
    crumbRow_->setSpacing(0);
    crumbScroll_->setWidget(crumbBar_);
    bh->addWidget(crumbScroll_, 1);
    crumbMenu_ = navButton(QStyle::SP_ArrowDown, QStringLiteral("Drives"), "crumbMenuButton");
    connect(crumbMenu_, &QToolButton::clicked, this, &FileManagerView::showDrivesMenu);
    bh->addWidget(crumbMenu_);
    location_->addWidget(breadBox);
    // The path.
    pathEdit_ = new QLineEdit;
    pathEdit_->setObjectName(QStringLiteral("pathEdit"));
    pathEdit_->addAction(standard(QStyle::SP_DirIcon), QLineEdit::LeadingPosition);
    pathEdit_->installEventFilter(this);
    // Return opens whatever path was typed.
    connect(pathEdit_, &QLineEdit::returnPressed, this, [this] { open(pathEdit_->text()); });
    location_->addWidget(pathEdit_);
    // The name filter.
    searchEdit_ = new QLineEdit;
    searchEdit_->setObjectName(QStringLiteral("searchEdit"));
    searchEdit_->addAction(standard(QStyle::SP_FileDialogContentsView), QLineEdit::LeadingPosition);
    // textEdited fires only on the user's own edits, not on setText, so refilling the field does
    // not filter again. Return in the filter opens its text as a path.
    connect(searchEdit_, &QLineEdit::textEdited, this, [this](const QString& t) { model_->onSearchText(t); });
    connect(searchEdit_, &QLineEdit::returnPressed, this, [this] { open(searchEdit_->text()); });
    location_->addWidget(searchEdit_);
    h->addWidget(location_, 1);

    searchButton_ = navButton(QStyle::SP_FileDialogContentsView, QStringLiteral("Search"), "searchButton");
    // The button has two roles. In crumb mode it opens the search field; in any other mode it
    // closes it and empties the field.
    connect(searchButton_, &QToolButton::clicked, this, [this] {
        if (model_->locationStatus.value() == LocationStatus::bread) {
            model_->searchButtonPressed();
            // Focus is given on the next pass of the event loop, once the search page is the one
            // showing.
            QTimer::singleShot(0, searchEdit_, [this] { searchEdit_->setFocus(); });
        } else {
            model_->closeButtonPressed();
            searchEdit_->clear();
        }
    });
    h->addWidget(searchButton_);
    auto* refresh = navButton(QStyle::SP_BrowserReload, QStringLiteral("Refresh"), "refreshButton");
    connect(refresh, &QToolButton::clicked, this, [this] { runDetached([](FileController& c) -> QCoro::Task<> { co_await c.refresh(); }(controller()), "refresh"); });
    h->addWidget(refresh);
    return w;
}

QWidget* FileManagerView::buildActions()
{
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    auto* mk = navButton(QStyle::SP_FileDialogNewFolder, QStringLiteral("Create Folder"), "newFolderButton");
    connect(mk, &QToolButton::clicked, this, &FileManagerView::newFolder);
    const bool local = model_->isLocal();
    send_ = new QPushButton(local ? translate(QStringLiteral("Send")) : translate(QStringLiteral("Receive")));
    send_->setObjectName(QStringLiteral("sendButton"));
    send_->setIcon(standard(local ? QStyle::SP_ArrowRight : QStyle::SP_ArrowLeft));
    if (local)
        send_->setLayoutDirection(Qt::RightToLeft); // the arrow after the text
    // What sending means is left to the model; this button only starts it.
    connect(send_, &QPushButton::clicked, this, [this] { model_->send(); });
    // Each send button stands on the side of the other pane.
    if (local) {
        h->addWidget(mk);
        h->addStretch();
        h->addWidget(send_);
    } else {
        h->addWidget(send_);
        h->addStretch();
        h->addWidget(mk);
    }
    return w;
}

QWidget* FileManagerView::buildTable()
{
    // The table's rows come from FileTableModel over the pane's model; selection, sorting and
    // widths are kept in the model and controller rather than in the view.
    table_ = new QTreeView;
    table_->setObjectName(QStringLiteral("fileTable"));
    // The three icons are made once and shared by every row.
    FileTableModel::Looks looks;
    looks.folder = standard(QStyle::SP_DirIcon);
    looks.file = standard(QStyle::SP_FileIcon);
    looks.drive = standard(QStyle::SP_DriveHDIcon);
    // Selected rows get a tint of the palette's highlight colour lightened by lighter(170).
    looks.selected = palette().brush(QPalette::Highlight).color().lighter(170);
    looks.normal = QBrush(Qt::white);
    looks.translate = [](const QString& k) { return translate(k); };
    // The table model reads the pane model by reference, which is why the destructor deletes it
    // first.
    tableModel_ = new FileTableModel(*model_, looks, this);
    table_->setModel(tableModel_);
    table_->setRootIsDecorated(false);
    table_->setItemsExpandable(false);
    // Every row is as high as the first: the view measures one row, not
    // a hundred thousand.
    table_->setUniformRowHeights(true);
    // Qt's own selection is off. The controller's selectedItems holds the selection, and clickName
    // changes it.
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setFocusPolicy(Qt::StrongFocus);
    table_->setTextElideMode(Qt::ElideRight);
    table_->setAllColumnsShowFocus(true);
    // The row height comes from FilePaneModel::rowHeight through a style sheet, and uniform
    // heights apply it to every row.
    table_->setStyleSheet(QStringLiteral("QTreeView::item { height: %1px; }").arg(FilePaneModel::rowHeight));
    table_->setMouseTracking(true);
    // The table is filtered for keys, and its viewport for pointer entry and tooltips.
    table_->installEventFilter(this);
    tableViewport_ = table_->viewport();
    tableViewport_->installEventFilter(this);
    QHeaderView* header = table_->header();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setStretchLastSection(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        // There is no column for the type sort.
        static const SortBy keys[] = {SortBy::name, SortBy::modified, SortBy::size};
        // Sections 0, 1 and 2 map to name, modified and size; any other section is ignored.
        if (section >= 0 && section < 3)
            model_->headerTapped(keys[section]);
    });
    connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // Only the name and modified columns keep a width; the last column stretches.
        // applyingWidths_ drops the resizes that refreshHeader's own setColumnWidth causes, so
        // they are not written back.
        if (applyingWidths_ || section > 1)
            return;
        auto& width = section == 0 ? model_->nameColWidth : model_->modifiedColWidth;
        // When a drag goes out of range, the clamped width is stored, and the header is set back
        // to it on the next loop pass, after the drag's own resize.
        const int clamped = FilePaneModel::clampColumn(size);
        width.set(clamped);
        if (clamped != size)
            QTimer::singleShot(0, this, [this] { refreshHeader(); });
    });
    // Only the name cell reacts. A click selects by the held keys; a
    // double click, which Qt reports as its own signal after the first
    // click, opens the entry.
    connect(table_, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        // The row check skips a click on a row the model no longer has.
        if (index.column() == FileTableModel::NameColumn && index.row() < tableModel_->rowCount())
            model_->clickName(tableModel_->entryAt(index.row()));
    });
    connect(table_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.column() == FileTableModel::NameColumn && index.row() < tableModel_->rowCount())
            model_->activate(tableModel_->entryAt(index.row()));
    });
    // A new reading of the same folder keeps the place in the list; another
    // folder starts at its top.
    connect(tableModel_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // Saves the shown folder and the scroll position before the rows are replaced.
        pathBeforeReset_ = tableModel_->shownPath();
        scrollBeforeReset_ = table_->verticalScrollBar()->value();
    });
    connect(tableModel_, &QAbstractItemModel::modelReset, this, [this] {
        // The value is applied once now; it is clamped to the old scroll range until the view lays
        // out the new rows.
        const int value = tableModel_->shownPath() == pathBeforeReset_ ? scrollBeforeReset_ : 0;
        table_->verticalScrollBar()->setValue(value);
        // The range follows once the view has laid out the new rows.
        QTimer::singleShot(0, table_, [this, value, path = tableModel_->shownPath()] {
            // Skipped if by then the table shows another folder.
            if (tableModel_->shownPath() == path)
                table_->verticalScrollBar()->setValue(value);
        });
    });
    return table_;
}

void FileManagerView::activateSelection()
{
    // Enter opens the first selected entry that is shown.
    for (const EntryPtr& e : controller().selectedItems().items.value()) {
        // A row of -1 means the entry is not shown in the table.
        if (tableModel_->rowOf(e) >= 0) {
            model_->activate(e);
            return;
        }
    }
}

void FileManagerView::refreshHeader()
{
    // Marks these width changes as the pane's own, so the sectionResized handler ignores them.
    applyingWidths_ = true;
    table_->setColumnWidth(0, model_->nameColWidth.value());
    table_->setColumnWidth(1, model_->modifiedColWidth.value());
    applyingWidths_ = false;
    const SortBy s = controller().sortBy.value();
    // A sort with no column gives -1, which hides the indicator.
    const int section = s == SortBy::name ? 0 : s == SortBy::modified ? 1
        : s == SortBy::size                                           ? 2
                                                                      : -1;
    QHeaderView* header = table_->header();
    header->setSortIndicatorShown(section >= 0);
    // The header draws Qt's ascending order as a downward arrow; the
    // pane shows an upward one for ascending.
    if (section >= 0)
        header->setSortIndicator(section, controller().sortAscending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void FileManagerView::refreshSendButton()
{
    // It looks active exactly when it is: a selection that can go into a
    // folder of the other side (not Windows' list of drives).
    const bool enabled = model_->sendEnabled();
    send_->setEnabled(enabled);
    // A window colour with lightness under 128 counts as dark, and picks the text colour of the
    // disabled button.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    const QString text = enabled ? QStringLiteral("#FFFFFF") : (dark ? QStringLiteral("#949494") : QStringLiteral("#EFEFF2"));
    const QString sheet = QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 4px; padding: 4px 12px; }")
                              .arg(enabled ? QStringLiteral("#FF0071FF") : QStringLiteral("#AA0071FF"), text);
    // A new style sheet restyles the button; most changes leave it.
    if (send_->styleSheet() != sheet)
        send_->setStyleSheet(sheet);
}

void FileManagerView::rebuildCrumbs()
{
    // A sort or a new reading of the same folder keeps its crumbs.
    const auto crumbs = model_->crumbs();
    // Each crumb becomes three strings: its path, its text and its thisPC flag. Equal lists mean
    // nothing to redraw; before the first build there is no list, so the first call always builds.
    QStringList shown;
    for (const auto& c : crumbs)
        shown << c.path << c.text << (c.thisPC ? QStringLiteral("1") : QStringLiteral("0"));
    if (shownCrumbs_ && *shownCrumbs_ == shown)
        return;
    shownCrumbs_ = shown;
    // The old buttons are deleted later rather than at once, so a crumb whose click led here is
    // not destroyed inside its own signal.
    while (QLayoutItem* item = crumbRow_->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // The drives button shows only while there are crumbs.
    crumbMenu_->setVisible(!crumbs.empty());
    for (size_t i = 0; i < crumbs.size(); ++i) {
        if (i > 0) {
            auto* arrow = new QLabel;
            arrow->setPixmap(standard(QStyle::SP_ArrowRight).pixmap(10, 10));
            crumbRow_->addWidget(arrow);
        }
        auto* b = new QToolButton;
        b->setObjectName(QStringLiteral("crumb"));
        b->setAutoRaise(true);
        // A folder's name as it is: no mnemonic from "&", no hidden controls.
        b->setText(crumbs[i].thisPC ? translate(QStringLiteral("This PC")) : visibleName(crumbs[i].text).replace(QLatin1Char('&'), QStringLiteral("&&")));
        if (crumbs[i].thisPC) {
            b->setIcon(standard(QStyle::SP_ComputerIcon));
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        }
        const QString path = crumbs[i].path;
        // Each crumb captures its own path by copy and opens it when clicked.
        connect(b, &QToolButton::clicked, this, [this, path] { open(path); });
        crumbRow_->addWidget(b);
    }
    crumbRow_->addStretch();
    // The last crumb shows.
    QTimer::singleShot(200, crumbScroll_, [this] {
        // Only scrolls while the crumbs show; the 200 ms wait lets the new row be laid out first,
        // so maximum is the final width.
        if (crumbScroll_->isVisible())
            crumbScroll_->horizontalScrollBar()->setValue(crumbScroll_->horizontalScrollBar()->maximum());
    });
}

void FileManagerView::applyLocationStatus()
{
    // The stack page follows the model's mode.
    const LocationStatus s = model_->locationStatus.value();
    location_->setCurrentIndex(int(s));
    if (s == LocationStatus::pathLocation) {
        pathEdit_->setText(controller().directory.value().path);
        // Entering path mode puts in the current folder's path and focuses the field on the next
        // loop pass, if path mode still holds by then. end(false) puts the cursor at the end with
        // nothing selected.
        QTimer::singleShot(0, pathEdit_, [this] {
            if (model_->locationStatus.value() == LocationStatus::pathLocation) {
                pathEdit_->setFocus();
                pathEdit_->end(false);
            }
        });
    }
    // Entering search mode restores the filter text the model keeps.
    if (s == LocationStatus::fileSearchBar)
        searchEdit_->setText(model_->searchText.value());
    // Outside crumb mode the search button shows a close icon, matching what its click does there.
    searchButton_->setIcon(standard(s == LocationStatus::bread ? QStyle::SP_FileDialogContentsView : QStyle::SP_DialogCloseButton));
}

namespace {

// One row of the crumb menu: an optional icon and the text.
MenuEntryButton::ChildBuilder driveRow(QIcon icon, QString text)
{
    // A null icon, as the root entry has off Windows, leaves out the picture.
    return [icon, text](const MenuTextStyle& style) -> QWidget* {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        if (!icon.isNull()) {
            auto* picture = new QLabel;
            picture->setPixmap(icon.pixmap(16, 16));
            layout->addWidget(picture);
        }
        QWidget* label = MenuEntryButton::text(text)(style);
        layout->addWidget(label);
        layout->addStretch(1);
        return row;
    };
}

} // namespace

void FileManagerView::showDrivesMenu()
{
    // Whether the side's options say Windows decides if the menu lists drives.
    const bool windows = controller().options.value().isWindows;
    // Choosing an entry closes the menu, then opens its folder.
    const auto entry = [](QPointer<FileManagerView> self, QIcon icon, QString text, QString path) {
        return std::make_shared<MenuEntryButton>(
            driveRow(std::move(icon), std::move(text)),
            [self, path] {
                if (self)
                    self->open(path);
            },
            QMargins(10, 0, 10, 0), true);
    };
    auto entries = std::make_shared<std::vector<std::shared_ptr<MenuEntryBase>>>();
    // The first entry opens "/"; on Windows it is labelled This PC and has an icon.
    entries->push_back(entry(this, windows ? standard(QStyle::SP_ComputerIcon) : QIcon(),
                             windows ? translate(QStringLiteral("This PC")) : QStringLiteral("/"), QStringLiteral("/")));
    entries->push_back(std::make_shared<MenuEntryDivider>());
    // Just below the crumb bar and as wide as it.
    const auto popup = [entries](QPointer<FileManagerView> self) {
        if (!self)
            return;
        QWidget* window = self->window();
        // Anchored to a 1 px high rect at the crumb area's bottom left in window coordinates, as
        // wide as the crumbs, with a width of at least 1.
        const QPoint at = self->crumbScroll_->mapTo(window, QPoint(0, self->crumbScroll_->height()));
        const QRect anchor(at, QSize(std::max(1, self->crumbScroll_->width()), 1));
        const MenuConfig config = MenuConfig::fileManager(self->crumbScroll_->width());
        showMenu(self, RelativeRect::fromRect(anchor, window->size()), buildMenuItems(*entries, self, config));
    };
    // With no drives to read, the menu shows at once.
    if (!windows) {
        popup(this);
        return;
    }
    // The drives: read "/" of this side, with a wait note for the peer's.
    [](QPointer<FileManagerView> self, auto entries, auto popup, auto entry) -> QCoro::Task<> {
        // The coroutine lambda captures nothing, so its parameters are copied into the frame and
        // stay valid across the wait.
        FileController& c = self->controller();
        QString waitTag;
        // A wait note is shown only for the remote side, and only when there is a dialog manager.
        if (!c.isLocal && self->dialogs_)
            waitTag = self->dialogs_->showLoading(translate(QStringLiteral("Waiting")), {}, false);
        try {
            auto fetch = c.fileFetcher().fetchDirectory(QStringLiteral("/"), c.isLocal, c.options.value().showHidden);
            const FileDirectory drives = co_await std::move(fetch);
            // If the pane went during the fetch, no menu shows.
            if (!self)
                co_return;
            const QIcon drive(QPixmap::fromImage(iconHardDrive()));
            // Each entry read from "/" is a drive, and its path gets a trailing backslash: a name
            // "D:" opens "D:\".
            for (const EntryPtr& e : drives.entries)
                entries->push_back(entry(self, drive, e->name, e->name + QLatin1Char('\\')));
            entries->push_back(std::make_shared<MenuEntryDivider>());
        } catch (const std::exception& ex) {
            // If the read fails, the menu still shows, with only the root entry and the divider.
            qDebug().noquote() << "buildBread fetchDirectory err=" + QString::fromUtf8(ex.what());
        }
        if (!self)
            co_return;
        // The wait note is dismissed before the menu pops up.
        if (!waitTag.isEmpty() && self->dialogs_)
            self->dialogs_->dismissByTag(waitTag);
        popup(self);
    }(this, entries, popup, entry);
}

void FileManagerView::newFolder()
{
    // Without a dialog manager there is no way to ask for a name, so nothing happens.
    if (!dialogs_)
        return;
    [](QPointer<FileManagerView> self) -> QCoro::Task<> {
        // Shared between submit inside the dialog and the code after the wait.
        auto name = std::make_shared<QString>();
        auto shown = self->dialogs_->show([self, name](std::function<void()>, OverlayDialogManager::Close close, QWidget*) -> QWidget* {
            auto* head = new QWidget;
            auto* hl = new QHBoxLayout(head);
            hl->setContentsMargins(0, 0, 0, 0);
            auto* icon = new QLabel;
            icon->setPixmap(standard(QStyle::SP_FileDialogNewFolder).pixmap(24, 24));
            hl->addWidget(icon);
            hl->addWidget(new QLabel(translate(QStringLiteral("Create Folder"))));
            hl->addStretch();
            auto* edit = new QLineEdit;
            edit->setObjectName(QStringLiteral("folderNameEdit"));
            edit->setPlaceholderText(translate(QStringLiteral("Please enter the folder name")));
            // Focus is given on the next loop pass, once the field is on screen.
            QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
            auto submit = [edit, name, close] {
                // An empty name keeps the dialog open.
                if (edit->text().isEmpty())
                    return;
                *name = edit->text();
                // true marks a real submit, and the result is read after the wait with toBool.
                close(true);
            };
            CustomAlertDialog::Config cfg;
            cfg.title = head;
            cfg.content = edit;
            cfg.actions = {dialogButton(
                               QStringLiteral("Cancel"), [close] { close(false); }, {}, {}, true),
                           dialogButton(QStringLiteral("确定"), submit)};
            cfg.onSubmit = submit;
            cfg.onCancel = [close] { close(false); };
            auto* d = new CustomAlertDialog(cfg);
            d->setObjectName(QStringLiteral("createFolderDialog"));
            d->setMinimumWidth(360);
            return d;
        });
        const QVariant r = co_await std::move(shown);
        // Cancel closes with false. A pane that has gone and an empty name both stop here.
        if (!self || !r.toBool() || name->isEmpty())
            co_return;
        // The model builds the full path from the chosen name.
        const QString path = self->model_->newFolderPath(*name);
        try {
            auto create = self->controller().createDir(path);
            co_await std::move(create);
        } catch (const std::exception& e) {
            // A sentence for the user; the core's detail goes to the log.
            qDebug().noquote() << "createDir " + path + ": " + QString::fromUtf8(e.what());
            // The toast turns the failure into a translated sentence.
            showToast(transferFailureText(translate(QStringLiteral("Failed to create folder")), e));
        }
    }(this);
}

// Opening runs detached, so the caller returns before the folder is read.
void FileManagerView::open(const QString& path)
{
    runDetached(openIn(controller(), path), QStringLiteral("openDirectory"));
}

bool FileManagerView::eventFilter(QObject* watched, QEvent* event)
{
    // Events of children that come while the pane is still being built.
    if (!table_ || !crumbScroll_ || !pathEdit_)
        return QWidget::eventFilter(watched, event);
    // These keys are handled here because the table's own type-ahead and Enter handling are not
    // used.
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const QString text = k->text();
        // Printable keys go to model_->typed, which returns a position in the directory's entries,
        // not in the table, or nothing. rowOf maps that to a shown row. The key is consumed even
        // when nothing matches.
        if (!text.isEmpty() && text[0].isPrint()) {
            // The found row goes to the top, as far as the list can scroll.
            if (const auto row = model_->typed(text)) {
                const int shownRow = tableModel_->rowOf(controller().directory.value().entries[size_t(*row)]);
                if (shownRow >= 0)
                    table_->scrollTo(tableModel_->index(shownRow, 0), QAbstractItemView::PositionAtTop);
            }
            return true;
        }
        // Return and Enter open the first shown selected entry.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            activateSelection();
            return true;
        }
    }
    if (watched == tableViewport_ && event->type() == QEvent::Enter)
        table_->setFocus(); // typing goes to the pane under the pointer
    if (watched == tableViewport_ && event->type() == QEvent::ToolTip) {
        // Names from a disk are shown as they are, never as markup.
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex at = table_->indexAt(help->pos());
        if (at.isValid())
            QToolTip::showText(help->globalPos(), PlainText::toolTip(at.data(Qt::ToolTipRole).toString()), table_->viewport());
        else
            QToolTip::hideText();
        return true;
    }
    // Only releases on the bar's empty space or on the stack reach here; crumb buttons take their
    // own. The model decides which mode the tap switches to.
    if ((watched == crumbBar_ || watched == location_) && event->type() == QEvent::MouseButtonRelease) {
        model_->locationBarTapped();
        return true;
    }
    if (watched == crumbScroll_->viewport() && event->type() == QEvent::Wheel) {
        auto* w = static_cast<QWheelEvent*>(event);
        QScrollBar* bar = crumbScroll_->horizontalScrollBar();
        // The vertical wheel scrolls the crumbs sideways at half speed: a 120 notch up moves 60 px
        // to the left.
        bar->setValue(bar->value() - w->angleDelta().y() / 2);
        return true;
    }
    // The model learns of the focus loss on the next loop pass; the event itself is not consumed.
    if (watched == pathEdit_ && event->type() == QEvent::FocusOut) {
        qDebug().noquote() << "focus changed on local";
        QTimer::singleShot(0, this, [this] { model_->locationFocusLost(); });
    }
    return QWidget::eventFilter(watched, event);
}

void FileManagerView::dragEnterEvent(QDragEnterEvent* e)
{
    // Only drags that carry URLs are accepted.
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void FileManagerView::dragMoveEvent(QDragMoveEvent* e)
{
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void FileManagerView::dropEvent(QDropEvent* e)
{
    // URLs that are not local files are skipped. The drop is accepted even when none are left, and
    // onDrop gets the paths together with whether this pane is local.
    QStringList paths;
    for (const QUrl& u : e->mimeData()->urls()) {
        if (u.isLocalFile())
            paths << u.toLocalFile();
    }
    e->acceptProposedAction();
    if (onDrop && !paths.isEmpty())
        onDrop(paths, model_->isLocal());
}

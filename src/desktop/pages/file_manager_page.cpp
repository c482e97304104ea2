/*
 * Builds one file-transfer tab. The constructor creates the session's dialogs and passes them in
 * the ports bundle to a new FFI. It then builds a local and a remote pane over the FFI's file
 * model, each watching the other side's controller, with the transfer list below them. Next it
 * starts the session for file transfer, shows a connecting overlay, publishes the FFI in the
 * shared registry under the peer's tag and takes a keep-awake hold. Drops on either pane go
 * through FileDrop, and any error it reports becomes a toast. The destructor undoes this in a
 * fixed order: overlay, views, a detached close of the file model and then the session, and last
 * the dialogs, keep-awake hold and registry entry.
 */
#include "file_manager_page.h"

#include "connecting_loading.h"
#include "desktop_tab_controller.h"
#include "detached_task.h"
#include "ffi.h"
#include "file_drop.h"
#include "file_job_list.h"
#include "file_manager_view.h"
#include "file_model.h"
#include "file_pane_model.h"
#include "formatting.h"
#include "images.h"
#include "keep_awake.h"
#include "overlay_dialog_manager.h"
#include "overlay_key_state.h"
#include "overlay_session_dialogs.h"
#include "shared_registry.h"
#include "toast.h"
#include "windows_runtime.h"

#include <QDateTime>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Asks the core for the system's double-click interval, falling back to 500 ms when no core is
// bound or the query throws a std::exception, so the page is still built.
int doubleClickTime()
{
    try {
        if (const auto& core = windowServices().core)
            return core->getDoubleClickTime();
        return 500;
    } catch (const std::exception&) {
        return 500;
    }
}

} // namespace

FileManagerPage::FileManagerPage(QString id, std::optional<QString> password, std::optional<bool> forceRelay,
                                 std::shared_ptr<DesktopTabController> tabController, QWidget* parent) :
    QWidget(parent),
    id_(std::move(id)),
    tabController_(std::move(tabController)),
    keys_(windowServices().pressedKeys)
{
    SessionPorts ports = sessionPortsShownIn(tabController_);
    // Created with an empty peer id, because the FFI must receive the dialogs inside its ports
    // bundle; the peer id is given later with setPeerId.
    dialogs_ = std::make_shared<OverlaySessionDialogs>(QString(), ports.dialogs);
    ports.sessionDialogs = dialogs_;
    ffi_ = FFI::create(std::move(ports));
    dialogs_->setPeerId(id_);
    setObjectName(QStringLiteral("FileManagerPage"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // The session's dialogs (its messages, the overwrite question, "Create
    // Folder") cover this page only.
    auto overlay = std::make_shared<OverlayKeyState>();
    overlay->attach(this);
    dialogs_->manager().setOverlayState(overlay);
    OverlayDialogManager* dialogs = &dialogs_->manager();
    FileModel& model = *ffi_->fileModel;

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* panes = new QHBoxLayout;
    panes->setSpacing(0);
    auto now = [] { return QDateTime::currentMSecsSinceEpoch(); };
    // Read once and handed to both panes, together with the same clock and the same pressed-key
    // state.
    const int dc = doubleClickTime();
    local_ = new FileManagerView(std::make_unique<FilePaneModel>(FilePaneModel::Deps {model.localController.get(), keys_, now, dc, id_}), dialogs);
    remote_ = new FileManagerView(std::make_unique<FilePaneModel>(FilePaneModel::Deps {model.remoteController.get(), keys_, now, dc, id_}), dialogs);
    // Each pane watches the opposite side's controller, local watching remote and remote watching
    // local.
    local_->watchOtherSide(*model.remoteController);
    remote_->watchOtherSide(*model.localController);
    // Both panes send drops to one handler, which gets the dropped paths and whether the local
    // pane took them.
    for (FileManagerView* v : {local_, remote_})
        v->onDrop = [this](const QStringList& paths, bool isLocal) { handleDragDone(paths, isLocal); };
    panes->addWidget(local_, 1);
    auto* split = new QFrame;
    split->setFrameShape(QFrame::VLine);
    split->setStyleSheet(QStringLiteral("color: #e5e5e5;"));
    panes->addWidget(split);
    panes->addWidget(remote_, 1);
    col->addLayout(panes, 1);

    // The title underlined as a selected tab: a bar of its own under the
    // text, which the theme's label style cannot take away.
    auto* header = new QLabel(QStringLiteral("传输列表"));
    header->setObjectName(QStringLiteral("transferListHeader"));
    header->setContentsMargins(12, 6, 12, 4);
    QFont hf = header->font();
    hf.setBold(true);
    header->setFont(hf);
    auto* underline = new QFrame;
    underline->setObjectName(QStringLiteral("transferListUnderline"));
    underline->setFixedHeight(2);
    underline->setAutoFillBackground(true);
    QPalette up = underline->palette();
    up.setColor(QPalette::Window, QColor(0x00, 0x71, 0xFF));
    underline->setPalette(up);
    auto* tab = new QWidget;
    auto* tabCol = new QVBoxLayout(tab);
    tabCol->setContentsMargins(0, 0, 0, 0);
    tabCol->setSpacing(0);
    tabCol->addWidget(header);
    tabCol->addWidget(underline);
    auto* headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(8, 4, 8, 0);
    headerRow->addWidget(tab);
    headerRow->addStretch();
    col->addLayout(headerRow);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #e5e5e5;"));
    col->addWidget(line);
    jobList_ = new FileJobList(*model.jobController);
    col->addWidget(jobList_);

    // The session starts only after the panes and the transfer list already exist over its file
    // model.
    FFI::StartArgs args;
    args.isFileTransfer = true;
    args.password = password;
    args.forceRelay = forceRelay;
    ffi_->start(id_, args);
    // "Connecting..." from the first frame on, for as long as the session
    // connects; cancelling closes the selected tab.
    connecting_ = std::make_unique<ConnectingLoading>(ffi_, dialogs_, [] { closeConnection(); });
    // follow() is deferred to the next event-loop turn, after the constructor has returned and the
    // page can be shown.
    QTimer::singleShot(0, this, [this] { connecting_->follow(); });
    // Published under "ft_" plus the peer id, for example "ft_123" for peer 123; the destructor
    // removes the entry only while it still holds this FFI.
    rx::SharedRegistry::instance().put<FFI>(ffi_, registryTag(id_));
    // The instance's keep-awake count, from the session's bundle (null:
    // nothing to hold).
    keepAwake_ = ffi_->ports().keepAwake;
    if (keepAwake_)
        keepAwake_->acquire(this);
    qDebug().noquote() << "File manager page init success with id " + id_;
    // Reports this peer as selected; the tab page's callback uses it to retitle the window.
    if (tabController_ && tabController_->onSelected)
        tabController_->onSelected(id_);
}

FileManagerPage::~FileManagerPage()
{
    // It follows the session, which outlives the page until it is closed.
    connecting_.reset();
    // The views listen to the model: they go before it can.
    delete local_;
    delete remote_;
    delete jobList_;
    // The file model closes first (it stores the folders through the
    // session), then the session; the FFI outlives the page until done.
    runDetached(
        [](std::shared_ptr<FFI> ffi) -> QCoro::Task<> {
            co_await ffi->fileModel->close();
            co_await ffi->close();
        }(ffi_),
        QStringLiteral("close file transfer"));
    // Open dialogs are dismissed right away, without waiting for the detached close to finish.
    dialogs_->dismissAll();
    if (keepAwake_)
        keepAwake_->release(this);
    auto& registry = rx::SharedRegistry::instance();
    // Another page for the same peer may have replaced the entry, so only this page's own FFI is
    // removed.
    if (registry.find<FFI>(registryTag(id_)) == ffi_)
        registry.remove<FFI>(registryTag(id_));
}

FileModel& FileManagerPage::model()
{
    return *ffi_->fileModel;
}

void FileManagerPage::handleDragDone(const QStringList& paths, bool isLocal)
{
    FileModel& m = model();
    // FileDrop decides the transfer from the paths, the side they landed on and both controllers;
    // it reports an error only through a non-empty error string, shown as a toast.
    const FileDrop::Result r = FileDrop::handleDragDone(paths, isLocal, *m.localController, *m.remoteController, FileDrop::localLength);
    if (!r.error.isEmpty())
        showToast(r.error);
}

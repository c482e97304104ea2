/*
 * Drives the home page's device list. It owns the recent peers, filters them by the search text on
 * peer ID, and keeps the selection in deviceIndex following the filtered list. Changes to the
 * peers, the search and the selection all reach listeners through notify. Core calls run as
 * detached coroutines, which copy the services they need before awaiting. Row actions and the
 * password display go through the core and UI ports.
 */
#include "device_list_model.h"

#include "ab_model.h"
#include "detached_task.h"
#include "device_list_core_port.h"
#include "device_list_ui_port.h"
#include "device_peer_search_text.h"
#include "model_timers.h"
#include "my_device_panel_model.h"
#include "outside_text.h"
#include "server_model.h"

#include <QtDebug>

namespace {

const QString kPlaceholder = QStringLiteral("-");

QString errorText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// Runs after the frame being drawn now: a zero delay on the UI loop.
void afterFrame(const std::shared_ptr<ModelTimers>& timers, std::function<void()> step)
{
    // Without timers the step runs at once, synchronously inside the caller.
    if (timers)
        timers->start(0, false, std::move(step));
    else
        step();
}

QCoro::Task<> pushDetached(AbModel* ab)
{
    co_await ab->pushAb();
}

} // namespace

DeviceListModel::DeviceListModel(Services services) :
    s_(std::move(services))
{
    // After this a search text is always present, so filtered and the destructor can dereference
    // it.
    if (!s_.search)
        s_.search = std::make_shared<DevicePeerSearchText>();
    // The recent peers are bound to the core and its "load_recent_peers" event, so a later
    // mainLoadRecentPeers call refills them.
    recentPeers_ = std::make_unique<Peers>(QStringLiteral("recent peer"), QStringLiteral("load_recent_peers"), s_.core);
    // A new list or a new search may each change what sits at the selected position, so the
    // selection is followed before listeners are told.
    peersSub_ = recentPeers_->changes.listen([this](int) {
        followRow();
        notify();
    });
    searchSub_ = s_.search->changes.listen([this](int) {
        followRow();
        notify();
    });
    indexSub_ = deviceIndex.changes.listen([this](int) {
        notify();
    });
}

DeviceListModel::~DeviceListModel()
{
    *alive_ = false;
    // The listeners are removed before dispose, so no callback runs while the peers are being torn
    // down.
    recentPeers_->changes.unlisten(peersSub_);
    s_.search->changes.unlisten(searchSub_);
    deviceIndex.changes.unlisten(indexSub_);
    dispose();
}

void DeviceListModel::dispose()
{
    recentPeers_->dispose();
}

void DeviceListModel::start()
{
    // The weak pointer lets the deferred step skip the password read; the core call needs only its
    // own copied pointer.
    std::weak_ptr<bool> alive = alive_;
    afterFrame(s_.timers, [this, alive, core = s_.core] {
        if (core)
            runDetached(core->mainLoadRecentPeers(), QStringLiteral("mainLoadRecentPeers"));
        if (alive.lock())
            runDetached(updatePwdInfo(), QStringLiteral("updatePwdInfo"));
    });
}

std::vector<Peer> DeviceListModel::filter(const std::vector<Peer>& peers, const QString& text)
{
    // An empty search keeps every peer. Otherwise the search is a case-sensitive substring of the
    // ID, so "12" keeps "1234" and "5120" but not "1302".
    if (text.isEmpty())
        return peers;
    std::vector<Peer> out;
    for (const Peer& p : peers) {
        if (p.id.contains(text, Qt::CaseSensitive))
            out.push_back(p);
    }
    return out;
}

std::vector<Peer> DeviceListModel::filtered() const
{
    return filter(recentPeers_->peers(), s_.search->text());
}

void DeviceListModel::clickRow(qint64 position)
{
    // The position indexes the filtered list, not the full one, and out-of-range clicks are
    // ignored.
    const std::vector<Peer> list = filtered();
    if (position < 0 || position >= qint64(list.size()))
        return;
    deviceIndex.changeIndex(position, list[size_t(position)]);
}

void DeviceListModel::followRow()
{
    const std::vector<Peer> list = filtered();
    if (list.empty())
        return;
    const auto& selected = deviceIndex.selectedPeer();
    // The first non-empty list selects its first row.
    if (!selected) {
        deviceIndex.changeIndex(0, list.front());
        return;
    }
    // Not clamped: past the end of a shorter list no row is highlighted
    // and the side panel keeps its device.
    const qint64 at = deviceIndex.selectedIndex();
    if (at < 0 || at >= qint64(list.size()))
        return;
    const Peer& row = list[size_t(at)];
    // The row is stored again only when the device at that position differs by ID or note name, so
    // a change in online state alone does not re-select it.
    if (row.id != selected->id || row.alias != selected->alias) {
        qDebug().noquote() << QStringLiteral("更新名字");
        deviceIndex.changeIndex(at, row);
    }
}

Peer DeviceListModel::shownPeer() const
{
    // Before any selection the side panel shows the placeholder record.
    return deviceIndex.selectedPeer().value_or(placeholderPeer());
}

Peer DeviceListModel::placeholderPeer()
{
    Peer p;
    p.id = p.hash = p.username = p.hostname = p.platform = p.alias = p.rdpPort = p.rdpUsername = kPlaceholder;
    p.forceAlwaysRelay = true;
    return p;
}

QString DeviceListModel::imgName(const Peer& peer)
{
    QString base;
    if (peer.platform == QLatin1String("Windows"))
        base = QStringLiteral("assets/device_pc");
    else if (peer.platform == QLatin1String("macOS"))
        base = QStringLiteral("assets/device_mac");
    else
        base = QStringLiteral("assets/device_unknown");
    // Offline devices take the "_1" variant: a Windows peer gives "assets/device_pc_1.png" when
    // offline and "assets/device_pc.png" when online.
    return base + (peer.online ? QStringLiteral(".png") : QStringLiteral("_1.png"));
}

QString DeviceListModel::rowName(const Peer& peer) const
{
    // The record keeps its texts as stored (its ID is what a connection
    // dials); the row shows them as every text from outside is.
    return shownLine(peer.alias.isEmpty() ? peer.id : peer.alias);
}

QString DeviceListModel::shownLine(const QString& text) const
{
    return shown_.line(text);
}

bool DeviceListModel::isThisDevice(const Peer& peer) const
{
    // This is false when no server model is bound; otherwise it compares the peer with this
    // device's own ID.
    return s_.server && peer.id == s_.server->serverId.id();
}

void DeviceListModel::togglePasswordObscured()
{
    passwordObscured_ = !passwordObscured_;
    notify();
}

QCoro::Task<> DeviceListModel::updatePwdInfo()
{
    if (!s_.server)
        co_return;
    // With the temporary-password method the password comes straight from the server model, and no
    // core call is made.
    if (s_.server->verificationMethod() == QLatin1String("use-temporary-password")) {
        password_ = s_.server->serverPasswd();
        notify();
        co_return;
    }
    const std::weak_ptr<bool> alive = alive_;
    const auto core = s_.core;
    QString password;
    try {
        password = co_await core->mainGetPermanentPassword();
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("the permanent password could not be read: ") + errorText(e);
        co_return;
    }
    // The model may have gone while the core answered; in that case nothing is written.
    if (!alive.lock())
        co_return;
    password_ = password;
    notify();
}

QCoro::Task<std::optional<QString>> DeviceListModel::readPermanentPassword()
{
    const auto core = s_.core;
    try {
        co_return co_await core->mainGetPermanentPassword();
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("the permanent password could not be read: ") + errorText(e);
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> DeviceListModel::storePermanentPassword(QString entry)
{
    if (!s_.server)
        co_return std::nullopt;
    const std::weak_ptr<bool> alive = alive_;
    // Without a translator the keys themselves are used as the texts.
    auto translate = s_.translate ? s_.translate : [](const QString& key) { return key; };
    std::optional<QString> failure = co_await MyDevicePanelModel::storePermanentPassword(*s_.server, entry, translate);
    // Only a successful store refreshes the shown password; the failure text, if any, goes back to
    // the caller.
    if (!failure && alive.lock())
        runDetached(updatePwdInfo(), QStringLiteral("updatePwdInfo"));
    co_return failure;
}

void DeviceListModel::connectTo(const QString& id, bool isFileTransfer)
{
    if (!s_.ui)
        return;
    if (!s_.ui->signedIn()) {
        s_.ui->showLogin();
        return;
    }
    runDetached(s_.ui->connect(id, isFileTransfer), QStringLiteral("connect"));
}

void DeviceListModel::copyId(const QString& id)
{
    if (!s_.ui)
        return;
    s_.ui->copyText(id);
    s_.ui->toast(QStringLiteral("已复制识别码"));
}

QCoro::Task<std::optional<QString>> DeviceListModel::getAlias(QString id)
{
    const auto core = s_.core;
    const QString key = QStringLiteral("alias");
    try {
        // The dialog's field lays out what it holds, and a name it may
        // store is shorter still: a stored note name of millions of
        // characters starts it as a record keeps it, a line.
        co_return cappedText(co_await core->mainGetPeerOption(id, key), kMaxOutsideLine);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("the note name could not be read: ") + errorText(e);
        co_return std::nullopt;
    }
}

void DeviceListModel::update()
{
    afterFrame(s_.timers, [core = s_.core] {
        if (core)
            runDetached(core->mainLoadRecentPeers(), QStringLiteral("mainLoadRecentPeers"));
    });
}

QCoro::Task<bool> DeviceListModel::submitRename(QString id, QString entry, std::shared_ptr<rx::RxBool> inProgress)
{
    // The list may go while the core stores; what follows the store needs
    // only these.
    const auto core = s_.core;
    const auto ui = s_.ui;
    const auto timers = s_.timers;
    const auto abOf = s_.ab;
    // The name is trimmed before the limit check, so surrounding spaces do not count toward
    // kAliasLimit; a name of exactly kAliasLimit characters is already refused.
    const QString name = entry.trimmed();
    if (name.size() >= kAliasLimit) {
        if (ui)
            ui->toast(QStringLiteral("备注名长度应小于15个字符"));
        co_return false;
    }
    // The flag is raised only after validation and lowered on both the failure and the success
    // path, so a refused name never shows progress.
    inProgress->set(true);
    try {
        co_await core->mainSetPeerAlias(id, name);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("mainSetPeerAlias failed: ") + errorText(e);
        inProgress->set(false);
        if (ui)
            ui->toast(QStringLiteral("备注名保存失败，请重试")); // the detail is in the log above
        co_return false;
    }
    // Only a name the core took goes into the address book and its upload.
    if (AbModel* ab = abOf ? abOf() : nullptr) {
        ab->changeAlias(name, id);
        runDetached(pushDetached(ab), QStringLiteral("pushAb"));
    }
    // The reload waits for the next frame and uses the copied core and timers, so it does not
    // depend on the list still existing.
    afterFrame(timers, [core] { runDetached(core->mainLoadRecentPeers(), QStringLiteral("mainLoadRecentPeers")); });
    inProgress->set(false);
    co_return true;
}

QCoro::Task<bool> DeviceListModel::submitDelete(QString id)
{
    const auto core = s_.core;
    const auto ui = s_.ui;
    // step names the call in progress, so the log says which of the four calls failed.
    QString step = QStringLiteral("mainGetFav");
    try {
        QStringList favs = co_await core->mainGetFav();
        // Only the first occurrence of the ID is dropped from the favourites, and the list is
        // stored back only if the ID was there.
        const qsizetype first = favs.indexOf(id);
        if (first >= 0) {
            favs.removeAt(first);
            step = QStringLiteral("mainStoreFav");
            co_await core->mainStoreFav(favs);
        }
        step = QStringLiteral("mainRemovePeer");
        co_await core->mainRemovePeer(id);
        step = QStringLiteral("mainLoadRecentPeers");
        // The reload is awaited in the chain, so a failed reload also reports the delete as
        // failed, even after the removal went through.
        co_await core->mainLoadRecentPeers();
    } catch (const std::exception& e) {
        qDebug().noquote() << step + QStringLiteral(" failed: ") + errorText(e);
        if (ui)
            ui->toast(QStringLiteral("删除设备失败，请重试")); // the detail is in the log above
        co_return false;
    }
    co_return true;
}

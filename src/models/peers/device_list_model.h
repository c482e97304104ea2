#pragma once

#include "device_list_index.h"
#include "observable.h"
#include "peer.h"
#include "peers.h"
#include "shown_texts.h"
#include "translate.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AbModel;
class DeviceListCorePort;
class DeviceListUiPort;
class DevicePeerSearchText;
class ModelTimers;
class ServerModel;

// The home page's device list: the recent devices the core keeps, the
// search over their IDs, the selection the side panel shows, this
// device's password line, and the row actions (connect, copy, rename,
// delete). One per shown list; the search text belongs to the instance.
//
// The side panel follows the highlighted row: whenever the list or the
// search changes and the row at the selected position holds another
// device, or the same one under another note name, that row's record
// becomes the selection, so the connect buttons always act on the row
// drawn as selected.
class DeviceListModel {
public:
    struct Services {
        std::shared_ptr<DeviceListCorePort> core;
        std::shared_ptr<DeviceListUiPort> ui;
        // Runs what waits for the next frame (a zero delay).
        std::shared_ptr<ModelTimers> timers;
        std::shared_ptr<DevicePeerSearchText> search;
        // This device's ID, the verification method and the temporary
        // password; without it no record is this device.
        ServerModel* server = nullptr;
        // The window's address book, which a rename changes.
        std::function<AbModel*()> ab;
        Translate translate;
    };

    explicit DeviceListModel(Services services);
    ~DeviceListModel();
    DeviceListModel(const DeviceListModel&) = delete;
    DeviceListModel& operator=(const DeviceListModel&) = delete;

    // Unregisters the recent list's event handlers; a list shown after
    // this one registers its own under the same name.
    void dispose();

    // Asks the core for the recent list and reads the password line, once
    // the first frame is drawn.
    void start();

    DeviceListIndex deviceIndex;
    Peers& recentPeers() { return *recentPeers_; }
    DevicePeerSearchText& searchText() { return *s_.search; }

    // Counts every change of the list, the search, the selection or the
    // password line; the views redraw on each.
    rx::RxInt changes {0};

    // The records whose ID holds the search text (exact, case-sensitive,
    // untrimmed); all of them for an empty text.
    static std::vector<Peer> filter(const std::vector<Peer>& peers, const QString& text);
    std::vector<Peer> filtered() const;
    // All recent devices, whatever the search.
    int totalCount() const { return int(recentPeers_->peers().size()); }
    bool rowSelected(qint64 position) const { return position == deviceIndex.selectedIndex(); }
    // A primary click on the row at this position of the filtered list.
    void clickRow(qint64 position);

    // What the side panel shows: the selection, or the placeholder.
    Peer shownPeer() const;
    static Peer placeholderPeer();
    // The row's status image by platform and online state.
    static QString imgName(const Peer& peer);
    // The row's text: the note name, else the ID, shown as every text from
    // outside is.
    QString rowName(const Peer& peer) const;
    // A text of a record (a host name, a note name, an ID) as the list and
    // its side panel show it: outsideLine, decided once per text, not at
    // every paint of a row or redraw of the panel.
    QString shownLine(const QString& text) const;
    bool isThisDevice(const Peer& peer) const;

    QString passwordText() const { return password_; }
    bool passwordObscured() const { return passwordObscured_; }
    void togglePasswordObscured();
    QCoro::Task<> updatePwdInfo();
    // The permanent password for the Set Password dialog; none when it
    // cannot be read (the dialog then does not open).
    QCoro::Task<std::optional<QString>> readPermanentPassword();
    // The dialog's submit: none when stored (then the password line is read
    // again), else the error text to show.
    QCoro::Task<std::optional<QString>> storePermanentPassword(QString entry);

    // "远程控制" and "文件传输": the login dialog while signed out.
    void connectTo(const QString& id, bool isFileTransfer);
    void copyId(const QString& id);

    // The note name stored in the core for the rename dialog's entry; none
    // when it cannot be read (the dialog then does not open).
    QCoro::Task<std::optional<QString>> getAlias(QString id);
    // Asks the core for the recent list after the next frame.
    void update();
    // The rename dialog's submit: true when the dialog closes. A failing
    // store stops the progress and says so; only a stored name reaches the
    // address book, which is then pushed.
    QCoro::Task<bool> submitRename(QString id, QString entry, std::shared_ptr<rx::RxBool> inProgress);
    // The delete confirmation's submit: true when the dialog closes. A
    // failing step stops there and says so.
    QCoro::Task<bool> submitDelete(QString id);

    static constexpr int kAliasLimit = 15;

private:
    void notify() { changes.setAndNotify(changes.value() + 1); }
    void followRow();

    Services s_;
    std::unique_ptr<Peers> recentPeers_;
    QString password_ = QStringLiteral("-");
    bool passwordObscured_ = false;
    // The rows' and the side panel's texts; each change of the list, the
    // search or the selection is an event.
    mutable ShownTexts shown_;
    int peersSub_ = 0;
    int searchSub_ = 0;
    int indexSub_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

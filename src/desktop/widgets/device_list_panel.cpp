/*
 * The device list screen: a search bar over either a "no results" page or the list, with a
 * fixed-width side panel describing the shown device. A DeviceListModel owns the data, and the
 * panel feeds it search edits, row clicks and button actions. On each change notification, refresh
 * copies the model's state into the search field, the page choice, the header and the side-panel
 * labels. The row menu and the side panel's buttons open dialogs through the shared dialog
 * manager, guarded by QPointer so late actions on a deleted panel are ignored.
 */
#include "device_list_panel.h"

#include "asset_pixmap.h"
#include "detached_task.h"
#include "device_dialogs.h"
#include "device_list_item_model.h"
#include "device_list_view.h"
#include "device_peer_search_text.h"
#include "overlay_dialog_manager.h"
#include "plain_text.h"
#include "set_password_dialog.h"
#include "state_button.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

// A centred image label loaded at the given size.
QLabel* image(const QString& name, int size)
{
    auto* l = new QLabel;
    l->setAlignment(Qt::AlignCenter);
    l->setPixmap(assetPixmap(name, size));
    return l;
}

// Plain-text format keeps values from being read as rich text; an empty style leaves the style
// sheet untouched.
QLabel* plain(const QString& text, const QString& style = {})
{
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    if (!style.isEmpty())
        l->setStyleSheet(style);
    return l;
}

// A one-pixel line, vertical or horizontal.
QFrame* divider(bool vertical)
{
    auto* d = new QFrame;
    if (vertical)
        d->setFixedWidth(1);
    else
        d->setFixedHeight(1);
    d->setStyleSheet(QStringLiteral("background: #E5E5E5;"));
    return d;
}

StateButton* iconButton(const QString& name, const QString& hoverName, const QString& tooltip, std::function<void()> action)
{
    // A 20 x 20 button with 16-pixel images for its normal and hover faces, plus a tooltip.
    auto* b = new StateButton(20, 20, std::move(action), tooltip, image(name, 16), image(hoverName, 16));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// The room for a line's value: less where a control follows it.
int valueRoom(bool trailing)
{
    // The width in pixels a value may be elided to: 150 beside a control, 180 alone.
    return trailing ? 150 : 180;
}

// Shows the value cut to fit, the whole of it as the tooltip when cut;
// nothing is touched when it shows that already.
void setValue(QLabel* v, const QString& value)
{
    // The width comes from the "room" property that menuItem sets on each value label.
    const QString shown = v->fontMetrics().elidedText(value, Qt::ElideRight, v->property("room").toInt());
    // Refresh runs on every model change, so each setter is skipped when nothing differs.
    if (v->text() != shown)
        v->setText(shown);
    const QString tip = shown != value ? PlainText::toolTip(value) : QString();
    if (v->toolTip() != tip)
        v->setToolTip(tip);
}

// One information line of the side panel: label, value cut to fit, and
// an optional control at the right end.
QWidget* menuItem(const QString& label, QWidget* trailing, const QString& name, QLabel** value)
{
    auto* line = new QWidget;
    line->setObjectName(name);
    line->setFixedHeight(36);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    auto* l = plain(label, QStringLiteral("color: #666666;"));
    l->setFixedWidth(48);
    row->addWidget(l);
    auto* v = plain(QString());
    v->setObjectName(QStringLiteral("value"));
    // Stored on the label so that setValue, which sees only the label, knows its width.
    v->setProperty("room", valueRoom(trailing));
    row->addWidget(v, 1);
    if (trailing)
        row->addWidget(trailing);
    *value = v;
    return line;
}

// An image with its caption under it.
StateButton* menuButton(const QString& title, const QString& icon, std::function<void()> onTap, const QString& name)
{
    // The face is built and used at once, so capturing by reference is enough.
    const auto face = [&] {
        auto* w = new QWidget;
        auto* col = new QVBoxLayout(w);
        col->setContentsMargins(0, 4, 0, 4);
        col->setSpacing(4);
        col->addWidget(image(icon, 36), 0, Qt::AlignHCenter);
        auto* t = plain(title);
        t->setAlignment(Qt::AlignCenter);
        col->addWidget(t);
        return w;
    };
    auto* b = new StateButton(100, 72, std::move(onTap), QString(), face(), nullptr);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

// The panel owns its model; the dialog manager is shared with its other users.
DeviceListPanel::DeviceListPanel(DeviceListModel::Services services, std::shared_ptr<OverlayDialogManager> dialogs, QWidget* parent) :
    QWidget(parent),
    model_(std::make_shared<DeviceListModel>(std::move(services))), dialogs_(std::move(dialogs))
{
    setObjectName(QStringLiteral("DeviceListPanel"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // The search bar: its text belongs to the instance, so a new panel
    // starts with the last search.
    auto* bar = new QWidget(this);
    bar->setFixedHeight(48);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 9, 16, 9);
    auto* box = new QFrame(bar);
    box->setObjectName(QStringLiteral("searchBox"));
    box->setFixedSize(190, 30);
    box->setStyleSheet(QStringLiteral("#searchBox { background: #F5F6F7; border-radius: 15px; }"));
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(10, 0, 10, 0);
    boxRow->setSpacing(6);
    boxRow->addWidget(image(QStringLiteral("searchIcon.png"), 14));
    // The field starts from the model's search text rather than empty.
    search_ = new QLineEdit(model_->searchText().text(), box);
    search_->setObjectName(QStringLiteral("searchField"));
    search_->setPlaceholderText(QStringLiteral("搜索"));
    search_->setFrame(false);
    search_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    boxRow->addWidget(search_, 1);
    barRow->addWidget(box);
    barRow->addStretch();
    col->addWidget(bar);
    col->addWidget(divider(false));
    // textEdited fires only for user edits, not for setText, so refresh writing the field does not
    // feed back into the model.
    QObject::connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) { model_->searchText().updateText(text); });
    // Focus is set on the next turn of the event loop, once the panel is shown.
    QTimer::singleShot(0, search_, [s = search_] { s->setFocus(); });

    // Page 0 is the empty result and page 1 the list with the side panel; refresh chooses between
    // them.
    stack_ = new QStackedWidget(this);
    col->addWidget(stack_, 1);

    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("noResults"));
    auto* emptyCol = new QVBoxLayout(empty);
    emptyCol->addStretch();
    emptyCol->addWidget(image(QStringLiteral("searchEmpty.png"), 120), 0, Qt::AlignHCenter);
    auto* sorry = plain(QStringLiteral("抱歉，没有找到相关的内容"), QStringLiteral("color: #333333;"));
    emptyCol->addWidget(sorry, 0, Qt::AlignHCenter);
    emptyCol->addWidget(plain(QStringLiteral("换个关键词试试吧~"), QStringLiteral("color: #999999;")), 0, Qt::AlignHCenter);
    emptyCol->addStretch();
    stack_->addWidget(empty);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("deviceContent"));
    auto* contentRow = new QHBoxLayout(content);
    contentRow->setContentsMargins(0, 0, 0, 0);
    contentRow->setSpacing(0);
    auto* listHalf = new QWidget(content);
    auto* listCol = new QVBoxLayout(listHalf);
    listCol->setContentsMargins(0, 0, 0, 0);
    listCol->setSpacing(0);
    header_ = plain(QString(), QStringLiteral("font-weight: bold; padding-left: 16px;"));
    header_->setObjectName(QStringLiteral("deviceListHeader"));
    header_->setFixedHeight(40);
    listCol->addWidget(header_);
    listCol->addWidget(divider(false));
    // The item model is built over the panel's model by reference, which is why the destructor
    // deletes it first.
    rows_ = new DeviceListItemModel(*model_, this);
    view_ = new DeviceListView(listHalf);
    view_->setModel(rows_);
    listCol->addWidget(view_, 1);
    QObject::connect(view_, &DeviceListView::rowClicked, this, [this](int row) { model_->clickRow(row); });
    QObject::connect(view_, &DeviceListView::menuRequested, this, &DeviceListPanel::openMenu);
    contentRow->addWidget(listHalf, 1);
    contentRow->addWidget(divider(true));
    auto* sideHost = new QWidget(content);
    sideHost->setObjectName(QStringLiteral("deviceSidePanel"));
    sideHost->setFixedWidth(278);
    auto* side = new QVBoxLayout(sideHost);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(0);
    // buildSidePanel fills the label and password-line pointers that refresh uses, so it must run
    // before the first refresh below.
    side->addWidget(buildSidePanel());
    contentRow->addWidget(sideHost);
    stack_->addWidget(content);

    // Every model change reruns refresh; the id is kept for unlistening.
    changesSub_ = model_->changes.listen([this](int) { refresh(); });
    refresh();
    // The model starts only after the panel is subscribed and showing its first state.
    model_->start();
}

DeviceListPanel::~DeviceListPanel()
{
    // Unlistening first stops refresh from running while the widgets are torn down.
    model_->changes.unlisten(changesSub_);
    // The rows hold the list by reference: they go before it does (QWidget
    // would delete them only after the members are gone).
    delete view_;
    delete rows_;
    model_->dispose();
}

// Stops the model while leaving the panel in place; the destructor calls the model's dispose as
// well.
void DeviceListPanel::dispose()
{
    model_->dispose();
}

void DeviceListPanel::refresh()
{
    // The rows follow the model by themselves; here only what stands
    // around them and the side panel's values.
    DeviceListModel& m = *model_;
    // Logs the total on every refresh.
    qDebug().noquote() << QStringLiteral("count = %1").arg(m.totalCount());
    // Pulls the model's text back into the field when the model holds a different text.
    if (search_->text() != m.searchText().text())
        search_->setText(m.searchText().text());
    // No rows means the empty page.
    const int page = rows_->rowCount() == 0 ? 0 : 1;
    if (stack_->currentIndex() != page)
        stack_->setCurrentIndex(page);
    // With a total of 3 the header reads 我的设备（3）.
    const QString header = QStringLiteral("我的设备（%1）").arg(m.totalCount());
    if (header_->text() != header)
        header_->setText(header);

    const Peer peer = m.shownPeer();
    // The record's texts came from the core and the peers as stored; they
    // are shown as every text from outside is.
    setValue(hostname_, peer.hostname.isEmpty() ? QStringLiteral("-") : m.shownLine(peer.hostname));
    setValue(alias_, peer.alias.isEmpty() ? QStringLiteral("暂无备注名") : m.shownLine(peer.alias));
    setValue(id_, m.shownLine(peer.id));
    const bool thisDevice = m.isThisDevice(peer);
    // The line is toggled only on a mismatch: if the record is this device and the line is hidden,
    // isHidden() equals thisDevice (both true), and the line is shown.
    if (passwordLine_->isHidden() == thisDevice)
        passwordLine_->setVisible(thisDevice);
    // The read-only field mirrors the model's password text.
    if (passwordField_->text() != m.passwordText())
        passwordField_->setText(m.passwordText());
    // The eye button's flag picks between masked and plain text.
    const auto echo = m.passwordObscured() ? QLineEdit::Password : QLineEdit::Normal;
    if (passwordField_->echoMode() != echo)
        passwordField_->setEchoMode(echo);
}

void DeviceListPanel::openMenu(int row, QPoint windowPos)
{
    // Rows outside the current list are ignored.
    if (row < 0 || row >= rows_->rowCount())
        return;
    // The menu acts on this row's device, whatever is selected.
    const Peer record = rows_->peerAt(row);
    // The menu outlives this call, so each action first checks that the panel still exists.
    QPointer<DeviceListPanel> self(this);
    showDeviceMenu(this, windowPos,
                   {[self, id = record.id] {
                        if (self)
                            self->openRename(id);
                    },
                    [self, record] {
                        if (self)
                            self->openDetails(record);
                    },
                    [self, id = record.id] {
                        if (self)
                            self->openDelete(id);
                    }});
}

QWidget* DeviceListPanel::buildSidePanel()
{
    // Made once; the buttons act on the record shown at the moment of
    // their click.
    QPointer<DeviceListPanel> self(this);
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("sidePanelBody"));
    auto* col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 8, 0, 8);
    col->setSpacing(0);

    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(16, 4, 12, 4);
    heading->addWidget(plain(QStringLiteral("当前设备"), QStringLiteral("font-weight: bold;")));
    heading->addStretch();
    const auto detailsFace = [](const QString& icon, bool hot) {
        auto* w = new QWidget;
        auto* row = new QHBoxLayout(w);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        row->addWidget(image(icon, 16));
        row->addWidget(plain(QStringLiteral("设备详情"), hot ? QStringLiteral("color: #0070FF;") : QStringLiteral("color: #666666;")));
        return w;
    };
    // A 90 x 28 button with a grey normal face and a blue hover face.
    auto* details = new StateButton(
        90, 28,
        [self] {
            if (self)
                self->openDetails(self->model().shownPeer());
        },
        QString(), detailsFace(QStringLiteral("device_info.png"), false), detailsFace(QStringLiteral("device_info_selected.png"), true));
    details->setObjectName(QStringLiteral("detailsButton"));
    details->setCursor(Qt::PointingHandCursor);
    heading->addWidget(details);
    col->addLayout(heading);

    // With no control here, the value gets the full 180 pixels.
    col->addWidget(menuItem(QStringLiteral("设备名"), nullptr, QStringLiteral("hostnameLine"), &hostname_));
    auto* rename = iconButton(QStringLiteral("home_edit.png"), QStringLiteral("home_edit_selected.png"), QStringLiteral("修改备注名"),
                              [self] {
                                  if (self)
                                      self->openRename(self->model().shownPeer().id);
                              });
    rename->setObjectName(QStringLiteral("renameButton"));
    col->addWidget(menuItem(QStringLiteral("备注名"), rename, QStringLiteral("aliasLine"), &alias_));
    auto* copy = iconButton(QStringLiteral("home_copy.png"), QStringLiteral("home_copy_hightlight.png"), QStringLiteral("复制识别码"),
                            [self] {
                                if (self)
                                    self->model().copyId(self->model().shownPeer().id);
                            });
    copy->setObjectName(QStringLiteral("copyIdButton"));
    col->addWidget(menuItem(QStringLiteral("识别码"), copy, QStringLiteral("idLine"), &id_));

    // Shown only while the record is this device.
    {
        auto* line = new QWidget;
        passwordLine_ = line;
        line->setObjectName(QStringLiteral("passwordLine"));
        line->setFixedHeight(36);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(16, 0, 16, 0);
        row->setSpacing(8);
        auto* l = plain(QStringLiteral("验证码"), QStringLiteral("color: #666666;"));
        l->setFixedWidth(48);
        row->addWidget(l);
        auto* field = new QLineEdit;
        passwordField_ = field;
        field->setObjectName(QStringLiteral("passwordField"));
        field->setReadOnly(true);
        field->setFrame(false);
        field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; margin: 0; lineedit-password-character: 8226; }"));
        row->addWidget(field, 1);
        auto* eye = new StateButton(
            20, 20,
            [self] {
                // Flips the model's obscured flag; the echo mode then follows through refresh.
                if (self)
                    self->model().togglePasswordObscured();
            },
            QString(), image(QStringLiteral("home_vision.png"), 16), image(QStringLiteral("home_vision_selected.png"), 16));
        eye->setObjectName(QStringLiteral("eyeButton"));
        eye->setCursor(Qt::PointingHandCursor);
        row->addWidget(eye);
        auto* edit = new StateButton(
            20, 20,
            [self] {
                if (self)
                    self->openSetPassword();
            },
            QString(), image(QStringLiteral("home_edit.png"), 16), image(QStringLiteral("home_edit_selected.png"), 16));
        edit->setObjectName(QStringLiteral("setPasswordButton"));
        edit->setCursor(Qt::PointingHandCursor);
        row->addWidget(edit);
        // Starts hidden; refresh shows it only for this device.
        line->hide();
        col->addWidget(line);
    }

    auto* line = divider(false);
    col->addSpacing(8);
    col->addWidget(line);
    col->addSpacing(12);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 0, 20, 0);
    // The two buttons differ only in the flag they pass to connectTo with the shown record's ID.
    buttons->addWidget(menuButton(
        QStringLiteral("远程控制"), QStringLiteral("device_menu1.png"),
        [self] {
            if (self)
                self->model().connectTo(self->model().shownPeer().id, false);
        },
        QStringLiteral("remoteControlButton")));
    buttons->addStretch();
    buttons->addWidget(menuButton(
        QStringLiteral("文件传输"), QStringLiteral("device_menu2.png"),
        [self] {
            if (self)
                self->model().connectTo(self->model().shownPeer().id, true);
        },
        QStringLiteral("fileTransferButton")));
    col->addLayout(buttons);
    col->addStretch();
    return panel;
}

void DeviceListPanel::openRename(const QString& id)
{
    // Without a dialog manager these openers do nothing; the rename task runs detached under the
    // name "rename".
    if (dialogs_)
        runDetached(showRenameDialog(*dialogs_, model_, id), QStringLiteral("rename"));
}

void DeviceListPanel::openDetails(const Peer& peer)
{
    if (dialogs_)
        showDeviceDetails(*dialogs_, peer);
}

void DeviceListPanel::openDelete(const QString& id)
{
    if (dialogs_)
        showDeleteDialog(*dialogs_, model_, id);
}

void DeviceListPanel::openSetPassword()
{
    if (!dialogs_)
        return;
    // The coroutine takes its shared pointers by value, so the model and manager live through the
    // await; no dialog opens if the stored password cannot be read.
    [](std::shared_ptr<DeviceListModel> model, std::shared_ptr<OverlayDialogManager> dialogs) -> QCoro::Task<> {
        const std::optional<QString> initial = co_await model->readPermanentPassword();
        if (!initial)
            co_return;
        // The dialog's save callback forwards the entered text to the model's store call.
        showSetPasswordDialog(*dialogs, *initial, [model](QString entry) { return model->storePermanentPassword(std::move(entry)); });
    }(model_, dialogs_);
}

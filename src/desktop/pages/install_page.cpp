/*
 * Shows the installer's single page inside a one-tab DesktopTab: the install path, three options,
 * the agreement notice, an error line, a progress bar and the action buttons. InstallModel holds
 * the state. The page subscribes to the model's path, error, option, progressShown and
 * controlsEnabled values and mirrors them into widgets. The option boxes and rows, the path change
 * and the install actions all go to the model rather than changing widgets directly. The model is
 * given confirmDriver, which asks for confirmation in a dialog on the global manager. The window's
 * close is held back until onWindowClose has started closing the global session.
 */
#include "install_page.h"

#include "close_confirm_dialog.h"
#include "custom_alert_dialog.h"
#include "desktop_tab.h"
#include "desktop_tab_controller.h"
#include "detached_task.h"
#include "dialog_button.h"
#include "dialog_port.h"
#include "ffi.h"
#include "install_model.h"
#include "msg_box.h"
#include "overlay_dialog_manager.h"
#include "shared_registry.h"
#include "state_global.h"
#include "sub_window_drag_to_resize_area.h"
#include "translation_and_options.h"
#include "window_manager.h"
#include "windows_runtime.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// An option row: a tap anywhere on it flips the option, as a tap on its box.
class OptionRow : public QWidget {
public:
    // Set by optionRow to toggle that row's option in the model.
    std::function<void()> onTap;

protected:
    // Accepting the press makes this row the mouse grabber, so the release comes back to it.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // Only a left-button release that is still inside the row counts, so dragging off the row
        // cancels the tap.
        if (e->button() == Qt::LeftButton && rect().contains(e->pos()) && onTap)
            onTap();
    }
};

QIcon standardIcon(QStyle::StandardPixmap p)
{
    // Takes the icon from the current application style, so the buttons follow the platform theme.
    return QApplication::style()->standardIcon(p);
}

} // namespace

InstallPage::InstallPage(QVariantMap arguments, QWidget* parent, std::shared_ptr<InstallCorePort> core,
                         std::function<QString()> licenseSetting) :
    QWidget(parent),
    arguments_(std::move(arguments)),
    controller_(std::make_shared<DesktopTabController>(DesktopTabType::main))
{
    setObjectName(QStringLiteral("InstallPage"));
    licenseSetting_ = std::move(licenseSetting);
    // When no core is passed in, the page binds the window's install core.
    if (!core)
        core = windowServices().bindings->installCore();
    // The model receives the confirmation as a member function and the platform's directory
    // separator.
    model_ = std::make_unique<InstallModel>(std::move(core), &InstallPage::confirmDriver, QDir::separator());
    // Published in the shared registry; the destructor removes it only while the registered
    // controller is still this one.
    rx::SharedRegistry::instance().put(controller_);

    TabInfo tab;
    tab.key = QStringLiteral("install");
    tab.label = QStringLiteral("install");
    tab.closable = false;
    // Building the body also creates every subscription to the model, so the model must already
    // exist at this point.
    tab.page = body();
    tab.page->setObjectName(QStringLiteral("install"));
    controller_->add(tab);

    DesktopTabOptions o;
    auto* tabView = new DesktopTab(controller_, o);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    // In compatible UI mode the tab view is added as it is; otherwise it is wrapped in a resize
    // area using the global edge size.
    if (windowServices().core && windowServices().core->useCompatibleUiMode())
        l->addWidget(tabView);
    else
        l->addWidget(new SubWindowDragToResizeArea(0, tabView, stateGlobal().resizeEdgeSize.value()));

    // The window's close request (its close button, "Cancel") ends the
    // instance's core session before the window goes (onWindowClose).
    windowManager().setPreventClose(true);
}

InstallPage::~InstallPage()
{
    // The subscriptions go first, because their callbacks write into widgets that the QWidget
    // destructor deletes afterwards.
    boolSubs_.clear();
    pathSub_.reset();
    errorSub_.reset();
    auto& registry = rx::SharedRegistry::instance();
    // Another page may have replaced the registered controller, so only this one is removed.
    if (registry.find<DesktopTabController>() == controller_)
        registry.remove<DesktopTabController>();
}

QWidget* InstallPage::body()
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(30, 20, 30, 20);
    col->setSpacing(14);

    auto* title = new QLabel(translate(QStringLiteral("Installation")));
    QFont tf = title->font();
    tf.setPointSizeF(tf.pointSizeF() * 1.6);
    tf.setBold(true);
    title->setFont(tf);
    col->addWidget(title);

    auto* pathRow = new QHBoxLayout;
    pathRow->setSpacing(8);
    pathRow->addWidget(new QLabel(translate(QStringLiteral("Installation Path")) + QStringLiteral(":")));
    path_ = new QLineEdit;
    path_->setObjectName(QStringLiteral("installPath"));
    path_->setReadOnly(true);
    path_->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #C8C8C8; border-radius: 4px; padding: 4px 6px; background: white; }"));
    // Set once from the current value; the subscription keeps it current after that.
    path_->setText(model_->path.value());
    pathSub_ = rx::Subscription<QString>(model_->path, [this](const QString& p) { path_->setText(p); });
    pathRow->addWidget(path_, 1);
    auto* change = new QPushButton(standardIcon(QStyle::SP_DirOpenIcon), translate(QStringLiteral("Change Path")));
    change->setProperty("outlined", true);
    change->setObjectName(QStringLiteral("changePath"));
    connect(change, &QPushButton::clicked, this, [this] { selectInstallPath(); });
    // controls_ collects the buttons that controlsEnabled turns on and off together.
    controls_.push_back(change);
    pathRow->addWidget(change);
    col->addLayout(pathRow);

    // Each row binds its box to a model value and passes the option as an int, which optionRow
    // turns back into InstallModel::Option.
    col->addWidget(optionRow(QStringLiteral("startMenu"), QStringLiteral("Create start menu shortcuts"), model_->startMenu, int(InstallModel::Option::startMenu)));
    col->addWidget(optionRow(QStringLiteral("desktopIcon"), QStringLiteral("Create desktop icon"), model_->desktopIcon, int(InstallModel::Option::desktopIcon)));
    col->addWidget(optionRow(QStringLiteral("driverCert"), QStringLiteral("idd_driver_tip"), model_->driverCert, int(InstallModel::Option::driverCert)));

    auto* notice = new QFrame;
    notice->setObjectName(QStringLiteral("agreementNotice"));
    notice->setStyleSheet(QStringLiteral("#agreementNotice { border: 1px solid #C8C8C8; border-radius: 6px; }"));
    auto* nl = new QHBoxLayout(notice);
    nl->setContentsMargins(12, 10, 12, 10);
    nl->setSpacing(10);
    auto* info = new QLabel;
    info->setPixmap(standardIcon(QStyle::SP_MessageBoxInformation).pixmap(20, 20));
    nl->addWidget(info, 0, Qt::AlignTop);
    auto* nc = new QVBoxLayout;
    auto* agreement = new QLabel(translate(QStringLiteral("agreement_tip")));
    agreement->setWordWrap(true);
    nc->addWidget(agreement);
    auto* link = new QPushButton(standardIcon(QStyle::SP_ArrowRight), translate(QStringLiteral("End-user license agreement")));
    link->setObjectName(QStringLiteral("licenseLink"));
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(QStringLiteral("QPushButton { text-decoration: underline; color: #0071FF; text-align: left; border: none; }"));
    // The agreement's address is a setting; without one the link opens
    // nothing rather than handing the system an empty address.
    connect(link, &QPushButton::clicked, this, [this] {
        if (!licenseSetting_)
            return;
        if (const auto url = InstallModel::licenseAddress(licenseSetting_()))
            dialogPort().openUrl(*url);
    });
    nc->addWidget(link, 0, Qt::AlignLeft);
    nl->addLayout(nc, 1);
    col->addWidget(notice);

    error_ = new QLabel;
    error_->setObjectName(QStringLiteral("installError"));
    // Plain text, so an error message is never read as rich text.
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: #D32F2F;"));
    error_->hide();
    // The message is translated when it is shown, and an empty message hides the line.
    errorSub_ = rx::Subscription<QString>(model_->error, [this](const QString& e) {
        error_->setText(translate(e));
        error_->setVisible(!e.isEmpty());
    });
    col->addWidget(error_);
    col->addStretch(1);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(10);
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("installProgress"));
    progress_->setRange(0, 0); // running, without a value
    progress_->setTextVisible(false);
    // Starts from the model's value; a subscription at the end of body keeps it current.
    progress_->setVisible(model_->progressShown.value());
    bottom->addWidget(progress_, 1);
    bottom->addStretch();
    auto* cancel = new QPushButton(standardIcon(QStyle::SP_DialogCloseButton), translate(QStringLiteral("Cancel")));
    cancel->setProperty("outlined", true);
    cancel->setObjectName(QStringLiteral("cancelInstall"));
    connect(cancel, &QPushButton::clicked, this, [] { windowManager().close(); });
    bottom->addWidget(cancel);
    auto* accept = new QPushButton(standardIcon(QStyle::SP_DialogApplyButton), translate(QStringLiteral("Accept and Install")));
    accept->setProperty("elevated", true);
    accept->setObjectName(QStringLiteral("acceptInstall"));
    accept->setDefault(true);
    // The install runs detached, and the page follows it through the model's progress, error and
    // controlsEnabled values.
    connect(accept, &QPushButton::clicked, this, [this] { runDetached(model_->install(), "install"); });
    bottom->addWidget(accept);
    controls_.push_back(cancel);
    controls_.push_back(accept);
    // Whether this button appears is decided once, when the body is built.
    if (model_->showRunWithoutInstall()) {
        auto* run = new QPushButton(standardIcon(QStyle::SP_ComputerIcon), translate(QStringLiteral("Run without install")));
        run->setProperty("outlined", true);
        run->setObjectName(QStringLiteral("runWithoutInstall"));
        connect(run, &QPushButton::clicked, this, [this] { model_->runWithoutInstall(); });
        bottom->addWidget(run);
        controls_.push_back(run);
    }
    col->addLayout(bottom);
    // The primary action takes the keyboard first.
    QTimer::singleShot(0, accept, [accept] { accept->setFocus(Qt::OtherFocusReason); });

    // boolSubs_ holds these together with the option rows' subscriptions, and the destructor
    // clears them all.
    boolSubs_.emplace_back(model_->progressShown, [this](const bool& on) { progress_->setVisible(on); });
    // One switch enables or disables every button in controls_; the option boxes are not in it,
    // because their clicks go to the model, which decides.
    boolSubs_.emplace_back(model_->controlsEnabled, [this](const bool& on) {
        for (QWidget* w : controls_)
            w->setEnabled(on);
    });
    scroll->setWidget(content);
    return scroll;
}

QWidget* InstallPage::optionRow(const QString& name, const QString& label, rx::RxBool& value, int option)
{
    auto* row = new OptionRow;
    // The row and box names come from the given name, for example "startMenuRow" and "startMenu".
    row->setObjectName(name + QStringLiteral("Row"));
    row->setCursor(Qt::PointingHandCursor);
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    auto* box = new QCheckBox;
    box->setObjectName(name);
    box->setChecked(value.value());
    // The theme rounds indicators without drawing them: draw the box.
    box->setStyleSheet(QStringLiteral("QCheckBox::indicator { width: 14px; height: 14px; border: 1px solid #8c8c8c; border-radius: 3px; background: white; }"
                                      "QCheckBox::indicator:checked { background: #0071FF; border-color: #0071FF; }"
                                      "QCheckBox::indicator:disabled { background: #E0E0E0; }"));
    // The box shows the option; a click on it asks the model instead of
    // flipping itself, so a disabled page keeps every box as it is.
    box->setFocusPolicy(Qt::StrongFocus);
    // The click is undone at once by restoring the model's value; the model's toggle then sets the
    // box through the subscription below, if the value changes.
    connect(box, &QCheckBox::clicked, this, [this, box, option, &value] {
        box->setChecked(value.value());
        model_->toggle(InstallModel::Option(option));
    });
    auto* text = new QLabel(translate(label));
    text->setWordWrap(true);
    l->addWidget(box);
    l->addWidget(text, 1);
    const auto opt = InstallModel::Option(option);
    // A tap on the row's text or margin takes the same path to the model as a click on the box.
    row->onTap = [this, opt] { model_->toggle(opt); };
    boolSubs_.emplace_back(value, [box](const bool& on) { box->setChecked(on); });
    return row;
}

QPushButton* InstallPage::button(const QString& objectName) const
{
    // Searches every descendant by object name, for example "acceptInstall", and returns null when
    // there is no match.
    return findChild<QPushButton*>(objectName);
}

QCheckBox* InstallPage::optionBox(const QString& objectName) const
{
    // Works like button, for the option boxes, whose object names are the option names such as
    // "driverCert".
    return findChild<QCheckBox*>(objectName);
}

void InstallPage::selectInstallPath()
{
    // Opens in the home folder; a cancelled dialog returns an empty string.
    const QString chosen = QFileDialog::getExistingDirectory(this, translate(QStringLiteral("Change Path")), QDir::homePath());
    // An empty choice becomes nullopt; otherwise the path gets the platform's separators, so on
    // Windows "C:/Apps" becomes "C:\Apps". The model's task then runs detached.
    runDetached(model_->selectInstallPath(chosen.isEmpty() ? std::nullopt : std::optional<QString>(QDir::toNativeSeparators(chosen))), "selectInstallPath");
}

QCoro::Task<bool> InstallPage::confirmDriver()
{
    // Shown on the global dialog manager under confirmTag(), not on this page.
    OverlayDialogManager* dm = &globalDialogManager();
    DialogShowOptions options;
    options.tag = confirmTag();
    // The builder becomes a std::function, a temporary of the call: made
    // inside the awaited expression, GCC 12 destroys it at the suspension
    // and again when the expression ends, so the call runs first.
    auto shown = dm->show(
        [](std::function<void()>, OverlayDialogManager::Close close, QWidget*) -> QWidget* {
            // The buttons and the dialog's submit and cancel all close it with a bool, which the
            // awaited result carries.
            auto cancel = [close] { close(false); };
            auto ok = [close] { close(true); };
            CustomAlertDialog::Config c;
            c.content = msgboxContent(QStringLiteral("info"), QStringLiteral("Warning"), QStringLiteral("confirm_idd_driver_tip"));
            auto* cancelButton = dialogButton(QStringLiteral("Cancel"), cancel, QApplication::style()->standardIcon(QStyle::SP_DialogCloseButton), {}, true);
            cancelButton->setObjectName(QStringLiteral("cancelButton"));
            auto* okButton = dialogButton(QStringLiteral("OK"), ok, QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton));
            okButton->setObjectName(QStringLiteral("okButton"));
            c.actions = {cancelButton, okButton};
            c.onSubmit = ok;
            c.onCancel = cancel;
            return new CustomAlertDialog(c);
        },
        options);
    const QVariant answer = co_await std::move(shown);
    // Only a bool true counts as a yes; a non-bool value or no value at all counts as a no.
    co_return answer.type() == QVariant::Bool&& answer.toBool();
}

void InstallPage::onWindowClose()
{
    // The global session's close runs detached, so the window does not wait for it.
    if (const auto ffi = globalFfi())
        runDetached(ffi->close(), "close");
    WindowManager& wm = windowManager();
    // Closing is allowed again here, so the deferred close below is not held back as well.
    wm.setPreventClose(false);
    // This runs inside the window's own refused close, where Qt ignores a
    // second close of the same window: the close comes right after it.
    if (QWidget* window = wm.window())
        QTimer::singleShot(0, window, [] { windowManager().close(); });
}

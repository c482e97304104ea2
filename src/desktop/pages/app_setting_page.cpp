/*
 * Builds the settings page: two clickable captions switch a stacked widget between the settings
 * grid and the About panel. The widgets are redrawn from the model and the user instance by
 * refresh, refreshAccount and refreshCheckBox, driven by the model's changed signal and three
 * subscriptions. Clicks, the quality box and the folder dialog call back into the model, and its
 * asynchronous steps run detached with a label naming them in the log.
 */
#include "app_setting_page.h"
#include "detached_task.h"

#include "about_us_panel.h"
#include "asset_pixmap.h"
#include "plain_text.h"
#include "user_instance.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtDebug>

#include <qcoro/qcorotask.h>

#include <functional>

namespace {

// A text that acts on a click; hover is told to the owner.
class ClickLabel : public QLabel {
public:
    // The click action is fixed at construction; the hover callback is a public field set
    // afterwards, and each is checked for emptiness before it is called.
    ClickLabel(const QString& text, std::function<void()> onClick, QWidget* parent = nullptr) :
        QLabel(text, parent), onClick_(std::move(onClick))
    {
        setTextFormat(Qt::PlainText); // also the user's recording folder
        setCursor(Qt::PointingHandCursor);
    }
    std::function<void(bool)> onHover;

protected:
    // The action runs on release, not on press.
    void mouseReleaseEvent(QMouseEvent*) override
    {
        if (onClick_)
            onClick_();
    }
    // Enter and leave report hover as true and false; the settings page uses this to swap the
    // check box picture.
    void enterEvent(QEvent*) override
    {
        if (onHover)
            onHover(true);
    }
    void leaveEvent(QEvent*) override
    {
        if (onHover)
            onHover(false);
    }

private:
    std::function<void()> onClick_;
};

// The fixed width of 80 keeps the value column aligned across all rows of the grid.
QLabel* rowLabel(const QString& text)
{
    auto* l = new QLabel(text);
    l->setStyleSheet(QStringLiteral("color: #666666;"));
    l->setFixedWidth(80);
    return l;
}

// Callers may restyle the link afterwards, as the recording folder link does.
ClickLabel* link(const QString& text, std::function<void()> onClick)
{
    auto* l = new ClickLabel(text, std::move(onClick));
    l->setStyleSheet(QStringLiteral("color: #0070FF; text-decoration: underline;"));
    return l;
}

} // namespace

// The model is parented to the page, so it is built anew with each page and deleted with it.
AppSettingPage::AppSettingPage(AppSettingPageModel::Services services, std::shared_ptr<UserInstance> user, QWidget* parent) :
    QWidget(parent), model_(new AppSettingPageModel(std::move(services), this)), user_(std::move(user))
{
    setObjectName(QStringLiteral("AppSettingPage"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(30, 24, 30, 24);
    col->setSpacing(20);
    auto* top = new QHBoxLayout;
    top->setSpacing(30);
    const QString names[2] = {QStringLiteral("基本设置"), QStringLiteral("关于我们")};
    // Caption i selects section i, and the order must match the stacked widget's pages added
    // below: 0 the settings grid, 1 About.
    for (int i = 0; i < 2; ++i) {
        auto* b = new ClickLabel(names[i], [this, i] { model_->setSection(i); });
        b->setObjectName(i == 0 ? QStringLiteral("sectionBasic") : QStringLiteral("sectionAbout"));
        sectionButtons_[i] = b;
        top->addWidget(b, 0, Qt::AlignBottom);
    }
    top->addStretch();
    col->addLayout(top);

    // refresh passes sectionIndex straight to setCurrentIndex, so these two pages must stay in
    // this order.
    sections_ = new QStackedWidget(this);
    sections_->addWidget(buildSettingPanel());
    sections_->addWidget(new AboutUsPanel);
    col->addWidget(sections_, 1);

    connect(model_, &AppSettingPageModel::changed, this, &AppSettingPage::refresh);
    // Without a user there are no account subscriptions, and refreshAccount shows the signed-out
    // text from an empty UserInfoItem.
    if (user_) {
        loginSub_ = rx::Subscription<bool>(user_->isLogin, [this](const bool&) { refreshAccount(); });
        profileSub_ = rx::Subscription<UserInfoItem>(user_->userInfo, [this](const UserInfoItem&) { refreshAccount(); });
    }
    startsSub_ = rx::Subscription<bool>(model_->startsWithSystem, [this](const bool&) { refreshCheckBox(); });
    // Needs sections_, folder_ and quality_, which buildSettingPanel has already set during the
    // addWidget call above.
    refresh();
    refreshAccount();
    // The box shows its state from the start: the subscription only tells
    // of changes, and an autostart that is off never changes on opening.
    refreshCheckBox();
    // Loading runs detached; what it finds reaches the widgets through changed and
    // startsWithSystem.
    runDetached(model_->load(), QStringLiteral("settings page load"));
}

AppSettingPage::~AppSettingPage() = default;

// Rows are numbered by r, which each value widget advances; column 1 takes all spare width, and
// the empty row after the last one takes all spare height, so the rows stay packed at the top.
QWidget* AppSettingPage::buildSettingPanel()
{
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("settingPanel"));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(22);
    grid->setColumnStretch(1, 1);
    int r = 0;

    // 账号信息
    grid->addWidget(rowLabel(QStringLiteral("账号信息")), r, 0);
    auto* account = new QHBoxLayout;
    account->setSpacing(8);
    accountName_ = new QLabel;
    accountName_->setTextFormat(Qt::PlainText); // the account server's nickname
    accountName_->setObjectName(QStringLiteral("accountName"));
    accountName_->setTextFormat(Qt::PlainText);
    QFont bold = accountName_->font();
    bold.setBold(true);
    accountName_->setFont(bold);
    account->addWidget(accountName_);
    accountId_ = new QLabel;
    accountId_->setTextFormat(Qt::PlainText);
    accountId_->setObjectName(QStringLiteral("accountId"));
    accountId_->setTextFormat(Qt::PlainText);
    account->addWidget(accountId_);
    account->addStretch();
    grid->addLayout(account, r++, 1);

    // 启动登录
    grid->addWidget(rowLabel(QStringLiteral("启动登录")), r, 0);
    auto* launch = new QHBoxLayout;
    launch->setSpacing(6);
    // The box and its caption share this action, so a click on either toggles autostart.
    auto toggle = [this] { runDetached(model_->toggleStartsWithSystem(), QStringLiteral("settings page toggleStartsWithSystem")); };
    auto* box = new ClickLabel(QString(), toggle);
    box->setObjectName(QStringLiteral("startsWithSystemBox"));
    box->setFixedSize(16, 16);
    // Hover only changes the picture while autostart is off, since refreshCheckBox gives the
    // checked picture first.
    box->onHover = [this](bool on) {
        checkHover_ = on;
        refreshCheckBox();
    };
    checkBox_ = box;
    launch->addWidget(box);
    auto* caption = new ClickLabel(QStringLiteral("开机启动"), toggle);
    caption->setObjectName(QStringLiteral("startsWithSystemCaption"));
    launch->addWidget(caption);
    launch->addStretch();
    grid->addLayout(launch, r++, 1);

    // 录屏存储
    grid->addWidget(rowLabel(QStringLiteral("录屏存储")), r, 0);
    grid->addWidget(record(), r++, 1);

    // 显示画质
    grid->addWidget(rowLabel(QStringLiteral("显示画质")), r, 0);
    quality_ = new QComboBox;
    quality_->setObjectName(QStringLiteral("qualityBox"));
    quality_->addItems(AppSettingPageModel::qualityTexts());
    quality_->setFixedWidth(140);
    // activated is emitted only for a choice by the user, so refresh's setCurrentIndex never feeds
    // back into chooseQuality.
    connect(quality_, QOverload<int>::of(&QComboBox::activated), this, [this](int index) { runDetached(model_->chooseQuality(index), QStringLiteral("settings page chooseQuality")); });
    grid->addWidget(quality_, r++, 1, Qt::AlignLeft);

    // 更多
    grid->addWidget(rowLabel(QStringLiteral("更多")), r, 0);
    auto* more = new QHBoxLayout;
    more->setSpacing(20);
    auto* feedback = link(QStringLiteral("意见反馈"), [this] { model_->openFeedback(); });
    feedback->setObjectName(QStringLiteral("feedbackLink"));
    more->addWidget(feedback);
    auto* check = link(QStringLiteral("检查更新"), [this] { runDetached(model_->checkUpdate(), QStringLiteral("settings page checkUpdate")); });
    check->setObjectName(QStringLiteral("checkUpdateLink"));
    more->addWidget(check);
    more->addStretch();
    grid->addLayout(more, r++, 1);
    // r is now one past the last row, so this stretch goes to an empty row.
    grid->setRowStretch(r, 1);
    return panel;
}

// Builds the recording folder row and keeps its link in folder_; refresh shows or hides the whole
// row through the link's parent.
QWidget* AppSettingPage::record()
{
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    auto* folder = link(QString(), [this] { model_->openRecordingFolder(); });
    folder->setObjectName(QStringLiteral("recordingFolder"));
    folder->setStyleSheet(QStringLiteral("color: #333333; text-decoration: underline;"));
    // A little wider than the 320 pixels refresh elides the path to, so the elided text fits.
    folder->setMaximumWidth(330);
    folder_ = folder;
    h->addWidget(folder);
    auto* change = link(QStringLiteral("修改"), [this] {
        // The dialog starts in the current folder, or with no start folder while it is unknown; a
        // cancelled dialog returns an empty string and nothing is set.
        const QString start = model_->recordingFolder.value_or(QString());
        const QString chosen = QFileDialog::getExistingDirectory(this, QString(), start);
        if (!chosen.isEmpty())
            runDetached(model_->setRecordingFolder(chosen), QStringLiteral("settings page setRecordingFolder"));
    });
    change->setObjectName(QStringLiteral("changeFolder"));
    h->addWidget(change);
    h->addStretch();
    return row;
}

// The chosen caption becomes bold, 18 pixels and dark, the other 14 pixels and grey.
void AppSettingPage::refresh()
{
    for (int i = 0; i < 2; ++i) {
        QFont f = sectionButtons_[i]->font();
        const bool chosen = model_->sectionIndex == i;
        f.setBold(chosen);
        f.setPixelSize(chosen ? 18 : 14);
        sectionButtons_[i]->setFont(f);
        sectionButtons_[i]->setStyleSheet(chosen ? QStringLiteral("color: #333333;") : QStringLiteral("color: #999999;"));
    }
    sections_->setCurrentIndex(model_->sectionIndex);
    // The row shows nothing until the folder is known.
    const bool known = model_->recordingFolder.has_value();
    // Hides the caption-less value row, the change link with it; the row caption in column 0
    // stays.
    folder_->parentWidget()->setVisible(known);
    if (known) {
        // Eliding in the middle keeps both the drive or root and the last folder visible; the
        // tooltip holds the whole path.
        folder_->setText(folder_->fontMetrics().elidedText(*model_->recordingFolder, Qt::ElideMiddle, 320));
        folder_->setToolTip(PlainText::toolTip(*model_->recordingFolder));
    }
    // A quality text missing from the list gives -1, which leaves the box with no current item.
    const int index = AppSettingPageModel::qualityTexts().indexOf(model_->qualityText);
    quality_->setCurrentIndex(index);
}

void AppSettingPage::refreshAccount()
{
    // Signed out when there is no user instance, whatever the profile holds.
    const bool signedIn = user_ && user_->isLogin.value();
    const auto [name, rest] = AppSettingPageModel::accountText(signedIn, user_ ? user_->userInfo.value() : UserInfoItem {});
    // A long nickname is cut with an ellipsis, as on the home page; the
    // whole of it shows on hover.
    const QString shown = accountName_->fontMetrics().elidedText(name, Qt::ElideRight, kAccountNameWidth);
    accountName_->setText(shown);
    // A tooltip only when the name was cut; escaped because tooltip text may be read as rich text.
    accountName_->setToolTip(shown == name ? QString() : name.toHtmlEscaped());
    accountId_->setText(rest);
    // The id label takes no space when accountText gives no second part.
    accountId_->setVisible(!rest.isEmpty());
}

void AppSettingPage::refreshCheckBox()
{
    // Checked wins over hover: an unchecked box under the pointer shows check_high, an unchecked
    // one elsewhere check_nomal.
    const QString name = model_->startsWithSystem.value() ? QStringLiteral("check_selected.png")
        : checkHover_                                     ? QStringLiteral("check_high.png")
                                                          : QStringLiteral("check_nomal.png");
    checkBox_->setPixmap(assetPixmap(name, 16));
    checkBox_->setProperty("checked", model_->startsWithSystem.value());
}

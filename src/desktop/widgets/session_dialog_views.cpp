/*
 * Builds the overlay dialogs a remote session shows and wires their buttons to the session's core,
 * its connection or further dialogs. Each function hands OverlayDialogManager::open a builder that
 * returns a CustomAlertDialog made by dialogOf. The buttons either call `close` with a result,
 * close the connection through the context, or open the next dialog in a chain: the blocked dialog
 * leads to the elevation request, then to the UAC wait, and an elevation error leads back to the
 * request. Dialogs tagged "<sid>-<kind>" can be found by the manager's existing(), which lets the
 * blocked dialog stay away while elevation is under way. The coroutines drop their strong manager
 * reference before suspending, so the manager is not kept alive while they wait.
 */
#include "session_dialog_views.h"

#include "custom_alert_dialog.h"
#include "detached_task.h"
#include "dialog.h"
#include "dialog_button.h"
#include "dialog_focus.h"
#include "dialog_port.h"
#include "dialog_text_field.h"
#include "elevation_request.h"
#include "msg_box.h"
#include "overlay_dialog_manager.h"
#include "password_widget.h"

#include <QCheckBox>
#include <QDebug>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTextLayout>
#include <QUrl>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <cmath>

namespace sessionDialogViews {

namespace {

using Close = OverlayDialogManager::Close;

// Sizes in pixels, like the toolbar's menus and the quality panel.
QLabel* label(const QString& text, int px, bool bold = false, const QString& color = {})
{
    // Builds a label with a pixel-sized font and word wrap on; the optional color is applied
    // through a style sheet.
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText); // the core's and the peer's words
    QFont f = l->font();
    f.setPixelSize(px);
    f.setBold(bold);
    l->setFont(f);
    l->setWordWrap(true);
    // Texts of the peer and the core are shown, never interpreted.
    l->setTextFormat(Qt::PlainText);
    // An empty color adds no style sheet, so the label keeps the color it inherits.
    if (!color.isEmpty())
        l->setStyleSheet(QStringLiteral("color: %1;").arg(color));
    return l;
}

// A row of the neutral alert icon and a bold title.
QWidget* alertTitle(const QString& title)
{
    // The icon is top-aligned, so it stays beside the first line when a long title wraps; the
    // title takes all the stretch.
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* icon = new QLabel;
    icon->setPixmap(alertPixmap(QStringLiteral("assets/alert_icon.png")));
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(label(title, 14, true), 1);
    return w;
}

// A description of at most `maxLines` lines: each paragraph on a line of
// its own as wide as it needs, up to `maxWidth`; a longer one wraps, and
// what would take more lines ends in an ellipsis on the last one. The label
// is as wide as its widest line, so the dialog makes room for the text
// instead of wrapping it into lines a height limit would cut off.
class LinesLabel : public QLabel {
public:
    // Wrapping is off because fit() puts in the line breaks itself; fitting at once gives the
    // label its final size hint before any layout asks for it.
    LinesLabel(QString text, int px, int maxLines, int maxWidth) :
        full_(std::move(text)), maxLines_(maxLines), maxWidth_(maxWidth)
    {
        setTextFormat(Qt::PlainText); // the core's words
        setWordWrap(false);
        QFont f = font();
        f.setPixelSize(px);
        setFont(f);
        fit();
    }

protected:
    void changeEvent(QEvent* event) override
    {
        // The window's style sheet may give it another font once polished.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            fit();
        // The base class still handles every event, including the ones that triggered a refit.
        QLabel::changeEvent(event);
    }

private:
    // Works in two passes. The first pass finds the widest unwrapped paragraph and caps it at
    // maxWidth_. The second pass lays every paragraph out at that width and collects its lines.
    // Example: paragraphs 300.4 px and 520 px wide with maxWidth_ 480 give a width of 480, so the
    // first paragraph takes one line and the second wraps into two.
    void fit()
    {
        const QFontMetrics metrics(font());
        const QStringList paragraphs = full_.split(QLatin1Char('\n'));
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // Measured as the lines are laid out below: a font's advances summed
        // in whole pixels may fall short of the laid-out line by a glyph.
        qreal widest = 1;
        // `widest` starts at 1 so that text made only of empty paragraphs still gets a positive
        // width.
        for (const QString& paragraph : paragraphs) {
            QTextLayout layout(paragraph, font());
            layout.setTextOption(option);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            if (line.isValid()) {
                // A practically unbounded width keeps the whole paragraph on the first line, so
                // its natural width is the paragraph's unwrapped width.
                line.setLineWidth(1e6);
                widest = std::max(widest, line.naturalTextWidth());
            }
            layout.endLayout();
        }
        // Rounding up stops a fractional natural width from pushing the widest paragraph's last
        // glyph onto a new line.
        const qreal width = std::min<qreal>(std::ceil(widest), maxWidth_);
        QStringList lines;
        for (const QString& paragraph : paragraphs) {
            // An empty paragraph is kept as a blank line, so blank lines between paragraphs
            // survive the split and join.
            if (paragraph.isEmpty()) {
                lines << QString();
                continue;
            }
            QTextLayout layout(paragraph, font());
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                // The line's own slice of the paragraph; trailing spaces at the wrap point are
                // dropped so they add no width and do not interfere with the ellipsis.
                QString shown = paragraph.mid(line.textStart(), line.textLength());
                while (!shown.isEmpty() && shown.back().isSpace())
                    shown.chop(1);
                lines << shown;
            }
            layout.endLayout();
        }
        // Example: with maxLines_ 3 and five laid-out lines, only the first three stay. The
        // ellipsis is appended first, so it shows even when the third line fits; if line and
        // ellipsis are together too wide, elidedText trims the end to fit `width`.
        if (lines.size() > maxLines_) {
            lines = lines.mid(0, maxLines_);
            lines.last() = metrics.elidedText(lines.last() + QChar(0x2026), Qt::ElideRight, int(width));
        }
        setText(lines.join(QLatin1Char('\n')));
    }

    QString full_;
    int maxLines_;
    int maxWidth_;
};

// Draws an "i" in a circle: the ring is inset 1 px so the 1.6 px pen is not clipped, with a stem
// from 45% to 75% of the height and a dot at 30%, all on the vertical center line.
QPixmap infoPixmap(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xFF0070FF), 1.6));
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    p.drawLine(QPointF(size / 2.0, size * 0.45), QPointF(size / 2.0, size * 0.75));
    p.drawPoint(QPointF(size / 2.0, size * 0.3));
    return pm;
}

// Packs the pieces into a CustomAlertDialog config; callers without a title row leave `title`
// null, and those without a submit action pass an empty function.
QWidget* dialogOf(QWidget* content, QList<QWidget*> actions, std::function<void()> onSubmit,
                  std::function<void()> onCancel, QWidget* title = nullptr)
{
    CustomAlertDialog::Config c;
    c.title = title;
    c.content = content;
    c.actions = std::move(actions);
    c.onSubmit = std::move(onSubmit);
    c.onCancel = std::move(onCancel);
    return new CustomAlertDialog(c);
}

QPushButton* outline(const QString& text, std::function<void()> action)
{
    // The object name is the button's own text, so a dialog's buttons can be looked up by their
    // labels.
    auto* b = dialogButton(text, std::move(action), {}, {}, true);
    b->setObjectName(text);
    return b;
}

QPushButton* filled(const QString& text, std::function<void()> action)
{
    auto* b = dialogButton(text, std::move(action));
    b->setObjectName(text);
    return b;
}

// Options carrying only a tag; callers build the tag from the session id and a suffix, the form
// existing() is later asked about.
OverlayDialogManager::ShowOptions tagged(const QString& tag)
{
    OverlayDialogManager::ShowOptions o;
    o.tag = tag;
    return o;
}

// The account-circle prefix of a user-name field.
QLabel* accountIcon()
{
    // Draws an outer ring, a head circle and a shoulder arc that starts at 20° and spans 140°; Qt
    // counts arc angles in sixteenths of a degree.
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::gray, 1.6));
    p.drawEllipse(QRectF(1, 1, 18, 18));
    p.drawEllipse(QRectF(7, 4.5, 6, 6));
    p.drawArc(QRectF(4.5, 11, 11, 8), 20 * 16, 140 * 16);
    auto* l = new QLabel;
    l->setPixmap(pm);
    return l;
}

} // namespace

void clientClose(const SessionDialogContext& ctx, OverlayDialogManager& dm)
{
    // Passing the peer makes the closing apply to this peer's tab rather than the current one.
    msgBox(ctx.sid(), QStringLiteral("info"), QStringLiteral("Close"), QStringLiteral("Are you sure to close the connection?"),
           QString(), dm, std::nullopt, {}, ctx.peer());
}

// Parameters are taken by value because they must stay valid across the co_await. OK closes the
// dialog with true and Cancel with an empty value, which toBool() reads as false, so only OK leads
// to a restart.
QCoro::Task<> showRestartRemoteDevice(QString username, QString hostname, QString id, SessionDialogContext ctx, Manager dm)
{
    const std::shared_ptr<Dialog> dialog = dm->open([=](std::function<void()>, Close close, QWidget*) -> QWidget* {
        const QString body = dialogTr(QStringLiteral("Are you sure you want to restart")) + QStringLiteral(" \n") + username
            + QLatin1Char('@') + hostname + QLatin1Char('(') + id + QStringLiteral(") ?");
        auto cancel = [close] { close({}); };
        auto ok = [close] { close(true); };
        return dialogOf(label(body, 14), {outline(QStringLiteral("Cancel"), cancel), filled(QStringLiteral("OK"), ok)}, ok,
                        cancel, alertTitle(dialogTr(QStringLiteral("Restart Remote Device"))));
    });
    // Not held while waiting: the session's dialogs close with it.
    dm.reset();
    // If open() returned no dialog, there is nothing to wait for.
    if (!dialog)
        co_return;
    // A dialog that has already completed will not emit completed again, so the await happens only
    // while it is still open.
    if (!dialog->isCompleted())
        co_await qCoro(dialog.get(), &Dialog::completed);
    if (dialog->result().toBool())
        ctx.core->restartRemoteDevice(ctx.sessionId);
}

void showRecordFinishedDialog(const QString& path, OverlayDialogManager& dm)
{
    // The path is captured by value, because the builder and the button lambdas outlive this call.
    dm.open([path](std::function<void()>, Close close, QWidget*) -> QWidget* {
        auto* title = new QWidget;
        auto* titleRow = new QHBoxLayout(title);
        titleRow->setContentsMargins(0, 0, 0, 0);
        titleRow->setSpacing(8);
        auto* icon = new QLabel;
        icon->setPixmap(infoPixmap(20));
        titleRow->addWidget(icon);
        titleRow->addWidget(label(QStringLiteral("提示"), 14, true), 1);

        auto* content = new QWidget;
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* saved = label(QStringLiteral("录屏文件已保存至"), 14, false, QStringLiteral("#333333"));
        saved->setWordWrap(false);
        row->addWidget(saved);
        auto* where = label(path, 14, true, QStringLiteral("#333333"));
        where->setObjectName(QStringLiteral("recordPath"));
        // On one line; a path too long for it (a path has few places to
        // wrap) keeps its start and end, and shows whole as the tooltip.
        where->setWordWrap(false);
        const QFontMetrics metrics(where->font());
        // Beyond 560 px, middle elision keeps both the drive or root and the final folder visible.
        // The tooltip is rich text, so the path is HTML-escaped and held on one line by
        // white-space:pre.
        constexpr int widest = 560;
        if (metrics.horizontalAdvance(path) > widest) {
            where->setText(metrics.elidedText(path, Qt::ElideMiddle, widest));
            where->setToolTip(QStringLiteral("<p style='white-space:pre'>%1</p>").arg(path.toHtmlEscaped()));
        }
        row->addWidget(where, 1);

        // `open` is both the button action and the submit action; it does not close the dialog, so
        // the dialog stays up after the folder is shown.
        auto open = [path] {
            // Only a folder that exists is handed to the system, and as a
            // local path, never as a link the handler could read otherwise.
            if (!QFileInfo(path).isDir()) {
                qDebug() << "the recording folder does not exist";
                return;
            }
            dialogPort().openUrl(QUrl::fromLocalFile(path));
        };
        auto shut = [close] { close({}); };
        return dialogOf(content, {outline(QStringLiteral("关闭"), shut), filled(QStringLiteral("打开目录"), open)}, open, shut,
                        title);
    });
}

QCoro::Task<> enterPasswordDialog(SessionDialogContext ctx, Manager dm)
{
    // The field flags are {OS account, password}; the three entry points differ only in which of
    // these fields they ask for.
    co_await connectDialog(std::move(ctx), std::move(dm), LoginForm::Fields {false, true});
}

QCoro::Task<> enterUserLoginDialog(SessionDialogContext ctx, Manager dm)
{
    co_await connectDialog(std::move(ctx), std::move(dm), LoginForm::Fields {true, false});
}

QCoro::Task<> enterUserLoginAndPasswordDialog(SessionDialogContext ctx, Manager dm)
{
    co_await connectDialog(std::move(ctx), std::move(dm), LoginForm::Fields {true, true});
}

// Only a weak reference is held while the remembered account is read, so a session that closes in
// the meantime ends the coroutine. The shared form outlives the builder because every widget
// lambda holds it.
QCoro::Task<> connectDialog(SessionDialogContext ctx, Manager dm, LoginForm::Fields fields)
{
    const std::weak_ptr<OverlayDialogManager> weak = dm;
    dm.reset();
    auto form = std::make_shared<LoginForm>(ctx.sessionId, fields, ctx.core);
    co_await form->readRemember();
    const auto manager = weak.lock();
    if (!manager)
        co_return; // the session closed meanwhile
    // Any dialog already shown (for example the wrong-password one) is removed before the login
    // form opens.
    manager->dismissAll();
    OverlayDialogManager* m = manager.get();
    manager->open([form, ctx, m](std::function<void()>, Close close, QWidget*) -> QWidget* {
        const LoginForm::Fields f = form->fields();
        auto* content = new QWidget;
        auto* col = new QVBoxLayout(content);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        // A minimum-size constraint keeps the content at least as large as its children ask,
        // including the LinesLabel's measured width.
        col->setSizeConstraint(QLayout::SetMinimumSize);

        DialogTextField* username = nullptr;
        PasswordWidget* osPassword = nullptr;
        QLineEdit* password = nullptr;
        if (f.osAccount) {
            // The tip is limited to three lines at 16 px and to the dialog's default maximum
            // content width.
            auto* tip = new LinesLabel(dialogTr(QStringLiteral("login_linux_tip")), 16, 3, CustomAlertDialog::Config {}.maxContentWidth);
            tip->setObjectName(QStringLiteral("loginTip"));
            col->addWidget(tip);
            col->addSpacing(8);
            DialogTextField::Options o;
            o.prefixIcon = accountIcon();
            username = new DialogTextField(dialogTr(QStringLiteral("Username")), {}, o);
            username->setObjectName(QStringLiteral("osUsername"));
            col->addWidget(username);
            osPassword = new PasswordWidget;
            osPassword->setObjectName(QStringLiteral("osPassword"));
            col->addWidget(osPassword);
            auto* remember = new QCheckBox(dialogTr(QStringLiteral("remember_account_tip")));
            remember->setObjectName(QStringLiteral("rememberAccount"));
            remember->setChecked(form->rememberAccount());
            QObject::connect(remember, &QCheckBox::toggled, remember, [form](bool on) { form->setRememberAccount(on); });
            col->addWidget(remember);
        }
        // The gap is added only when both sections are present.
        if (f.osAccount && f.password)
            col->addSpacing(12);
        if (f.password) {
            auto* box = new QFrame;
            box->setObjectName(QStringLiteral("connectPasswordBox"));
            box->setFixedHeight(40);
            box->setStyleSheet(QStringLiteral("#connectPasswordBox { border: 1px solid #D9D9D9; border-radius: 4px; }"));
            auto* row = new QHBoxLayout(box);
            row->setContentsMargins(10, 0, 10, 0);
            password = new QLineEdit;
            password->setObjectName(QStringLiteral("connectPassword"));
            password->setFrame(false);
            QFont pf = password->font();
            pf.setPixelSize(14);
            password->setFont(pf);
            password->setPlaceholderText(QStringLiteral("请输入密码"));
            password->setEchoMode(QLineEdit::Password);
            password->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; lineedit-password-character: 8226; }"));
            row->addWidget(password);
            col->addWidget(box);
            // Alone, it takes the focus; after the OS account the user
            // name, the first field, has it.
            if (!f.osAccount)
                QMetaObject::invokeMethod(
                    password,
                    [p = QPointer<QLineEdit>(password)] {
                        if (p && !dialogFocus::coveringQuestion(p))
                            p->setFocus(Qt::OtherFocusReason);
                    },
                    Qt::QueuedConnection);
        }

        // Declining to log in closes the dialog and then the whole connection.
        auto cancel = [close, ctx] {
            close({});
            ctx.closeConnection();
        };
        // Fields that this form did not build are null QPointers, so their Input members stay at
        // their defaults. A submit that form->submit rejects leaves the dialog open. An accepted
        // one swaps it for a loading overlay whose cancel closes the connection.
        auto submit = [form, close, ctx, m, u = QPointer<DialogTextField>(username), op = QPointer<PasswordWidget>(osPassword),
                       pw = QPointer<QLineEdit>(password)] {
            LoginForm::Input in;
            if (u)
                in.osUsername = u->text();
            if (op)
                in.osPassword = op->text();
            if (pw)
                in.password = pw->text();
            if (!form->submit(in))
                return; // blanks only: nothing to send
            close({});
            m->showLoading(QStringLiteral("Logging in..."), [ctx] { ctx.closeConnection(); });
        };
        return dialogOf(content, {outline(QStringLiteral("Cancel"), cancel), filled(QStringLiteral("OK"), submit)}, submit, cancel,
                        alertTitle(QStringLiteral("请输入密码")));
    });
}

void wrongPasswordDialog(const SessionDialogContext& ctx, const Manager& dm, const MsgBoxTexts& box)
{
    // Clears whatever is showing before the error appears.
    dm->dismissAll();
    const std::weak_ptr<OverlayDialogManager> weak = dm;
    dm->open([ctx, box, weak](std::function<void()>, Close close, QWidget*) -> QWidget* {
        auto cancel = [close, ctx] {
            close({});
            ctx.closeConnection();
        };
        // Retry does not close this dialog: the password dialog it starts calls dismissAll, which
        // removes it. The weak lock means a session that has closed by then starts nothing.
        auto retry = [ctx, weak] {
            if (auto m = weak.lock())
                runDetached(enterPasswordDialog(ctx, m), "enterPasswordDialog");
        };
        return dialogOf(msgboxContent(box.type, box.title, box.text),
                        {outline(QStringLiteral("Cancel"), cancel), filled(QStringLiteral("Retry"), retry)}, retry, cancel);
    });
}

void showWaitAcceptDialog(const SessionDialogContext& ctx, OverlayDialogManager& dm, const MsgBoxTexts& box)
{
    dm.dismissAll();
    // There is no submit action and `close` is not used: Cancel only closes the connection, and
    // the dialog stays until the manager dismisses it.
    dm.open([ctx, box](std::function<void()>, Close, QWidget*) -> QWidget* {
        auto cancel = [ctx] { ctx.closeConnection(); };
        return dialogOf(msgboxContent(box.type, box.title, box.text), {outline(QStringLiteral("Cancel"), cancel)}, {}, cancel);
    });
}

void showOnBlockDialog(const SessionDialogContext& ctx, OverlayDialogManager& dm, const MsgBoxTexts& box)
{
    // Elevation is already under way.
    if (dm.existing(ctx.sid() + QStringLiteral("-wait-uac")) || dm.existing(ctx.sid() + QStringLiteral("-request-elevation")))
        return;
    OverlayDialogManager* m = &dm;
    dm.open(
        [ctx, box, m](std::function<void()>, Close close, QWidget*) -> QWidget* {
            // A box type containing "uac" joins the elevation tip with a single newline; any other
            // type uses a blank line.
            const QString body = dialogTr(box.text)
                + (box.type.contains(QLatin1String("uac")) ? QStringLiteral("\n") : QStringLiteral("\n\n"))
                + dialogTr(QStringLiteral("request_elevation_tip"));
            auto wait = [close] { close({}); };
            auto request = [close, ctx, m] {
                close({});
                showRequestElevationDialog(ctx, *m);
            };
            return dialogOf(msgboxContent(box.type, box.title, body),
                            {outline(QStringLiteral("Wait"), wait), filled(QStringLiteral("Request Elevation"), request)}, request,
                            wait);
        },
        tagged(ctx.sid() + QLatin1Char('-') + box.type));
}

void showRequestElevationDialog(const SessionDialogContext& ctx, OverlayDialogManager& dm)
{
    // The request state is shared by the builder and its lambdas; the radio buttons and the field
    // visibility start from its current choice.
    auto state = std::make_shared<ElevationRequest>(ctx.sessionId, ctx.core);
    dm.dismissAll();
    OverlayDialogManager* m = &dm;
    dm.open(
        [ctx, state, m](std::function<void()>, Close close, QWidget*) -> QWidget* {
            auto* content = new QWidget;
            auto* col = new QVBoxLayout(content);
            col->setContentsMargins(0, 0, 0, 0);
            col->setSpacing(0);

            auto* ask = new QRadioButton(dialogTr(QStringLiteral("Ask the remote user for authentication")));
            ask->setObjectName(QStringLiteral("askRemoteUser"));
            ask->setChecked(state->choice() == ElevationRequest::askRemoteUser);
            col->addWidget(ask);
            col->addSpacing(10);
            auto* askTip = label(dialogTr(QStringLiteral("Choose this if the remote account is administrator")), 13);
            askTip->setContentsMargins(24, 0, 0, 0);
            col->addWidget(askTip);
            col->addSpacing(15);
            auto* logon = new QRadioButton(dialogTr(QStringLiteral("Transmit the username and password of administrator")));
            logon->setObjectName(QStringLiteral("logon"));
            logon->setChecked(state->choice() == ElevationRequest::logon);
            col->addWidget(logon);

            auto* credentials = new QWidget;
            credentials->setObjectName(QStringLiteral("credentials"));
            auto* cred = new QVBoxLayout(credentials);
            cred->setContentsMargins(35, 10, 0, 0);
            cred->setSpacing(0);
            auto* tipBox = new QFrame;
            tipBox->setObjectName(QStringLiteral("uacTip"));
            // A window color with lightness below 128 counts as dark and gets a translucent gray
            // tip box; a light one gets a plain light fill.
            const bool dark = content->palette().color(QPalette::Window).lightness() < 128;
            tipBox->setStyleSheet(QStringLiteral("#uacTip { background: %1; border: 1px solid #9E9E9E; border-radius: 8px; }")
                                      .arg(dark ? QStringLiteral("rgba(87, 87, 90, 135)") : QStringLiteral("#F5F5F5")));
            auto* tipRow = new QHBoxLayout(tipBox);
            tipRow->setContentsMargins(10, 8, 8, 8);
            tipRow->setSpacing(10);
            auto* info = new QLabel;
            info->setPixmap(infoPixmap(20));
            tipRow->addWidget(info, 0, Qt::AlignTop);
            tipRow->addWidget(label(dialogTr(QStringLiteral("still_click_uac_tip")), 13), 1);
            cred->addWidget(tipBox);
            cred->addSpacing(10);
            DialogTextField::Options o;
            o.hintText = dialogTr(QStringLiteral("eg: admin"));
            o.prefixIcon = accountIcon();
            auto* username = new DialogTextField(dialogTr(QStringLiteral("Username")), {}, o);
            username->setObjectName(QStringLiteral("elevationUsername"));
            cred->addWidget(username);
            auto* password = new PasswordWidget;
            password->setObjectName(QStringLiteral("elevationPassword"));
            cred->addWidget(password);
            // The dialog keeps its size when the choice shows the fields.
            QSizePolicy keep = credentials->sizePolicy();
            keep.setRetainSizeWhenHidden(true);
            credentials->setSizePolicy(keep);
            credentials->setVisible(state->choice() == ElevationRequest::logon);
            col->addWidget(credentials);

            // Each radio pair fires toggled twice, once for the button turned off and once for the
            // one turned on; only the "on" signal calls choose, so the off signal cannot overwrite
            // the new choice.
            auto choose = [state, credentials](const QString& choice) {
                state->choice.set(choice);
                credentials->setVisible(choice == ElevationRequest::logon);
            };
            QObject::connect(ask, &QRadioButton::toggled, ask, [choose](bool on) {
                if (on)
                    choose(ElevationRequest::askRemoteUser);
            });
            QObject::connect(logon, &QRadioButton::toggled, logon, [choose](bool on) {
                if (on)
                    choose(ElevationRequest::logon);
            });

            auto cancel = [close] { close({}); };
            // Field errors are refreshed on every submit: an empty error from the state clears the
            // field's text. Only a request that was sent closes the dialog and moves on to the UAC
            // wait.
            auto submit = [state, close, ctx, m, u = QPointer<DialogTextField>(username), p = QPointer<PasswordWidget>(password)] {
                const bool sent = state->submit(u ? u->text() : QString(), p ? p->text() : QString());
                if (u)
                    u->setErrorText(state->usernameError().isEmpty() ? QString() : dialogTr(state->usernameError()));
                if (p)
                    p->setErrorText(state->passwordError().isEmpty() ? QString() : dialogTr(state->passwordError()));
                if (!sent)
                    return;
                close({});
                showWaitUacDialog(ctx, *m, QStringLiteral("wait-uac"));
            };
            return dialogOf(content, {outline(QStringLiteral("Cancel"), cancel), filled(QStringLiteral("OK"), submit)}, submit,
                            cancel, label(dialogTr(QStringLiteral("Request Elevation")), 14, true));
        },
        tagged(ctx.sid() + QStringLiteral("-request-elevation")));
}

// Has no buttons and no cancel action, so the dialog ends only when the manager clears it, for
// example through the dismissAll at the start of the next dialog. The tag is always
// "<sid>-wait-uac" whatever `type` is, which is what showOnBlockDialog looks for.
void showWaitUacDialog(const SessionDialogContext& ctx, OverlayDialogManager& dm, const QString& type)
{
    dm.dismissAll();
    dm.open(
        [type](std::function<void()>, Close, QWidget*) -> QWidget* {
            return dialogOf(msgboxContent(type, QStringLiteral("Wait"), QStringLiteral("wait_accept_uac_tip")), {}, {}, {});
        },
        tagged(ctx.sid() + QStringLiteral("-wait-uac")));
}

void showElevationError(const SessionDialogContext& ctx, OverlayDialogManager& dm, const MsgBoxTexts& box)
{
    OverlayDialogManager* m = &dm;
    dm.open(
        [ctx, box, m](std::function<void()>, Close close, QWidget*) -> QWidget* {
            auto cancel = [close] { close({}); };
            // The request dialog that opens calls dismissAll, which also removes this error.
            auto retry = [close, ctx, m] {
                close({});
                showRequestElevationDialog(ctx, *m);
            };
            return dialogOf(msgboxContent(box.type, box.title, box.text),
                            {outline(QStringLiteral("Cancel"), cancel), filled(QStringLiteral("Retry"), retry)}, retry, cancel);
        },
        tagged(ctx.sid() + QLatin1Char('-') + box.type));
}

void showWaitingForImageDialog(const SessionDialogContext& ctx, OverlayDialogManager& dm, const MsgBoxTexts& box)
{
    // Cancel closes the connection but not the dialog itself. The tag lets the manager find this
    // dialog again by name.
    dm.open(
        [ctx, box](std::function<void()>, Close, QWidget*) -> QWidget* {
            auto cancel = [ctx] { ctx.closeConnection(); };
            return dialogOf(msgboxContent(box.type, box.title, box.text), {outline(QStringLiteral("Cancel"), cancel)}, {}, cancel);
        },
        tagged(ctx.sid() + QStringLiteral("-waiting-for-image")));
}

void showRelayHintDialog(const SessionDialogContext& ctx, OverlayDialogManager& dm, const MsgBoxTexts& box, bool relayTip,
                         bool offerRelay, SessionDialogs::Reconnect reconnect)
{
    // The connection is closed before the dialog. Retry and relay both call `reconnect`, with
    // false and with true, and neither closes the dialog; an empty `reconnect` makes both buttons
    // do nothing. There is no submit action, so only the buttons act.
    dm.open(
        [ctx, box, relayTip, offerRelay, reconnect](std::function<void()>, Close close, QWidget*) -> QWidget* {
            QString body = dialogTr(box.text);
            if (relayTip)
                body += QStringLiteral("\n\n") + dialogTr(QStringLiteral("relay_hint_tip"));
            auto shut = [close, ctx] {
                ctx.closeConnection();
                close({});
            };
            QList<QWidget*> actions {outline(QStringLiteral("Close"), shut), filled(QStringLiteral("Retry"), [reconnect] {
                                         if (reconnect)
                                             reconnect(false);
                                     })};
            if (offerRelay) {
                auto* relay = filled(QStringLiteral("Connect via relay"), [reconnect] {
                    if (reconnect)
                        reconnect(true);
                });
                relay->setStyleSheet(QStringLiteral("QPushButton { background: #2E9E4F; color: white; border: none; border-radius: 2px; padding: 8px 30px; }"));
                actions << relay;
            }
            return dialogOf(msgboxContent(box.type, box.title, body), actions, {}, shut);
        },
        tagged(ctx.sid() + QLatin1Char('-') + box.type));
}

} // namespace sessionDialogViews

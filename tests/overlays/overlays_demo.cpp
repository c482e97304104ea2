// Not a test: the layers over a remote view in one window, to look at them
// under an X server. With "menu" a popup menu opens near the right edge.
#include "blockable_overlay.h"
#include "blockable_overlay_state.h"
#include "chat_model.h"
#include "draggable_mobile_actions.h"
#include "menu_entry_button.h"
#include "menu_entry_divider.h"
#include "quality_core_port.h"
#include "quality_monitor.h"
#include "quality_monitor_model.h"
#include "show_menu.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

namespace {

// Answers true at once, so the quality panel turns on without a real core.
class Shown : public QualityCorePort {
public:
    QCoro::Task<std::optional<bool>> showQualityMonitor(QUuid) override { co_return true; }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    auto* view = new QLabel(QStringLiteral("远程画面 (the remote view)"));
    view->setAlignment(Qt::AlignCenter);
    // With the style sheet, the filled blue background shows how much of the middle the layers
    // above leave visible.
    view->setAutoFillBackground(true);
    view->setStyleSheet(QStringLiteral("background: #3b5b7a; color: white; font-size: 24px;"));
    // Shared: the overlay holds it and the chat model is bound to it on the next lines, so both
    // act on the same state.
    auto state = std::make_shared<BlockableOverlayState>();
    BlockableOverlay overlay(view, state);
    overlay.resize(900, 600);
    overlay.setWindowTitle(QStringLiteral("overlays"));

    ChatModel chat(QUuid::createUuid(), {});
    state->bindChat(&chat);
    // The key is set before inserting, because the message goes into chat.currentKey.
    chat.changeCurrentKey(MessageKey {QStringLiteral("123456789"), ChatModel::clientModeId});
    ChatMessage hello;
    // The tags show on screen whether the chat draws message text as markup.
    hello.text = QStringLiteral("你好, <b>not bold</b>");
    hello.author = ChatUser {QStringLiteral("123456789"), QStringLiteral("王小明")};
    hello.createdAt = QDateTime::currentDateTime();
    chat.insertMessage(chat.currentKey, hello);

    QualityMonitorModel quality(std::make_shared<Shown>());
    auto* panel = new QualityMonitor(&quality, &overlay);
    // Started with "empty", no report is sent, so the panel shows its unfilled figures.
    const bool empty = app.arguments().contains(QStringLiteral("empty"));
    if (!empty) {
        EventMap e;
        e.insert(QStringLiteral("speed"), QStringLiteral("1.82MB/s"));
        e.insert(QStringLiteral("fps"), QStringLiteral("30"));
        e.insert(QStringLiteral("delay"), QStringLiteral("23"));
        e.insert(QStringLiteral("target_bitrate"), QStringLiteral("4000"));
        e.insert(QStringLiteral("codec_format"), QStringLiteral("VP9"));
        quality.updateQualityStatus(e);
    }
    (void)quality.checkShowQualityMonitor(QUuid::createUuid());
    // The panel is 200 wide, so x = 900 − 200 − 10 = 690 keeps it 10 pixels from the right edge
    // and 10 from the top.
    panel->move(overlay.width() - 200 - 10, 10);
    panel->raise();

    // A 200 × 45 bar centred across: x = (900 − 200) / 2 = 350, y = 600 − 45 − 80 = 475, leaving
    // 80 pixels below it. Its actions are empty.
    auto* bar = new DraggableMobileActions(QPointF((900 - 200) / 2.0, 600 - 45 - 80), 200, 45, {}, &overlay);
    bar->show();
    chat.showChatWindowOverlay(std::nullopt);
    overlay.show();

    if (app.arguments().contains(QStringLiteral("menu"))) {
        // The half-second delay lets the window appear first. The entries are static so they
        // outlive this lambda for the rest of the program.
        QTimer::singleShot(500, &overlay, [&overlay] {
            static std::vector<std::shared_ptr<MenuEntryBase>> entries {
                std::make_shared<MenuEntryButton>(
                    MenuEntryButton::text(QStringLiteral("Close")), [] {}, QMargins(10, 0, 10, 0), true),
                std::make_shared<MenuEntryDivider>(),
                std::make_shared<MenuEntryButton>(
                    MenuEntryButton::text(QStringLiteral("在新窗口中打开 (move to a new window)")), [] {},
                    QMargins(10, 0, 10, 0), true),
                std::make_shared<MenuEntryButton>(
                    MenuEntryButton::text(QStringLiteral("Disabled entry")), [] {}, QMargins(10, 0, 10, 0),
                    true, nullptr, std::make_shared<rx::RxBool>(false)),
            };
            // x 880 is 20 pixels from the 900-wide overlay's right edge, so the menu must shift
            // left to fit.
            const QRect anchor(880, 40, 1, 1);
            showMenu(&overlay, RelativeRect::fromRect(anchor, overlay.size()), buildMenuItems(entries, &overlay, MenuConfig::tabMenu()));
        });
    }
    return app.exec();
}

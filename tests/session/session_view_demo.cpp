// A window that shows one session's picture from the stand-in core's
// simulated peer; for looking at the painter before the remote page
// exists. Arguments: [view style] [scroll style] [texture]
#include "bridge_session_core_port.h"
#include "cpu_texture_renderer.h"
#include "ffi.h"
#include "image_paint.h"
#include "platform_ffi_access.h"
#include "qt_custom_cursors.h"
#include "render_texture.h"
#include "widget_canvas_view.h"

#include <QApplication>
#include <QDebug>
#include <QVBoxLayout>

namespace {

QCoro::Task<> run(QStringList args)
{
    co_await platformFFI().init(QStringLiteral("remote"), 1);
    SessionPorts ports = bridgeSessionPorts();
    const QString style = args.value(1, QStringLiteral("adaptive"));
    const QString scroll = args.value(2, QStringLiteral("scrollauto"));

    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("session view"));
    window->resize(960, 600);
    auto cursors = std::make_shared<QtCustomCursors>([window] { return window->devicePixelRatioF(); });
    ports.cursors = cursors;
    auto ffi = FFI::create(std::move(ports));
    auto renderer = std::make_shared<CpuTextureRenderer>();
    auto texture = std::make_shared<RenderTexture>(ffi->ports().core, renderer);
    auto textureId = std::shared_ptr<rx::RxInt>(texture, &texture->textureId);

    ffi->start(QStringLiteral("123456789"));
    texture->create(ffi->sessionId);
    co_await platformFFI().ffiBind.sessionSetViewStyle(ffi->sessionId, style);
    co_await platformFFI().ffiBind.sessionSetScrollStyle(ffi->sessionId);
    if (scroll == QLatin1String("scrollbar"))
        co_await platformFFI().ffiBind.sessionPeerOption(ffi->sessionId, QStringLiteral("scroll-style"), scroll);

    ImagePaint::Options options;
    options.showRemoteCursor = true;
    options.remoteCursorMoved = std::make_shared<rx::RxBool>(true);
    options.cursors = cursors.get();
    options.textures = renderer.get();
    options.textureId = textureId;
    auto* view = new ImagePaint(ffi, options, window);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    // This window has no tab bar or border around the picture.
    ffi->canvasModel->setViewPort(std::make_shared<WidgetCanvasView>(
        view, [] { return 0.0; }, [] { return 0.0; }));
    window->show();
    // Kept for the life of the program.
    static auto keep = std::make_tuple(ffi, texture, renderer, cursors);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    run(app.arguments());
    return app.exec();
}

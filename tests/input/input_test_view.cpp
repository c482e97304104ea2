// Not a test: a window that feeds one session's input model from the
// widget adapters, over the stand-in core's simulated peer, for the X11
// run of test_input_xcb. The picture is painted at scale 1 in the corner,
// so view positions are remote positions. Prints "ready <session>" once
// the peer's first frame and permissions are in, then "keyboard mode <m>"
// each time the input model takes another mode from the core: the answer
// comes while keys go on, and a test must know which keys it applies to.
#include "bridge_session_core_port.h"
#include "ffi.h"
#include "platform_ffi_access.h"
#include "qt_key_watcher.h"
#include "raw_key_focus_scope.h"
#include "raw_pointer_mouse_region.h"
#include "widget_canvas_view.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

// The UI passes every key to the peer.
class Grabbed : public KeyboardGrabPort {
public:
    bool grabKeyboard() const override { return true; }
};

class PictureView : public QWidget {
public:
    explicit PictureView(std::shared_ptr<FFI> ffi) :
        ffi_(std::move(ffi))
    {
        connect(ffi_->imageModel.get(), &ImageModel::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::darkGray);
        p.drawImage(0, 0, ffi_->imageModel->image());
    }

private:
    std::shared_ptr<FFI> ffi_;
};

QCoro::Task<> run()
{
    co_await platformFFI().init(QStringLiteral("remote"), 1);
    SessionPorts ports = bridgeSessionPorts();
    ports.keyboardGrab = std::make_shared<Grabbed>();
    ports.heldKeys = std::make_shared<QtKeyWatcher>();
    auto ffi = FFI::create(std::move(ports));
    ffi->start(QStringLiteral("123456789"));
    // One remote pixel per view pixel from the corner, as the view paints.
    co_await platformFFI().ffiBind.sessionSetViewStyle(ffi->sessionId, QStringLiteral("original"));

    auto* view = new PictureView(ffi);
    view->setWindowTitle(QStringLiteral("Input test view"));
    view->resize(640, 480);
    ffi->canvasModel->setViewPort(std::make_shared<WidgetCanvasView>(
        view, [] { return 0.0; }, [] { return 0.0; }));
    InputModel* input = ffi->inputModel.get();
    new RawKeyFocusScope(view, input, [input](bool in) { input->enterOrLeave(in); });
    new RawPointerMouseRegion(view, input);
    view->show();

    auto* poll = new QTimer(view);
    QObject::connect(poll, &QTimer::timeout, [ffi, poll] {
        if (!ffi->imageModel->hasImage() || !ffi->ffiModel->permissions.contains(QStringLiteral("keyboard")))
            return;
        poll->stop();
        std::printf("ready %s\n", qPrintable(ffi->sessionId.toString(QUuid::WithoutBraces)));
        std::fflush(stdout);
    });
    poll->start(20);

    auto* mode = new QTimer(view);
    QObject::connect(mode, &QTimer::timeout, [input, poll, last = input->keyboardMode()]() mutable {
        if (poll->isActive() || input->keyboardMode() == last)
            return;
        last = input->keyboardMode();
        std::printf("keyboard mode %s\n", qPrintable(last));
        std::fflush(stdout);
    });
    mode->start(20);
    static auto keep = ffi;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    run();
    return app.exec();
}

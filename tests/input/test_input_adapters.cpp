// The widget adapters of the remote view: Qt's key, mouse, wheel and
// gesture events, as the platform delivers them, reach the input model as
// the right model calls (seen through the recording core).
#include "input_fakes.h"
#include "qt_key_watcher.h"
#include "raw_key_focus_scope.h"
#include "raw_pointer_mouse_region.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>

namespace {

// X key codes and keysyms of a US keyboard.
struct XKey {
    int qtKey;
    quint32 keycode;
    quint32 keysym;
    QString text;
};
const XKey xA {Qt::Key_A, 38, 0x61, "a"};
const XKey xShift {Qt::Key_Shift, 50, 0xffe1, {}};
const XKey xShiftR {Qt::Key_Shift, 62, 0xffe2, {}};
const XKey xControl {Qt::Key_Control, 37, 0xffe3, {}};
const XKey xAltGr {Qt::Key_AltGr, 108, 0xfe03, {}};
const XKey xF5 {Qt::Key_F5, 71, 0xffc2, {}};
const XKey xSuperL {Qt::Key_Super_L, 133, 0xffeb, {}};

// Qt's modifiers of a key event are the state before it; its own key is
// added or taken away by QKeyEvent::modifiers().
void sendKey(QWidget* to, QEvent::Type type, const XKey& k, Qt::KeyboardModifiers before = {}, quint32 xState = 0,
             bool autoRepeat = false)
{
    QKeyEvent e(type, k.qtKey, before, k.keycode, k.keysym, xState, k.text, autoRepeat);
    QApplication::sendEvent(to, &e);
}

// The remote view; counts the wheel turns the region left to it.
class ViewWidget : public QWidget {
public:
    int wheels = 0;

protected:
    void wheelEvent(QWheelEvent* e) override
    {
        ++wheels;
        QWidget::wheelEvent(e);
    }
};

struct View {
    explicit View(InputFixture& f) :
        grab(f.grab)
    {
        window.resize(400, 300);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(10, 20, 0, 0);
        layout->addWidget(view);
        layout->addWidget(other);
        grab->on = true;
        new RawKeyFocusScope(view, f.model.get(), [this](bool in) { focus << in; });
        RawPointerMouseRegion::Options options;
        options.onPointerDown = [this] { downs++; };
        options.wheelToPeer = [this](QPointF at) { return peerWheelArea.isNull() || peerWheelArea.contains(at); };
        new RawPointerMouseRegion(view, f.model.get(), options);
        window.show();
        window.activateWindow();
        view->setFocus();
    }
    // Before the window: its end takes the focus from the view, which is
    // still told.
    QList<bool> focus;
    int downs = 0;
    // Where a wheel turn is the peer's; everywhere while null.
    QRectF peerWheelArea;
    // The model's own grab port.
    std::shared_ptr<FixedGrab> grab;
    QWidget window;
    ViewWidget* view = new ViewWidget;
    QLineEdit* other = new QLineEdit;
};

} // namespace

class TestInputAdapters : public QObject {
    Q_OBJECT
private slots:
    void xcbKeysInLegacyMode()
    {
        InputFixture f;
        View v(f);
        sendKey(v.view, QEvent::KeyPress, xShift);
        sendKey(v.view, QEvent::KeyPress, xA, Qt::ShiftModifier);
        sendKey(v.view, QEvent::KeyPress, xA, Qt::ShiftModifier, 0, true);
        sendKey(v.view, QEvent::KeyRelease, xA, Qt::ShiftModifier, 0, true); // X's repeat pair
        sendKey(v.view, QEvent::KeyRelease, xA, Qt::ShiftModifier);
        sendKey(v.view, QEvent::KeyRelease, xShift, Qt::ShiftModifier);
        sendKey(v.view, QEvent::KeyPress, xAltGr);
        sendKey(v.view, QEvent::KeyRelease, xAltGr, Qt::GroupSwitchModifier);
        sendKey(v.view, QEvent::KeyPress, xF5);
        // Super: X reports it as its own key, not as Meta; its press
        // carries the command flag all the same.
        sendKey(v.view, QEvent::KeyPress, xSuperL);
        sendKey(v.view, QEvent::KeyRelease, xSuperL, Qt::MetaModifier, 0x40);
        QCOMPARE(f.core->take(), (QStringList {"key VK_SHIFT 1 0 0 0 1 0", "key VK_A 1 0 0 0 1 0", "key VK_A 0 1 0 0 1 0", "key VK_A 0 0 0 0 1 0", "key VK_SHIFT 0 0 0 0 0 0", "key RAlt 1 0 1 0 0 0", "key RAlt 0 0 0 0 0 0", "key VK_F5 1 0 0 0 0 0", "key Meta 1 0 0 0 0 1", "key Meta 0 0 0 0 0 0"}));
    }

    void xcbKeysInMapMode()
    {
        InputFixture f;
        View v(f);
        sendKey(v.view, QEvent::KeyPress, xF5);
        f.core->answerModes(QStringLiteral("map"));
        f.core->take();
        // F5 went down as a legacy key and goes up as one.
        sendKey(v.view, QEvent::KeyRelease, xF5);
        sendKey(v.view, QEvent::KeyPress, xA, {}, 0x02 | 0x10); // Caps and Num Lock on
        sendKey(v.view, QEvent::KeyPress, xAltGr);
        sendKey(v.view, QEvent::KeyPress, xF5);
        sendKey(v.view, QEvent::KeyRelease, xF5);
        QCOMPARE(f.core->take(), (QStringList {"key VK_F5 0 0 0 0 0 0", "uikey a 97 38 6 1", QStringLiteral("uikey  %1 108 0 1").arg(0xfe03), QStringLiteral("uikey  %1 71 0 1").arg(0xffc2), QStringLiteral("uikey  %1 71 0 0").arg(0xffc2)}));
    }

    void eventsWithoutNativeDataGoByKey()
    {
        InputFixture f;
        View v(f);
        QTest::keyClick(v.view, Qt::Key_F5);
        f.core->answerModes(QStringLiteral("map"));
        QTest::keyPress(v.view, Qt::Key_QuoteLeft, Qt::NoModifier);
        QCOMPARE(f.core->take(), (QStringList {"key VK_F5 1 0 0 0 0 0", "key VK_F5 0 0 0 0 0 0", "uikey ` -1 -1 0 1"}));
    }

    void viewTakesShortcutsAndTab()
    {
        InputFixture f;
        View v(f);
        int triggered = 0;
        auto* quit = new QAction(&v.window);
        quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
        quit->setShortcutContext(Qt::WindowShortcut);
        v.window.addAction(quit);
        connect(quit, &QAction::triggered, [&] { ++triggered; });
        QVERIFY(QTest::qWaitForWindowActive(&v.window));
        v.view->setFocus();
        QTest::keyClick(v.view, Qt::Key_Q, Qt::ControlModifier);
        QTest::keyClick(v.view, Qt::Key_Tab);
        QTest::keyClick(v.view, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(triggered, 0);
        QCOMPARE(QApplication::focusWidget(), v.view);
        const QStringList sent = f.core->take();
        QVERIFY2(sent.contains("key VK_Q 1 0 0 0 0 0") || sent.contains("key VK_Q 1 0 0 1 0 0"), qPrintable(sent.join('\n')));
        // Ctrl stays set: its key was never released, only clicked with Q.
        QCOMPARE(sent.filter("key VK_TAB 1 0").size(), 2);
        // Focus leaving and coming back is told to the page.
        v.other->setFocus();
        v.view->setFocus();
        QCOMPARE(v.focus.mid(v.focus.size() - 2), (QList<bool> {false, true}));
    }

    // The process's one key watcher: whichever window a key goes to, it
    // knows the keys held, by the model's ids, and the left Shift and
    // Control, which a right key is not; none once another program has the
    // focus, where their releases go. Each change of the left Shift is heard
    // once, however often the key repeats or its event goes up to a parent.
    void keyWatcherFollowsEveryWindow()
    {
        QtKeyWatcher keys;
        QList<bool> shifts;
        keys.onLeftShiftChange([&](bool down) { shifts << down; });
        QWidget first;
        QWidget inFirst(&first);
        QWidget second;
        const auto id = [](const XKey& k) {
            RawKeyEvent e;
            e.nativeScanCode = k.keycode;
            return InputModel::heldKeyOf(e);
        };
        sendKey(&first, QEvent::KeyPress, xShift);
        sendKey(&second, QEvent::KeyPress, xA, Qt::ShiftModifier);
        QVERIFY(keys.isLeftShiftDown());
        QCOMPARE(keys.heldKeys(), (QSet<quint64> {id(xShift), id(xA)}));
        sendKey(&first, QEvent::KeyRelease, xA, Qt::ShiftModifier);
        sendKey(&second, QEvent::KeyPress, xShiftR, Qt::ShiftModifier);
        sendKey(&second, QEvent::KeyRelease, xShiftR, Qt::ShiftModifier);
        QVERIFY(keys.isLeftShiftDown());
        QVERIFY(!keys.isLeftControlDown());
        sendKey(&first, QEvent::KeyPress, xControl, Qt::ShiftModifier);
        QVERIFY(keys.isLeftControlDown());
        QCOMPARE(keys.heldKeys(), (QSet<quint64> {id(xShift), id(xControl)}));
        sendKey(&second, QEvent::KeyPress, xShift, Qt::ShiftModifier, 0, true);
        QCOMPARE(shifts, (QList<bool> {true}));
        QEvent away(QEvent::ApplicationDeactivate);
        QApplication::sendEvent(qApp, &away);
        QVERIFY(!keys.isLeftShiftDown() && !keys.isLeftControlDown());
        QVERIFY(keys.heldKeys().isEmpty());
        QCOMPARE(shifts, (QList<bool> {true, false}));
        // A child does not take the key: the event goes on up to its window.
        sendKey(&inFirst, QEvent::KeyPress, xShift);
        sendKey(&inFirst, QEvent::KeyPress, xShiftR, Qt::ShiftModifier);
        sendKey(&inFirst, QEvent::KeyRelease, xShift, Qt::ShiftModifier);
        QCOMPARE(shifts, (QList<bool> {true, false, true, false}));
    }

    void grabOffSwallowsKeys()
    {
        InputFixture f;
        View v(f);
        v.grab->on = false;
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QVERIFY(QApplication::sendEvent(v.view, &e)); // still taken
        QVERIFY(f.core->calls.isEmpty());
    }

    void mouseInWindowPositions()
    {
        InputFixture f;
        View v(f);
        const QPoint local(30, 40);
        QMouseEvent hover(QEvent::MouseMove, local, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(v.view, &hover);
        QMouseEvent press(QEvent::MouseButtonPress, local, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(v.view, &press);
        QMouseEvent drag(QEvent::MouseMove, local + QPoint(5, 5), Qt::NoButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(v.view, &drag);
        QMouseEvent release(QEvent::MouseButtonRelease, local + QPoint(5, 5), Qt::RightButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(v.view, &release);
        QCOMPARE(f.core->take(), (QStringList {R"(mouse {"buttons":"","type":"","x":"40","y":"60"})", R"(mouse {"buttons":"right","type":"down","x":"0","y":"0"})", R"(mouse {"buttons":"right","type":"","x":"45","y":"65"})", R"(mouse {"buttons":"right","type":"up","x":"0","y":"0"})"}));
        QCOMPARE(v.downs, 1);
    }

    // Qt reports a second button as its own press (or release) with the
    // bits of both; the peer gets each button's down and up in order.
    void buttonsWithinOneContact_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("sent");
        // "<press|move|release> <button> <buttons held after it>"
        QTest::newRow("right over a held left")
            << QStringList {"press L L", "move - L", "press R LR", "move - LR", "release R L", "move - L", "release L -"}
            << QStringList {R"({"buttons":"left","type":"down","x":"0","y":"0"})", R"({"buttons":"left","type":"","x":"40","y":"60"})",
                            R"({"buttons":"right","type":"down","x":"0","y":"0"})", R"({"buttons":"","type":"","x":"40","y":"60"})",
                            R"({"buttons":"right","type":"up","x":"0","y":"0"})", R"({"buttons":"left","type":"","x":"40","y":"60"})",
                            R"({"buttons":"left","type":"up","x":"0","y":"0"})"};
        QTest::newRow("left over a held right, released first")
            << QStringList {"press R R", "press L LR", "release L R", "release R -"}
            << QStringList {R"({"buttons":"right","type":"down","x":"0","y":"0"})", R"({"buttons":"left","type":"down","x":"0","y":"0"})",
                            R"({"buttons":"left","type":"up","x":"0","y":"0"})", R"({"buttons":"right","type":"up","x":"0","y":"0"})"};
        QTest::newRow("the first button released first")
            << QStringList {"press L L", "press R LR", "release L R", "release R -"}
            << QStringList {R"({"buttons":"left","type":"down","x":"0","y":"0"})", R"({"buttons":"right","type":"down","x":"0","y":"0"})",
                            R"({"buttons":"left","type":"up","x":"0","y":"0"})", R"({"buttons":"right","type":"up","x":"0","y":"0"})"};
    }

    void buttonsWithinOneContact()
    {
        QFETCH(QStringList, events);
        QFETCH(QStringList, sent);
        InputFixture f;
        View v(f);
        const QPoint local(30, 40);
        const auto buttonsOf = [](const QString& code) {
            Qt::MouseButtons b;
            if (code.contains('L'))
                b |= Qt::LeftButton;
            if (code.contains('R'))
                b |= Qt::RightButton;
            return b;
        };
        // The pointer is over the view before any button.
        QMouseEvent hover(QEvent::MouseMove, local, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(v.view, &hover);
        f.core->take();
        for (const QString& e : events) {
            const QStringList part = e.split(' ');
            const QEvent::Type type = part[0] == "press" ? QEvent::MouseButtonPress
                : part[0] == "release"                   ? QEvent::MouseButtonRelease
                                                         : QEvent::MouseMove;
            const Qt::MouseButton button = part[1] == "L" ? Qt::LeftButton : part[1] == "R" ? Qt::RightButton
                                                                                            : Qt::NoButton;
            QMouseEvent m(type, local, button, buttonsOf(part[2]), Qt::NoModifier);
            QApplication::sendEvent(v.view, &m);
        }
        QStringList expected;
        for (const QString& s : sent)
            expected << "mouse " + s;
        QCOMPARE(f.core->take(), expected);
        // Only the contact's first press is a pointer down for the page.
        QCOMPARE(v.downs, 1);
    }

    void wheelAndTouchpad()
    {
        InputFixture f;
        View v(f);
        const QPointF at(5, 5);
        const QPoint global = v.view->mapToGlobal(at.toPoint());
        QWheelEvent notch(at, global, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(v.view, &notch);
        for (auto [phase, dy] : {std::pair {Qt::ScrollBegin, 0}, {Qt::ScrollUpdate, 30}, {Qt::ScrollMomentum, 20}, {Qt::ScrollEnd, 0}}) {
            QWheelEvent e(at, global, QPoint(0, dy), QPoint(0, dy * 4), Qt::NoButton, Qt::NoModifier, phase, false);
            QApplication::sendEvent(v.view, &e);
        }
        // The peer's pointer goes where the wheel turns first: the view's
        // place in its window.
        QCOMPARE(f.core->take(), (QStringList {R"(mouse {"buttons":"","type":"","x":"15","y":"25"})", R"(mouse {"type": "wheel", "x": "0", "y": "-1"})", R"(mouse {"type": "trackpad", "x": "0", "y": "30"})", R"(pointer {"k":"touch","v":{"t":"scale","v":0}})"}));
        QVERIFY(f.model->flingActive());
        f.timers->advance(30);
        QCOMPARE(f.core->take(), QStringList {R"(mouse {"type": "trackpad", "x": "0", "y": "29"})"});
    }

    // Beside the part of the view that is the peer's (the bands beside a
    // picture in scroll-bar mode) a wheel turn is left to the view; a
    // touchpad pan that began on the peer's part stays the peer's to its
    // end wherever it goes.
    void wheelBesideThePeersArea_data()
    {
        QTest::addColumn<QList<QPoint>>("at");
        QTest::addColumn<QList<int>>("phases");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<int>("leftToTheView");
        const QPoint on(20, 20);
        const QPoint beside(20, 80);
        const int none = Qt::NoScrollPhase;
        // Each where the pointer is, in the window.
        const QString toOn = R"(mouse {"buttons":"","type":"","x":"30","y":"40"})";
        const QString toBeside = R"(mouse {"buttons":"","type":"","x":"30","y":"100"})";
        QTest::newRow("a turn on the peer's part")
            << QList<QPoint> {on} << QList<int> {none} << QStringList {toOn, R"(mouse {"type": "wheel", "x": "0", "y": "-1"})"} << 0;
        QTest::newRow("a turn beside it") << QList<QPoint> {beside} << QList<int> {none} << QStringList {} << 1;
        QTest::newRow("a pan that began on it and moves beside it")
            << QList<QPoint> {on, on, beside, beside} << QList<int> {Qt::ScrollBegin, Qt::ScrollUpdate, Qt::ScrollUpdate, Qt::ScrollEnd}
            << QStringList {toOn, R"(mouse {"type": "trackpad", "x": "0", "y": "30"})", toBeside,
                            R"(mouse {"type": "trackpad", "x": "0", "y": "30"})", R"(pointer {"k":"touch","v":{"t":"scale","v":0}})"}
            << 0;
    }

    void wheelBesideThePeersArea()
    {
        QFETCH(QList<QPoint>, at);
        QFETCH(QList<int>, phases);
        QFETCH(QStringList, sent);
        QFETCH(int, leftToTheView);
        InputFixture f;
        View v(f);
        v.view->setFixedSize(200, 100);
        v.peerWheelArea = QRectF(0, 0, 200, 50);
        for (int i = 0; i < at.size(); ++i) {
            const auto phase = Qt::ScrollPhase(phases[i]);
            const QPoint delta = phase == Qt::NoScrollPhase ? QPoint(0, -120) : QPoint(0, phase == Qt::ScrollUpdate ? 120 : 0);
            const QPoint pixels = phase == Qt::ScrollUpdate ? QPoint(0, 30) : QPoint();
            QWheelEvent e(at[i], v.view->mapToGlobal(at[i]), pixels, delta, Qt::NoButton, Qt::NoModifier, phase, false);
            QApplication::sendEvent(v.view, &e);
        }
        QCOMPARE(f.core->take(), sent);
        QCOMPARE(v.view->wheels, leftToTheView);
    }

    void zoomGesture()
    {
        InputFixture f;
        View v(f);
        const QPointF at(5, 5);
        for (auto [type, value] : {std::pair {Qt::BeginNativeGesture, 0.0}, {Qt::ZoomNativeGesture, 0.5}, {Qt::ZoomNativeGesture, -0.4}, {Qt::EndNativeGesture, 0.0}}) {
            QNativeGestureEvent e(type, nullptr, at, at, at, value, 0, 0);
            QApplication::sendEvent(v.view, &e);
        }
        QCOMPARE(f.core->take(), (QStringList {R"(mouse {"buttons":"","type":"","x":"15","y":"25"})", R"(pointer {"k":"touch","v":{"t":"scale","v":500}})", R"(pointer {"k":"touch","v":{"t":"scale","v":-600}})", R"(pointer {"k":"touch","v":{"t":"scale","v":0}})"}));
    }
};

QTEST_MAIN(TestInputAdapters)
#include "test_input_adapters.moc"

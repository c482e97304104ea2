// The pointer side of the input model over a recording core: the exact
// message texts, the mapping onto the remote display, the peer-control
// guard on a fake clock, wheel, trackpad pan and zoom, fling and the
// keyboard permission of the named sends.
#include "input_fakes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <limits>

using PKind = PointerInput::Kind;

// Registered so the mapping data can carry a ScrollStyle column.
Q_DECLARE_METATYPE(ScrollStyle)

namespace {

// A mouse pointer event at (x, y). buttons is a mask where 1 is left and 2 is right, as the button
// tests show.
PointerInput mouse(int buttons, double x, double y)
{
    return PointerInput {PKind::mouse, buttons, QPointF(x, y)};
}

// The model has seen a mouse hover, so button events are sent.
void hover(InputFixture& f, double x, double y)
{
    // take drops the hover's move, so each test sees only the calls it makes after it.
    f.model->onPointHoverImage(mouse(0, x, y));
    f.core->take();
}

} // namespace

class TestInputPointer : public QObject {
    Q_OBJECT
private slots:
    // leftToEdge and topToEdge are taken off view positions: the press at (101,229) becomes
    // (100,200), the move at (113,263) becomes (112,234).
    void pressMoveRelease()
    {
        InputFixture f;
        hover(f, 10, 10);
        f.session->canvasState.leftToEdge = 1;
        f.session->canvasState.topToEdge = 29;
        // With ctrl held, every mouse message carries "ctrl":"true".
        f.model->handleRawKeyEvent(linuxKey(RawKeyEvent::Kind::down, 29, Qt::Key_Control, Qt::ControlModifier));
        f.core->take();
        // Button messages carry x and y of 0; the position comes from the move sent before them.
        f.model->onPointDownImage(mouse(1, 101, 229));
        f.model->onPointMoveImage(mouse(1, 113, 263));
        f.model->onPointUpImage(mouse(0, 113, 263));
        // The press is away from the last position sent: a move there first.
        QCOMPARE(f.core->take(),
                 (QStringList {R"(mouse {"buttons":"","type":"","x":"100","y":"200","ctrl":"true"})",
                               R"(mouse {"buttons":"left","type":"down","x":"0","y":"0","ctrl":"true"})",
                               R"(mouse {"buttons":"left","type":"","x":"112","y":"234","ctrl":"true"})",
                               R"(mouse {"buttons":"left","type":"up","x":"0","y":"0","ctrl":"true"})"}));
        // Only moves let the canvas follow the pointer, edges taken off.
        QCOMPARE(f.session->desktopMoves, (QList<QPointF> {QPointF(10, 10), QPointF(112, 234)}));
    }

    // A buttons mask going from 1 to 3 is a right down, and back to 1 a right up, both sent from
    // moves.
    void secondButtonDuringMove()
    {
        InputFixture f;
        hover(f, 10, 10);
        f.model->onPointDownImage(mouse(1, 10, 10));
        f.model->onPointMoveImage(mouse(3, 10, 10));
        f.model->onPointMoveImage(mouse(1, 10, 10));
        QCOMPARE(f.core->take(), (QStringList {R"(mouse {"buttons":"left","type":"down","x":"0","y":"0"})", R"(mouse {"buttons":"right","type":"down","x":"0","y":"0"})", R"(mouse {"buttons":"right","type":"up","x":"0","y":"0"})"}));
    }

    // Whether a mouse drives the pointer, and so whether its buttons go
    // out: its press says so as well as its hover (the pointer may rest
    // where a dialog or a menu was, and click before it moves), another
    // pointer's press says otherwise. Touch up and move are never mouse
    // messages. Events: "<hover|down|move|up> <mouse|touch> <buttons>".
    void buttonsOfAMouse_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("sent");
        // physical is compared with isPhysicalMouse after all events.
        QTest::addColumn<bool>("physical");
        const QString down = R"(mouse {"buttons":"left","type":"down","x":"0","y":"0"})";
        const QString up = R"(mouse {"buttons":"left","type":"up","x":"0","y":"0"})";
        const QString drag = R"(mouse {"buttons":"left","type":"","x":"20","y":"10"})";
        const QString there = R"(mouse {"buttons":"","type":"","x":"10","y":"10"})";
        // With no hover before it, the press itself marks a mouse, and a move to (10,10) goes out
        // first.
        QTest::newRow("a click with no hover before it")
            << QStringList {"down mouse 1", "up mouse 0"} << QStringList {there, down, up} << true;
        QTest::newRow("a drag with no hover before it")
            << QStringList {"down mouse 1", "move mouse 1", "up mouse 0"} << QStringList {there, down, drag, up} << true;
        // Once a touch takes the pointer, the later mouse move and release send nothing, and
        // isPhysicalMouse ends false.
        QTest::newRow("a touch hands the pointer over")
            << QStringList {"hover mouse 0", "down touch 1", "move touch 1", "up touch 0", "move mouse 1", "up mouse 0"}
            << QStringList {R"(mouse {"buttons":"","type":"","x":"10","y":"10"})"} << false;
        // A mouse press after a touch takes the pointer back and sends as usual.
        QTest::newRow("a mouse click after a touch")
            << QStringList {"down touch 1", "up touch 0", "down mouse 1", "up mouse 0"} << QStringList {there, down, up} << true;
    }

    void buttonsOfAMouse()
    {
        QFETCH(QStringList, events);
        QFETCH(QStringList, sent);
        QFETCH(bool, physical);
        InputFixture f;
        // Moves go to (20, 10), presses and hovers are at (10, 10), a
        // release is where the pointer was last.
        QPointF at(10, 10);
        for (const QString& e : events) {
            const QStringList part = e.split(' ');
            // An up keeps the position of the event before it.
            if (part[0] != "up")
                at = part[0] == "move" ? QPointF(20, 10) : QPointF(10, 10);
            const PointerInput p {part[1] == "touch" ? PKind::touch : PKind::mouse, part[2].toInt(), at};
            if (part[0] == "hover")
                f.model->onPointHoverImage(p);
            else if (part[0] == "down")
                f.model->onPointDownImage(p);
            else if (part[0] == "move")
                f.model->onPointMoveImage(p);
            else
                f.model->onPointUpImage(p);
        }
        QCOMPARE(f.core->take(), sent);
        QCOMPARE(f.model->isPhysicalMouse.value(), physical);
    }

    // A press, a release, a wheel turn, a trackpad scroll or zoom carries
    // no position: it lands where the peer's pointer was last sent. Qt
    // sends no move when what lies under a resting pointer changes (a
    // prompt, a menu, the chat window or a covering window goes), so one
    // away from that position goes there first. Steps: "hover|down|up x y"
    // (the mouse, left button), "wheel x y" (a notch down), "pan x y" (a
    // trackpad scroll), "zoom x y" (a trackpad pinch), "exit x y" (the
    // pointer leaves the picture there), "refresh" (a menu closed), "touch
    // x y" (a touch pan starts), "cursor x y" (the cursor model moves the
    // peer's pointer), "peer" (the peer's user moves its mouse); what the
    // peer gets: "move <buttons> x,y", "<buttons> down|up", "wheel",
    // "trackpad", "zoom", "touch".
    void pressLandsWhereThePointerIs_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("sent");
        // With no hover before the press, it needs a move to 300,200 first.
        QTest::newRow("no move before it: after a prompt")
            << QStringList {"down 300 200", "up 300 200"} << QStringList {"move  300,200", "left down", "left up"};
        QTest::newRow("where the last move went: no other move")
            << QStringList {"hover 300 200", "down 300 200", "up 300 200"}
            << QStringList {"move  300,200", "left down", "left up"};
        // An exit near the top sends a move to the top edge. Refresh then sends the last position
        // seen, 300,2, not the edge, and the press away from it moves first.
        QTest::newRow("after a menu: left over the top edge, refreshed there")
            << QStringList {"hover 300 40", "exit 300 2", "refresh", "down 500 400", "up 500 400"}
            << QStringList {"move  300,40", "move  300,0", "move  300,2", "move  500,400", "left down", "left up"};
        // An exit at x 4 drives the pointer to the left edge, x 0.
        QTest::newRow("after the chat window: left over the left edge")
            << QStringList {"hover 500 400", "exit 4 400", "down 500 400", "up 500 400"}
            << QStringList {"move  500,400", "move  0,400", "move  500,400", "left down", "left up"};
        // A touch pan start moves the peer's pointer, so the next press sends a move back first.
        QTest::newRow("a touch moved the peer's pointer")
            << QStringList {"hover 100 100", "touch 700 700", "down 100 100"}
            << QStringList {"move  100,100", "touch", "move  100,100", "left down"};
        QTest::newRow("the cursor model moved it")
            << QStringList {"hover 100 100", "cursor 50 60", "down 100 100"}
            << QStringList {"move  100,100", "move  50,60", "move  100,100", "left down"};
        QTest::newRow("a second press at the same place")
            << QStringList {"down 300 200", "up 300 200", "down 300 200"}
            << QStringList {"move  300,200", "left down", "left up", "left down"};
        // A release away from the last position sent is preceded by a move there carrying the held
        // left button.
        QTest::newRow("a release away from the last position: there with the button held")
            << QStringList {"hover 100 100", "down 100 100", "cursor 50 60", "up 100 100"}
            << QStringList {"move  100,100", "left down", "move  50,60", "move left 100,100", "left up"};
        QTest::newRow("a wheel turn with no move before it: after a prompt")
            << QStringList {"wheel 300 200"} << QStringList {"move  300,200", "wheel"};
        QTest::newRow("wheel turns where the last move went: no other move")
            << QStringList {"hover 300 200", "wheel 300 200", "wheel 300 200"} << QStringList {"move  300,200", "wheel", "wheel"};
        QTest::newRow("a wheel turn after the tab menu: left over the top edge")
            << QStringList {"hover 300 40", "exit 300 2", "wheel 300 40"}
            << QStringList {"move  300,40", "move  300,0", "move  300,40", "wheel"};
        // tryMoveEdgeOnExit with true marks a dialog of ours covering the pointer: no edge move is
        // sent, so the wheel needs no move back.
        QTest::newRow("a dialog of ours over the resting pointer: the peer's pointer stays")
            << QStringList {"hover 300 200", "covered 300 200", "wheel 300 200"} << QStringList {"move  300,200", "wheel"};
        QTest::newRow("a press where the pointer rested under a dialog of ours, gone now")
            << QStringList {"hover 300 200", "covered 300 200", "down 300 200"} << QStringList {"move  300,200", "left down"};
        // An exit at 1078 goes to 1079, the last row of the 1080-high display.
        QTest::newRow("a wheel turn after a covering window: left over the bottom edge")
            << QStringList {"hover 500 400", "exit 500 1078", "wheel 500 400"}
            << QStringList {"move  500,400", "move  500,1079", "move  500,400", "wheel"};
        QTest::newRow("a wheel turn during a drag: the button stays held")
            << QStringList {"down 300 200", "cursor 50 60", "wheel 300 200"}
            << QStringList {"move  300,200", "left down", "move  50,60", "move left 300,200", "wheel"};
        // A wheel turn at x 1930, beyond the 1920-wide display, is sent without a move.
        QTest::newRow("a wheel turn off the display: no move")
            << QStringList {"hover 300 200", "wheel 1930 200"} << QStringList {"move  300,200", "wheel"};
        // While the peer's user has the mouse, the move is held back but the wheel still goes.
        QTest::newRow("the peer's user has the mouse: the wheel goes, its move waits")
            << QStringList {"hover 300 200", "peer", "wheel 600 500"} << QStringList {"move  300,200", "wheel"};
        // A trackpad scroll and a zoom each bring the pointer back from the edge before being
        // sent.
        QTest::newRow("a trackpad scroll and zoom")
            << QStringList {"hover 100 100", "exit 4 100", "pan 100 100", "exit 4 100", "zoom 100 100"}
            << QStringList {"move  100,100", "move  0,100", "move  100,100", "trackpad", "move  0,100", "move  100,100", "zoom"};
    }
    void pressLandsWhereThePointerIs()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, sent);
        InputFixture f;
        for (const QString& step : steps) {
            const QStringList part = step.split(' ');
            // Steps without coordinates get a null point.
            const QPointF at = part.size() == 3 ? QPointF(part[1].toDouble(), part[2].toDouble()) : QPointF();
            if (part[0] == "hover")
                f.model->onPointHoverImage(mouse(0, at.x(), at.y()));
            else if (part[0] == "down")
                f.model->onPointDownImage(mouse(1, at.x(), at.y()));
            else if (part[0] == "up")
                f.model->onPointUpImage(mouse(0, at.x(), at.y()));
            else if (part[0] == "exit")
                f.model->tryMoveEdgeOnExit(at);
            else if (part[0] == "covered")
                f.model->tryMoveEdgeOnExit(at, true);
            else if (part[0] == "refresh")
                f.model->refreshMousePos();
            else if (part[0] == "touch")
                f.model->handlePointerEvent(QStringLiteral("pan_start"), at);
            else if (part[0] == "cursor")
                f.model->moveMouse(at.x(), at.y());
            else if (part[0] == "wheel")
                f.model->onPointerSignalImage(QPointF(0, 120), at);
            else if (part[0] == "pan" || part[0] == "zoom") {
                f.model->onPointerPanZoomStart(at);
                // A pan has a delta and an unchanged scale of 1; a zoom has no delta and a scale
                // of 1.5.
                f.model->onPointerPanZoomUpdate(PanZoomInput {at, part[0] == "pan" ? QPointF(0, 3) : QPointF(), part[0] == "pan" ? 1.0 : 1.5});
            } else if (part[0] == "peer")
                f.session->peerMoved();
        }
        QStringList got;
        // Pointer texts are sorted by their type: a scale message counts as zoom, anything else as
        // touch.
        for (const QString& call : f.core->take()) {
            if (call.startsWith("pointer ")) {
                got << (call.contains(R"("t":"scale")") ? "zoom" : "touch");
                continue;
            }
            // mid(6) drops the "mouse " prefix, leaving the JSON body.
            const QJsonObject m = QJsonDocument::fromJson(call.mid(6).toUtf8()).object();
            const QString buttons = m.value("buttons").toString();
            // Wheel and trackpad go by their type, other non-empty types are button events, and
            // the rest are moves.
            if (m.value("type") == "wheel" || m.value("type") == "trackpad")
                got << m.value("type").toString();
            else if (m.contains("type") && !m.value("type").toString().isEmpty())
                got << buttons + ' ' + m.value("type").toString();
            else
                got << QStringLiteral("move %1 %2,%3").arg(buttons, m.value("x").toString(), m.value("y").toString());
        }
        QCOMPARE(got, sent);
    }

    // One mapping per row: canvas, pointer position and event, and the
    // message text ("" when nothing is sent).
    void mapping_data()
    {
        QTest::addColumn<ScrollStyle>("style");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<QSizeF>("view");
        QTest::addColumn<QRect>("display");
        QTest::addColumn<QPointF>("pos");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QString>("sent");
        // By default the canvas at scale 1 covers the display exactly.
        const QSizeF view(1920, 1080);
        const QRect display(0, 0, 1920, 1080);
        const QString move = "mousemove";
        // x is pos minus offset: 97 - 100 = -3, within 3 px left of the display, pulled to 0.
        QTest::newRow("3 px left of the display: at the edge")
            << ScrollStyle::scrollauto << 1.0 << QPointF(100, 0) << view << display << QPointF(97, 50) << move << 0
            << R"({"buttons":"","type":"","x":"0","y":"50"})";
        // 94 - 100 = -6 is too far out, so the move is dropped.
        QTest::newRow("6 px left of it: dropped")
            << ScrollStyle::scrollauto << 1.0 << QPointF(100, 0) << view << display << QPointF(94, 50) << move << 0 << "";
        // The same outside position still sends a left release, while a right release there is
        // dropped.
        QTest::newRow("a left release there: sent")
            << ScrollStyle::scrollauto << 1.0 << QPointF(100, 0) << view << display << QPointF(94, 50) << "mouseup" << 1
            << R"({"buttons":"left","type":"up","x":"0","y":"0"})";
        QTest::newRow("a right release there: dropped")
            << ScrollStyle::scrollauto << 1.0 << QPointF(100, 0) << view << display << QPointF(94, 50) << "mouseup" << 2 << "";
        // A y of -30 above the view is sent as row 0.
        QTest::newRow("above the view counts as its top row")
            << ScrollStyle::scrollauto << 1.0 << QPointF(0, 0) << view << display << QPointF(40, -30) << move << 0
            << R"({"buttons":"","type":"","x":"40","y":"0"})";
        // 958 / 0.5 = 1916, and being 2 px from the view's right edge adds 1, giving 1917; y is
        // 100 / 0.5 = 200.
        QTest::newRow("scale 0.5, 2 px from the right edge: +1")
            << ScrollStyle::scrollauto << 0.5 << QPointF(0, 0) << QSizeF(960, 540) << display << QPointF(958, 100) << move
            << 0 << R"({"buttons":"","type":"","x":"1917","y":"200"})";
        // 957 / 0.5 = 1914; 3 px from the edge gets no nudge.
        QTest::newRow("scale 0.5, 3 px from the edge: no nudge")
            << ScrollStyle::scrollauto << 0.5 << QPointF(0, 0) << QSizeF(960, 540) << display << QPointF(957, 100) << move
            << 0 << R"({"buttons":"","type":"","x":"1914","y":"200"})";
        // The display origin is added: 10 + 1920 = 1930.
        QTest::newRow("display origin added")
            << ScrollStyle::scrollauto << 1.0 << QPointF(0, 0) << view << QRect(1920, 0, 1280, 1024) << QPointF(10, 20)
            << move << 0 << R"({"buttons":"","type":"","x":"1930","y":"20"})";
        // Scroll bars add the scroll fraction times the display: 10 + 0.25 * 1920 = 490 and 20 +
        // 0.25 * 1080 = 290.
        QTest::newRow("scroll bars: scrolled fraction of the picture")
            << ScrollStyle::scrollbar << 1.0 << QPointF(0, 0) << QSizeF(960, 540) << display << QPointF(10, 20) << move << 0
            << R"({"buttons":"","type":"","x":"490","y":"290"})";
        // At scale 0.25 the picture is 480x270, centred in 960x540 with margins 240 and 135: (250
        // - 240) / 0.25 + 480 = 520 and (200 - 135) / 0.25 + 270 = 530.
        QTest::newRow("scroll bars: a picture narrower than the view is centred")
            << ScrollStyle::scrollbar << 0.25 << QPointF(0, 0) << QSizeF(960, 540) << display << QPointF(250, 200) << move
            << 0 << R"({"buttons":"","type":"","x":"520","y":"530"})";
        // A scale of 0 gives an infinite position, and the event is dropped.
        QTest::newRow("infinite scale: dropped")
            << ScrollStyle::scrollauto << 0.0 << QPointF(0, 0) << view << display << QPointF(10, 10) << move << 0 << "";
    }
    void mapping()
    {
        QFETCH(ScrollStyle, style);
        QFETCH(double, scale);
        QFETCH(QPointF, offset);
        QFETCH(QSizeF, view);
        QFETCH(QRect, display);
        QFETCH(QPointF, pos);
        QFETCH(QString, type);
        QFETCH(int, buttons);
        QFETCH(QString, sent);
        InputFixture f;
        InputCanvas& c = f.session->canvasState;
        c.scrollStyle = style;
        c.scale = scale;
        c.x = offset.x();
        c.y = offset.y();
        c.size = view;
        // The 0.25 scroll fractions matter only in the scroll-bar rows.
        c.scrollX = 0.25;
        c.scrollY = 0.25;
        c.display = Display {display.x(), display.y(), display.width(), display.height(), false};
        // handleMouse takes the event type names ("mousemove", "mouseup") and the buttons mask.
        f.model->handleMouse(MouseEvent {buttons, type}, pos);
        QCOMPARE(f.core->take(), sent.isEmpty() ? QStringList {} : QStringList {"mouse " + sent});
    }

    // The start at x -3 is snapped to 0 while y 2000 stays past the display. The update values are
    // truncated toward zero: -4.7 to -4, 2.9 to 2.
    void touchOutsideIsSentSnappedNotClamped()
    {
        InputFixture f;
        f.model->handlePointerEvent(QStringLiteral("pan_start"), QPointF(-3, 2000));
        f.model->handlePointerEvent(QStringLiteral("pan_update"), QPointF(-4.7, 2.9));
        QCOMPARE(f.core->take(), (QStringList {R"(pointer {"k":"touch","v":{"t":"pan_start","v":{"x":0,"y":2000}}})", R"(pointer {"k":"touch","v":{"t":"pan_update","v":{"x":-4,"y":2}}})"}));
    }

    void exitDrivesToTheNearestEdge_data()
    {
        QTest::addColumn<QPointF>("pos");
        QTest::addColumn<QString>("point");
        QTest::newRow("left") << QPointF(3, 500) << "0,500";
        // 1080 - 1070 leaves 10 px to the bottom, the nearest edge, so the move goes to 1079.
        QTest::newRow("bottom") << QPointF(900, 1070) << "900,1079";
        // (0,0) is as near the left as the top, so the point is sent unchanged.
        QTest::newRow("a tie moves nothing") << QPointF(0, 0) << "0,0";
    }
    void exitDrivesToTheNearestEdge()
    {
        QFETCH(QPointF, pos);
        QFETCH(QString, point);
        InputFixture f;
        f.model->tryMoveEdgeOnExit(pos);
        const QStringList xy = point.split(',');
        QCOMPARE(f.core->take(), QStringList {QStringLiteral(R"(mouse {"buttons":"","type":"","x":"%1","y":"%2"})").arg(xy[0], xy[1])});
    }

    // peerMoved starts a one-second guard on the fake clock. At 999 ms both the hover and the
    // touch start are dropped.
    void peerControlGuard()
    {
        InputFixture f;
        hover(f, 100, 100);
        f.session->peerMoved();
        f.timers->advance(999);
        f.model->onPointHoverImage(mouse(0, 500, 500));
        f.model->handlePointerEvent(QStringLiteral("pan_start"), QPointF(600, 600));
        QCOMPARE(f.core->take(), QStringList {});
        f.timers->advance(1);
        // After the second, moves within 12 px of the last seen one wait...
        f.model->onPointHoverImage(mouse(0, 612, 588));
        f.model->onPointHoverImage(mouse(0, 624, 600));
        QCOMPARE(f.core->take(), QStringList {});
        QVERIFY(!f.session->mouseControl);
        // ...a larger one passes and ends the guard.
        f.model->onPointHoverImage(mouse(0, 637, 600));
        f.model->onPointHoverImage(mouse(0, 638, 600));
        QCOMPARE(f.core->take(), (QStringList {R"(mouse {"buttons":"","type":"","x":"637","y":"600"})", R"(mouse {"buttons":"","type":"","x":"638","y":"600"})"}));
        QVERIFY(f.session->mouseControl);
        QCOMPARE(f.model->lastMousePos(), QPointF(638, 600));
    }

    void refreshSendsTheLastPosition()
    {
        InputFixture f;
        // No pointer seen yet: nothing to refresh, the canvas stays put.
        f.model->refreshMousePos();
        QCOMPARE(f.core->take(), QStringList {});
        QVERIFY(f.session->desktopMoves.isEmpty());
        hover(f, 40, 50);
        // The canvas at x -100 maps the hover at 40 to 40 - (-100) = 140.
        f.session->canvasState.x = -100;
        f.model->refreshMousePos();
        QCOMPARE(f.core->take(), QStringList {R"(mouse {"buttons":"","type":"","x":"140","y":"50"})"});
    }

    void wheel_data()
    {
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<QString>("sent");
        // The wheel's sign is flipped: a 120 notch down sends y -1, a 15 right sends x -1, and 0.5
        // sends 0.
        QTest::newRow("notch down") << QPointF(0, 120) << R"({"type": "wheel", "x": "0", "y": "-1"})";
        QTest::newRow("notch up") << QPointF(0, -120) << R"({"type": "wheel", "x": "0", "y": "1"})";
        QTest::newRow("to the right") << QPointF(15, 0) << R"({"type": "wheel", "x": "-1", "y": "0"})";
        QTest::newRow("less than one") << QPointF(0.5, 0) << R"({"type": "wheel", "x": "0", "y": "0"})";
    }
    void wheel()
    {
        QFETCH(QPointF, delta);
        QFETCH(QString, sent);
        InputFixture f;
        // The keyboard permission is off to show the wheel is sent regardless.
        f.session->keyboard = false; // the wheel has no permission test
        hover(f, 10, 10);
        // Ctrl is held, yet wheel messages carry no modifier fields.
        f.model->handleRawKeyEvent(linuxKey(RawKeyEvent::Kind::down, 29, Qt::Key_Control, Qt::ControlModifier));
        f.core->take();
        f.model->onPointerSignalImage(delta, QPointF(10, 10));
        QCOMPARE(f.core->take(), QStringList {"mouse " + sent});
    }

    // Each row: the peer platform, the pan deltas of successive updates
    // and the trackpad steps sent ("x,y").
    void trackpadPan_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QList<QPointF>>("deltas");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("too small") << "Windows" << QList<QPointF> {QPointF(0.05, 0)} << QStringList {};
        // Below one on both axes, the larger axis gets a step of one in its sign.
        QTest::newRow("a fraction gives one step on the larger axis")
            << "Windows" << QList<QPointF> {QPointF(0.3, 0.1)} << QStringList {"1,0"};
        // Equal magnitudes give the step to y.
        QTest::newRow("a tie goes to y") << "Windows" << QList<QPointF> {QPointF(-0.5, -0.5)} << QStringList {"0,-1"};
        // Whole deltas are truncated toward zero: 3.9 to 3, -2.2 to -2.
        QTest::newRow("whole deltas truncated") << "Windows" << QList<QPointF> {QPointF(3.9, -2.2)} << QStringList {"3,-2"};
        // On a Linux peer a remainder carries across updates: four deltas of 10 give two steps of
        // 1.
        QTest::newRow("linux keeps the remainder")
            << "Linux" << QList<QPointF> {QPointF(0, 10), QPointF(0, 10), QPointF(0, 10), QPointF(0, 10)}
            << QStringList {"0,1", "0,1"};
    }
    void trackpadPan()
    {
        QFETCH(QString, platform);
        QFETCH(QList<QPointF>, deltas);
        QFETCH(QStringList, steps);
        InputFixture f;
        f.session->platform = platform;
        hover(f, 10, 10);
        f.model->onPointerPanZoomStart(QPointF(10, 10));
        for (const QPointF& d : deltas)
            f.model->onPointerPanZoomUpdate(PanZoomInput {QPointF(10, 10), d, 1.0});
        QStringList expected;
        for (const QString& s : steps) {
            const QStringList xy = s.split(',');
            expected << QStringLiteral(R"(mouse {"type": "trackpad", "x": "%1", "y": "%2"})").arg(xy[0], xy[1]);
        }
        QCOMPARE(f.core->take(), expected);
    }

    // Scale 1.5 from 1 sends 500, the change times 1000. Then 1.2504 sends -249, truncated from
    // -249.6. Deltas are not sent while the scale changes; with the scale unchanged, the delta of
    // (0,2) goes out as trackpad, and the end sends 0.
    void trackpadZoom()
    {
        InputFixture f;
        hover(f, 10, 10);
        f.model->onPointerPanZoomStart(QPointF(10, 10));
        f.model->onPointerPanZoomUpdate(PanZoomInput {QPointF(10, 10), QPointF(5, 5), 1.5});
        f.model->onPointerPanZoomUpdate(PanZoomInput {QPointF(10, 10), QPointF(0, 0), 1.2504});
        f.model->onPointerPanZoomUpdate(PanZoomInput {QPointF(10, 10), QPointF(0, 2), 1.2504});
        f.model->onPointerPanZoomEnd(QPointF(10, 10));
        QCOMPARE(f.core->take(), (QStringList {R"(pointer {"k":"touch","v":{"t":"scale","v":500}})", R"(pointer {"k":"touch","v":{"t":"scale","v":-249}})", R"(mouse {"type": "trackpad", "x": "0", "y": "2"})", R"(pointer {"k":"touch","v":{"t":"scale","v":0}})"}));
        // No timer runs, so no fling was started.
        QCOMPARE(f.timers->running(), 0); // a last delta of 2 does not fling
    }

    // An Android peer gets touch pan messages with the delta, and no scale message even though the
    // scale is 2.
    void androidPeerGetsPanMessages()
    {
        InputFixture f;
        f.session->platform = QStringLiteral("Android");
        f.model->onPointerPanZoomStart(QPointF(10, 20));
        f.model->onPointerPanZoomUpdate(PanZoomInput {QPointF(10, 20), QPointF(40, 0), 2.0});
        f.model->onPointerPanZoomEnd(QPointF(50, 20));
        QCOMPARE(f.core->take(), (QStringList {R"(pointer {"k":"touch","v":{"t":"pan_start","v":{"x":10,"y":20}}})", R"(pointer {"k":"touch","v":{"t":"pan_update","v":{"x":40,"y":0}}})", R"(pointer {"k":"touch","v":{"t":"pan_end","v":{"x":50,"y":20}}})"}));
    }

    // An end after a delta of 30 starts a fling. Nothing is sent before 30 ms of the fake clock;
    // each 30 ms tick after that sends one trackpad step.
    void flingDecaysEvery30ms()
    {
        InputFixture f;
        f.model->onPointerPanZoomStart(QPointF(10, 10));
        f.model->onPointerPanZoomUpdate(PanZoomInput {QPointF(10, 10), QPointF(0, 30), 1.0});
        f.model->onPointerPanZoomEnd(QPointF(10, 10));
        f.core->take();
        QVERIFY(f.model->flingActive());
        f.timers->advance(29);
        QCOMPARE(f.core->take(), QStringList {});
        QStringList ys;
        for (int i = 0; i < 3; ++i) {
            f.timers->advance(30);
            const QStringList sent = f.core->take();
            QCOMPARE(sent.size(), 1);
            // Field 11 of the text split on quotes is the y value.
            ys << sent.first().section('"', 11, 11);
        }
        QCOMPARE(ys, (QStringList {"29", "28", "27"}));
        // Run out: the truncated step reaches 0 and the fling ends itself.
        f.timers->advance(30 * 200);
        QVERIFY(!f.model->flingActive());
        QCOMPARE(f.timers->running(), 0);
        QVERIFY(f.core->take().last().endsWith(R"("y": "1"})"));
    }

    // Four ways to stop a running fling: a touch press, a hover, a new gesture and leaving the
    // view.
    void flingStoppedByPress_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("press") << 0;
        QTest::newRow("hover") << 1;
        QTest::newRow("new gesture") << 2;
        QTest::newRow("leave") << 3;
    }
    void flingStoppedByPress()
    {
        QFETCH(int, how);
        InputFixture f;
        hover(f, 10, 10);
        f.model->onPointerPanZoomStart(QPointF(10, 10));
        f.model->onPointerPanZoomUpdate(PanZoomInput {QPointF(10, 10), QPointF(-30, 0), 1.0});
        f.model->onPointerPanZoomEnd(QPointF(10, 10));
        f.timers->advance(30);
        f.core->take();
        if (how == 0)
            f.model->onPointDownImage(PointerInput {PKind::touch, 1, QPointF(10, 10)});
        else if (how == 1)
            f.model->onPointHoverImage(mouse(0, 10, 10));
        else if (how == 2)
            f.model->onPointerPanZoomStart(QPointF(10, 10));
        else
            f.model->enterOrLeave(false);
        f.core->take();
        f.timers->advance(300);
        QCOMPARE(f.core->take(), QStringList {});
        // After the stop no timer runs, and 300 ms send nothing.
        QCOMPARE(f.timers->running(), 0);
    }

    // waitLastFlingDone ends a running fling at once and stops its timer.
    void newGestureEndCancelsTheLastFlingAtOnce()
    {
        InputFixture f;
        f.model->onPointerPanZoomStart(QPointF(10, 10));
        f.model->onPointerPanZoomUpdate(PanZoomInput {QPointF(10, 10), QPointF(0, 30), 1.0});
        f.model->onPointerPanZoomEnd(QPointF(10, 10));
        QVERIFY(f.model->flingActive());
        f.core->take();
        f.model->waitLastFlingDone();
        QVERIFY(!f.model->flingActive());
        QCOMPARE(f.timers->running(), 0);
        f.timers->advance(100);
        QCOMPARE(f.core->take(), QStringList {});
    }

    // With the keyboard permission off, sendMouse, tap, tapDown and moveMouse send nothing. Hover,
    // wheel, trackpad pan and scroll still go.
    void permissionOffSilencesNamedSendsOnly()
    {
        InputFixture f;
        f.session->keyboard = false;
        f.model->sendMouse(QStringLiteral("down"), MouseButtons::left);
        f.model->tap(MouseButtons::right);
        f.model->tapDown();
        f.model->moveMouse(5.9, 7.2);
        QCOMPARE(f.core->take(), QStringList {});
        f.model->onPointHoverImage(mouse(0, 3, 4));
        f.model->onPointerSignalImage(QPointF(0, 1), QPointF(3, 4));
        f.model->onPointerPanZoomUpdate(PanZoomInput {QPointF(3, 4), QPointF(2, 0), 1.0});
        f.model->scroll(3);
        QCOMPARE(f.core->take(), (QStringList {R"(mouse {"buttons":"","type":"","x":"3","y":"4"})", R"(mouse {"type": "wheel", "x": "0", "y": "-1"})", R"(mouse {"type": "trackpad", "x": "2", "y": "0"})", R"(mouse {"id":"123456789","type":"wheel","y":"3"})"}));
    }

    void namedSends()
    {
        InputFixture f;
        f.model->handleRawKeyEvent(linuxKey(RawKeyEvent::Kind::down, 42, Qt::Key_Shift, Qt::ShiftModifier));
        f.core->take();
        // tap sends a down and an up of its button; tapDown and tapUp use the left button.
        f.model->tap(MouseButtons::right);
        f.model->tapDown();
        f.model->tapUp();
        // moveMouse truncates 5.9 and -7.2 to 5 and -7; every named send carries the held shift.
        f.model->moveMouse(5.9, -7.2);
        QCOMPARE(f.core->take(), (QStringList {R"(mouse {"type":"down","buttons":"right","shift":"true"})", R"(mouse {"type":"up","buttons":"right","shift":"true"})", R"(mouse {"type":"down","buttons":"left","shift":"true"})", R"(mouse {"type":"up","buttons":"left","shift":"true"})", R"(mouse {"x":"5","y":"-7","shift":"true"})"}));
    }

    void enterAndLeave()
    {
        InputFixture f;
        f.model->handleRawKeyEvent(linuxKey(RawKeyEvent::Kind::down, 42, Qt::Key_Shift, Qt::ShiftModifier));
        f.core->take();
        // Enter keeps the shift flag; leave releases shift to the peer and clears the flag.
        f.model->enterOrLeave(true);
        QVERIFY(f.model->modifiers().shift);
        f.model->enterOrLeave(false);
        QVERIFY(!f.model->modifiers().shift);
        // The held Shift goes up on the peer before it is left.
        QCOMPARE(f.core->take(), (QStringList {"enter 1", "key VK_SHIFT 0 0 0 0 0 0", "enter 0"}));
    }

    void closedSessionSendsNothing()
    {
        InputFixture f;
        hover(f, 1, 1);
        // With the session closed, every kind of send, enter and leave included, sends nothing.
        f.session->open = false;
        f.model->onPointHoverImage(mouse(0, 3, 4));
        f.model->onPointerSignalImage(QPointF(0, 1), QPointF(3, 4));
        f.model->onPointerPanZoomUpdate(PanZoomInput {QPointF(3, 4), QPointF(2, 0), 1.5});
        f.model->tap(MouseButtons::left);
        f.model->moveMouse(1, 1);
        f.model->scroll(1);
        f.model->handlePointerEvent(QStringLiteral("pan_start"), QPointF(1, 1));
        f.model->enterOrLeave(false);
        QCOMPARE(f.core->take(), QStringList {});
    }

    void modelWithoutPortsIsInert()
    {
        // A model with all ports empty takes these calls without sending anything and still
        // reports the key handled.
        InputModel model {{}};
        model.onPointHoverImage(mouse(0, 1, 1));
        model.tap(MouseButtons::left);
        model.onPointerPanZoomEnd(QPointF());
        QCOMPARE(model.handleRawKeyEvent(RawKeyEvent {}), InputModel::KeyEventResult::handled);
    }
};

// Runs the pointer slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestInputPointer)
#include "test_input_pointer.moc"

// Real X11 key and mouse events, typed into a window by XTEST under its
// own Xvfb, reach the simulated peer with the X server's key codes and
// modifier states: read back through the control socket (tessaro-sim).
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "wait_until.h"
#include "x_input_focus.h"
#include "xvfb_display.h"

#include <functional>

namespace {

// The X key codes of the server's default (evdev, US) keymap.
constexpr int kcShiftL = 50, kcA = 38, kcF5 = 71;

QString binDir()
{
    return QCoreApplication::applicationDirPath();
}

QString tool(const QString& name)
{
    const QString beside = binDir() + QLatin1Char('/') + name;
    return QFile::exists(beside) ? beside : binDir() + QStringLiteral("/../bin/") + name;
}

QJsonArray keysOf(const QJsonArray& input)
{
    QJsonArray keys;
    for (const QJsonValue& v : input)
        if (v.toObject().value("kind").toString() == "key")
            keys.append(v);
    return keys;
}

// Whether the peer saw a button of the mouse go up.
// How often the peer was told the view was entered (or left).
int enterCount(const QJsonArray& input, bool enter)
{
    int n = 0;
    for (const QJsonValue& v : input)
        if (v.toObject().value("kind") == "enter" && v.toObject().value("enter").toBool() == enter)
            ++n;
    return n;
}

bool buttonReleased(const QJsonArray& input)
{
    for (const QJsonValue& v : input)
        if (v.toObject().value("kind") == "mouse" && v.toObject().value("type") == "up")
            return true;
    return false;
}

QString describe(const QJsonArray& a)
{
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Indented));
}

} // namespace

class TestInputXcb : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
            QSKIP("needs Xvfb and xdotool");
        QVERIFY(m_state.isValid());
        QVERIFY2(m_xvfb.start(), qPrintable(m_xvfb.error()));
        m_display = m_xvfb.display();
    }

    void cleanupTestCase()
    {
        stopView();
        m_xvfb.stop();
    }

    void cleanup() { stopView(); }

    void keysInLegacyMode()
    {
        startView("legacy");
        xdotool({"keydown", "shift", "key", "a", "keyup", "shift", "key", "F5", "key", "ISO_Level3_Shift"});
        const QJsonArray keys = waitForKeys(8);
        QCOMPARE(keys.size(), 8);
        const QStringList expected {
            // name down press alt ctrl shift command
            "VK_SHIFT 1 0 0 0 1 0",
            "VK_A 1 0 0 0 1 0",
            "VK_A 0 0 0 0 1 0",
            "VK_SHIFT 0 0 0 0 0 0",
            "VK_F5 1 0 0 0 0 0",
            "VK_F5 0 0 0 0 0 0",
            "RAlt 1 0 1 0 0 0",
            "RAlt 0 0 0 0 0 0",
        };
        QStringList got;
        for (const QJsonValue& v : keys) {
            const QJsonObject k = v.toObject();
            QCOMPARE(k.value("mode").toString(), "legacy");
            got << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                       .arg(k.value("name").toString())
                       .arg(int(k.value("down").toBool()))
                       .arg(int(k.value("press").toBool()))
                       .arg(int(k.value("alt").toBool()))
                       .arg(int(k.value("ctrl").toBool()))
                       .arg(int(k.value("shift").toBool()))
                       .arg(int(k.value("command").toBool()));
        }
        QCOMPARE(got, expected);
    }

    void keysInMapMode()
    {
        startView("map");
        // The first key still goes as legacy: the view asks for the mode
        // with it, and the answer applies from the next key. The rest is
        // typed once the answer is in: on a loaded machine it comes after
        // several keys.
        xdotool({"keydown", "shift"});
        QVERIFY(waitForMode("map"));
        xdotool({"key", "a", "keyup", "shift", "key", "F5", "key", "ISO_Level3_Shift"});
        const QJsonArray keys = waitForKeys(8);
        QCOMPARE(keys.size(), 8);
        // Shift goes up as it went down, a legacy key with its flag cleared.
        for (const int i : {0, 3}) {
            QVERIFY2(keys[i].toObject().value("mode").toString() == "legacy", qPrintable(describe(keys)));
            QCOMPARE(keys[i].toObject().value("name").toString(), "VK_SHIFT");
            QCOMPARE(keys[i].toObject().value("down").toBool(), i == 0);
            QCOMPARE(keys[i].toObject().value("shift").toBool(), i == 0);
        }
        struct Expect {
            int at;
            QString name;
            int platformCode;
            int positionCode;
            bool down;
        };
        const QList<Expect> expected {
            {1, "A", 0x41, kcA, true},
            {2, "A", 0x41, kcA, false},
            {4, "", 0xffc2, kcF5, true},
            {5, "", 0xffc2, kcF5, false},
        };
        for (int i = 0; i < expected.size(); ++i) {
            const QJsonObject k = keys[expected[i].at].toObject();
            QVERIFY2(k.value("mode").toString() == "map", qPrintable(describe(keys)));
            QCOMPARE(k.value("name").toString(), expected[i].name);
            QCOMPARE(k.value("platform_code").toInt(), expected[i].platformCode);
            QCOMPARE(k.value("position_code").toInt(), expected[i].positionCode);
            QCOMPARE(k.value("down").toBool(), expected[i].down);
            QCOMPARE(k.value("lock_modes").toInt(), 0);
        }
        // AltGr: the level-3 shift, by its keysym and its key's code.
        const QJsonObject altGr = keys[6].toObject();
        QCOMPARE(altGr.value("platform_code").toInt(), 0xfe03);
        QVERIFY(altGr.value("position_code").toInt() > 8);
        QCOMPARE(keys[7].toObject().value("position_code"), altGr.value("position_code"));
    }

    void mouseReachesThePeerAndItsPicture()
    {
        startView("legacy");
        xdotool({"mousemove", "--window", m_window, "100", "120", "sleep", "0.2", "mousemove", "--window", m_window, "130", "150",
                 "click", "1"});
        const QJsonObject session = waitForJournal(buttonReleased);
        QJsonArray moves;
        QStringList buttons;
        for (const QJsonValue& v : session.value("input").toArray()) {
            const QJsonObject e = v.toObject();
            if (e.value("kind") != "mouse")
                continue;
            if (e.value("type").toString().isEmpty())
                moves.append(e);
            else
                buttons << e.value("buttons").toString() + " " + e.value("type").toString();
        }
        QVERIFY2(!moves.isEmpty(), qPrintable(describe(session.value("input").toArray())));
        QCOMPARE(moves.last().toObject().value("x").toInt(), 130);
        QCOMPARE(moves.last().toObject().value("y").toInt(), 150);
        QCOMPARE(buttons, (QStringList {"left down", "left up"}));
        QCOMPARE(session.value("pointer").toObject(), (QJsonObject {{"x", 130}, {"y", 150}}));
    }

    void keyboardModeChangedThroughTheControlSocket()
    {
        startView("legacy");
        const QJsonObject before = control(R"({"sim":"keyboard_mode","mode":"map","reply":true,"session":"%1"})");
        QCOMPARE(before.value("keyboard_mode").toString(), "map");
        // The view learns the mode with its first key and uses it from the
        // next; the answer may come before or after the first key's release,
        // so the second key is pressed once the view has it.
        xdotool({"key", "a"});
        QVERIFY(waitForMode("map"));
        xdotool({"key", "a"});
        const QJsonArray keys = waitForKeys(4);
        QCOMPARE(keys.size(), 4);
        QStringList modes;
        for (const QJsonValue& v : keys)
            modes << v.toObject().value("mode").toString();
        // The first key goes up as it went down, whenever the answer came.
        QCOMPARE(modes, (QStringList {"legacy", "legacy", "map", "map"}));
    }

    // A key held down while another window has the focus, on through the
    // view taking it: the server repeats it to the view as plain presses,
    // which are not the peer's, nor is its release; the next key is.
    void keyHeldAsTheViewTakesTheFocus_data()
    {
        QTest::addColumn<QString>("keyboardMode");
        QTest::newRow("legacy") << "legacy";
        QTest::newRow("map") << "map";
    }
    void keyHeldAsTheViewTakesTheFocus()
    {
        QFETCH(QString, keyboardMode);
        startView(keyboardMode);
        // A key first, so that the view knows the mode.
        xdotool({"key", "c"});
        QCOMPARE(waitForKeys(2).size(), 2);
        if (keyboardMode == "map")
            QVERIFY(waitForMode("map"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        // The focus on the root window and the pointer off the view: the
        // keys go to no program's window.
        const QString root = rootWindow();
        QVERIFY(!root.isEmpty());
        xdotool({"mousemove", "1010", "750"});
        QVERIFY2(testing::focusXWindow(root, env), qPrintable("the focus stays on " + testing::xInputFocus(env)));
        const auto left = [](const QJsonArray& input) { return enterCount(input, false) >= 1; };
        QVERIFY2(left(waitForJournal(left).value("input").toArray()), "the view was not left");
        // Held long enough for the server to repeat it, before and after.
        xdotool({"keydown", "a", "sleep", "0.8"});
        QVERIFY2(testing::focusXWindow(m_window, env), qPrintable("the focus stays on " + testing::xInputFocus(env)));
        xdotool({"sleep", "1", "keyup", "a", "key", "b"});
        // The keys after the first one's: the first release among them
        // ends the wait.
        const auto after = [](const QJsonArray& input) { return QJsonArray::fromVariantList(keysOf(input).toVariantList().mid(2)); };
        const QJsonArray keys = after(waitForJournal([&](const QJsonArray& input) {
                                          for (const QJsonValue& k : after(input))
                                              if (!k.toObject().value("down").toBool())
                                                  return true;
                                          return false;
                                      }).value("input")
                                          .toArray());
        QVERIFY2(keys.size() == 2, qPrintable(describe(keys)));
        const QString b = keyboardMode == "map" ? "b" : "VK_B";
        QCOMPARE(keys[0].toObject().value("name").toString(), b);
        QVERIFY(keys[0].toObject().value("down").toBool());
        QCOMPARE(keys[1].toObject().value("name").toString(), b);
        QVERIFY(!keys[1].toObject().value("down").toBool());
    }

private:
    // The answer for the view's session to a control message ("%1" stands
    // for the session).
    QJsonObject control(const char* message)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TESSARO_STATE_DIR", m_state.path());
        p.setProcessEnvironment(env);
        p.start(tool("tessaro-sim"), {QString::fromUtf8(message).arg(m_session), "remote,1"});
        if (!p.waitForFinished(10000))
            return {};
        QJsonObject found;
        for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
            const QJsonArray sessions = QJsonDocument::fromJson(line).object().value("sessions").toArray();
            if (!sessions.isEmpty())
                found = sessions.first().toObject();
        }
        return found;
    }

    void startView(const QString& keyboardMode)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("TESSARO_STATE_DIR", m_state.path());
        env.insert("TESSARO_SIM_PEER", "1");
        env.insert("TESSARO_SIM_DISPLAY", "640x480");
        env.insert("TESSARO_SIM_FPS", "20");
        env.insert("TESSARO_SIM_CURSOR_MOVES", "0");
        env.insert("TESSARO_SIM_KEYBOARD_MODE", keyboardMode);
        m_view.setProcessEnvironment(env);
        m_view.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_view.start(tool("input_test_view"), QStringList());
        QVERIFY(m_view.waitForStarted(30000));
        m_out.clear();
        QTRY_VERIFY_WITH_TIMEOUT(viewOutput().contains('\n'), 60000);
        QVERIFY2(m_out.startsWith("ready "), m_out.constData());
        m_session = QString::fromUtf8(m_out.left(m_out.indexOf('\n')).mid(6).trimmed());
        QProcess search;
        search.setProcessEnvironment(env);
        search.start("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Input test view$"});
        QVERIFY(search.waitForFinished(30000));
        m_window = QString::fromUtf8(search.readAllStandardOutput()).split('\n').value(0).trimmed();
        QVERIFY(!m_window.isEmpty());
        // No window manager: the window is given the focus directly.
        QVERIFY2(testing::focusXWindow(m_window, env), qPrintable("the focus stays on " + testing::xInputFocus(env)));
    }

    void stopView()
    {
        if (m_view.state() == QProcess::NotRunning)
            return;
        m_view.terminate();
        if (!m_view.waitForFinished(5000))
            m_view.kill();
    }

    void xdotool(const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        p.setProcessEnvironment(env);
        p.start("xdotool", args);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
    }

    // The root window, as xdotool and the server's focus name it.
    QString rootWindow()
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        p.setProcessEnvironment(env);
        p.start("xwininfo", {"-root"});
        if (!p.waitForFinished(10000))
            return {};
        const QRegularExpressionMatch m = QRegularExpression("Window id: (0x[0-9a-f]+)").match(QString::fromUtf8(p.readAllStandardOutput()));
        bool ok = false;
        const qulonglong id = m.captured(1).toULongLong(&ok, 16);
        return ok ? QString::number(id) : QString();
    }

    // What the view printed so far.
    QByteArray viewOutput() { return m_out += m_view.readAllStandardOutput(); }

    // Whether the view's input model came to use `mode` for its keys.
    bool waitForMode(const QString& mode)
    {
        return waitUntil([&] { return viewOutput().contains("keyboard mode " + mode.toUtf8() + '\n'); }, 30000);
    }

    // The view's session as the control socket tells it, once its peer's
    // journal is `enough`; as it is after 30 s otherwise, for the test to
    // tell what came. Keys and pointer moves are journaled in the order the
    // view handles them, which a loaded machine spreads out, and the pointer
    // left inside the window by an earlier test can add moves of its own:
    // each wait asks for what it needs, not for a number of entries.
    QJsonObject waitForJournal(const std::function<bool(const QJsonArray&)>& enough)
    {
        QJsonObject found;
        waitUntil(
            [&] {
                found = control(R"({"sim":"input_journal","reply":true,"session":"%1"})");
                return enough(found.value("input").toArray());
            },
            30000);
        return found;
    }

    // The keys the peer journaled, once there are at least `count`.
    QJsonArray waitForKeys(int count)
    {
        return keysOf(waitForJournal([count](const QJsonArray& input) { return keysOf(input).size() >= count; }).value("input").toArray());
    }

    QTemporaryDir m_state;
    QString m_display;
    testing::XvfbDisplay m_xvfb {QSize(1024, 768)};
    QProcess m_view;
    QByteArray m_out;
    QString m_session;
    QString m_window;
};

QTEST_GUILESS_MAIN(TestInputXcb)
#include "test_input_xcb.moc"

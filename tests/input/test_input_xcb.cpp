// Real X11 key and mouse events, typed into a window by XTEST under its
// own Xvfb, reach the simulated peer with the X server's key codes and
// modifier states: read back through the control socket (tessaro-sim).
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "xvfb_display.h"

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
        const QJsonArray keys = keysOf(waitForInput(8).value("input").toArray());
        QCOMPARE(keys.size(), 8);
        const QStringList expected {
            // name down press alt ctrl shift command
            "VK_SHIFT 1 0 0 0 1 0", "VK_A 1 0 0 0 1 0", "VK_A 0 0 0 0 1 0", "VK_SHIFT 0 0 0 0 0 0",
            "VK_F5 1 0 0 0 0 0",    "VK_F5 0 0 0 0 0 0", "RAlt 1 0 1 0 0 0", "RAlt 0 0 0 0 0 0",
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
        xdotool({"keydown", "shift", "key", "a", "keyup", "shift", "key", "F5", "key", "ISO_Level3_Shift"});
        const QJsonArray keys = keysOf(waitForInput(8).value("input").toArray());
        QCOMPARE(keys.size(), 8);
        // The first key still goes as legacy: the mode applies from the next.
        QCOMPARE(keys[0].toObject().value("mode").toString(), "legacy");
        QCOMPARE(keys[0].toObject().value("name").toString(), "VK_SHIFT");
        struct Expect {
            QString name;
            int platformCode;
            int positionCode;
            bool down;
        };
        const QList<Expect> expected {
            {"A", 0x41, kcA, true},     {"A", 0x41, kcA, false},     {"", 0xffe1, kcShiftL, false},
            {"", 0xffc2, kcF5, true},   {"", 0xffc2, kcF5, false},
        };
        for (int i = 0; i < expected.size(); ++i) {
            const QJsonObject k = keys[i + 1].toObject();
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
        const QJsonObject session = waitForInput(3);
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
        // so the second key is pressed once the first has reached the peer.
        xdotool({"key", "a"});
        waitForInput(2);
        xdotool({"key", "a"});
        const QJsonArray keys = keysOf(waitForInput(4).value("input").toArray());
        QCOMPARE(keys.size(), 4);
        QStringList modes;
        for (const QJsonValue& v : keys)
            modes << v.toObject().value("mode").toString();
        QCOMPARE(modes.first(), QStringLiteral("legacy"));
        QCOMPARE(modes.mid(2), (QStringList {"map", "map"}));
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
        QVERIFY(m_view.waitForStarted(5000));
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += m_view.readAllStandardOutput()).contains('\n'), 15000);
        QVERIFY2(out.startsWith("ready "), out.constData());
        m_session = QString::fromUtf8(out.mid(6).trimmed());
        QProcess search;
        search.setProcessEnvironment(env);
        search.start("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Input test view$"});
        QVERIFY(search.waitForFinished(10000));
        m_window = QString::fromUtf8(search.readAllStandardOutput()).split('\n').value(0).trimmed();
        QVERIFY(!m_window.isEmpty());
        // No window manager: the window is given the focus directly.
        xdotool({"windowfocus", "--sync", m_window});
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

    // The view's session as the control socket tells it, once its peer
    // journaled at least `entries` keys or mouse messages.
    QJsonObject waitForInput(int entries)
    {
        QJsonObject found;
        auto count = [&] {
            found = control(R"({"sim":"input_journal","reply":true,"session":"%1"})");
            int n = 0;
            for (const QJsonValue& v : found.value("input").toArray())
                n += v.toObject().value("kind") == "key" || v.toObject().value("kind") == "mouse" ? 1 : 0;
            return n >= entries;
        };
        for (int i = 0; i < 100 && !count(); ++i)
            QTest::qWait(100);
        return found;
    }

    QTemporaryDir m_state;
    QString m_display;
    testing::XvfbDisplay m_xvfb {QSize(1024, 768)};
    QProcess m_view;
    QString m_session;
    QString m_window;
};

QTEST_GUILESS_MAIN(TestInputXcb)
#include "test_input_xcb.moc"

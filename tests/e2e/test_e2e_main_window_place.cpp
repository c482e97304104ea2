// The main window keeps its place, under the test's own X server with a
// window manager (openbox) and a system tray, so that closing the window
// hides it: the user drags it by its title bar (real X input), closes it,
// and a second scripts/start shows it again, each time where the user left
// it, and the place saved is that one.
#include <QTest>

#include "isolated_instance.h"
#include "wait_until.h"
#include "x_window_manager.h"
#include "xvfb_display.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <memory>

namespace {

// A system tray as far as Qt asks for one: the owner of the screen's tray
// selection (no icon is ever shown in it).
class TrayOwner {
public:
    ~TrayOwner()
    {
        if (connection_)
            xcb_disconnect(connection_);
    }

    bool start(const QString& display)
    {
        int screenNumber = 0;
        connection_ = xcb_connect(display.toLocal8Bit().constData(), &screenNumber);
        if (!connection_ || xcb_connection_has_error(connection_))
            return false;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&screens);
        const xcb_window_t window = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screenNumber);
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, name.size(), name.constData()), nullptr);
        if (!atom)
            return false;
        const xcb_atom_t selection = atom->atom;
        free(atom);
        xcb_set_selection_owner(connection_, window, selection, XCB_CURRENT_TIME);
        xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection), nullptr);
        const bool owned = owner && owner->owner == window;
        free(owner);
        return owned;
    }

private:
    xcb_connection_t* connection_ = nullptr;
};

} // namespace

class TestE2eMainWindowPlace : public QObject {
    Q_OBJECT
    testing::XvfbDisplay xvfb;
    QTemporaryDir home;
    std::unique_ptr<testing::IsolatedInstance> instance;
    std::unique_ptr<testing::XWindowManager> wm;
    TrayOwner tray;

    QString log() { return QString::fromUtf8(instance->output()); }

    // Where the window is on the screen, as X has it.
    QPoint placeOf(const QString& window) const
    {
        const auto m = QRegularExpression(QStringLiteral("Position: (-?\\d+),(-?\\d+)")).match(instance->query({"getwindowgeometry", window}));
        return m.hasMatch() ? QPoint(m.captured(1).toInt(), m.captured(2).toInt()) : QPoint(-1, -1);
    }

    // The place the main window's record keeps.
    QPoint savedPlace() const
    {
        QFile f(instance->path("state/local_ui.json"));
        if (!f.open(QIODevice::ReadOnly))
            return QPoint(-1, -1);
        const QJsonObject record = QJsonDocument::fromJson(QJsonDocument::fromJson(f.readAll()).object().value("wm_Main").toString().toUtf8()).object();
        if (!record.contains("offsetWidth") || !record.contains("offsetHeight"))
            return QPoint(-1, -1);
        return QPoint(record.value("offsetWidth").toInt(), record.value("offsetHeight").toInt());
    }

    bool visible(const QString& window) const { return instance->visibleWindows().contains(window); }

private slots:
    void initTestCase()
    {
        if (!testing::XWindowManager::available())
            QSKIP("needs openbox");
        for (const char* tool : {"Xvfb", "xdotool"})
            QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(), qPrintable(QStringLiteral("needs %1").arg(tool)));
        for (const char* file : {"vantiro", "vantiro-hand-over", "libdeskui.so", "libtessaro.so", "vantiro-servers"})
            QVERIFY2(QFile::exists(testing::built(file)), qPrintable(QStringLiteral("%1 is not built").arg(file)));
        QVERIFY(home.isValid());
        QVERIFY2(xvfb.start(), qPrintable(xvfb.error()));
        instance = std::make_unique<testing::IsolatedInstance>(testing::built("vantiro"), home.path(), xvfb.display());
        instance->env.insert("BUILD_DIR", QDir(QCoreApplication::applicationDirPath() + "/..").absolutePath());
        for (const char* name : {"TESSARO_SIM_CURSOR_MOVES", "TESSARO_SIM_CURSOR_EVERY_MS", "VANTIRO_STANDIN_SERVERS", "VANTIRO_SERVERS_PORT",
                                 "VANTIRO_QR_CONFIRM_MS", "VANTIRO_OFFER_UPDATE", "DISABLE_BRISKO_RESTORE_WINDOW_POSITION"})
            instance->env.remove(name);
        instance->env.insert("TESSARO_SIM_PEER", "0");
        wm = std::make_unique<testing::XWindowManager>(instance->env);
        QVERIFY2(wm->start(), wm->output().constData());
        QVERIFY2(tray.start(xvfb.display()), "could not own the tray selection");
    }

    void hiddenAndShownBySecondStartsItStaysWhereTheUserLeftIt()
    {
        QVERIFY(instance->startThrough(QStringLiteral(VANTIRO_SOURCE_DIR "/scripts/start")));
        const QString window = instance->waitForWindow(60000, QSize(800, 500));
        QVERIFY2(!window.isEmpty(), qPrintable("the main window did not come:\n" + log()));
        // The first save names where it opened.
        QVERIFY2(waitUntil([&] { return savedPlace() == placeOf(window); }), qPrintable(log()));
        const QPoint opened = placeOf(window);

        // Dragged by its title bar, as a user does: pressed, moved in
        // steps, released, until the window manager has moved it.
        QPoint left;
        QVERIFY2(waitUntil(
                     [&] {
                         const QPoint at = placeOf(window);
                         instance->run("xdotool", {"mousemove", QString::number(at.x() + 400), QString::number(at.y() + 12), "mousedown", "1"});
                         for (int step = 0; step < 10; ++step)
                             instance->run("xdotool", {"mousemove_relative", "--", "9", "7"});
                         instance->run("xdotool", {"mouseup", "1"});
                         return waitUntil([&] { return (left = placeOf(window)) != opened; }, 3000);
                     },
                     30000),
                 "the window could not be dragged");
        QVERIFY2(waitUntil([&] { return savedPlace() == left; }), qPrintable(QStringLiteral("saved: %1,%2").arg(savedPlace().x()).arg(savedPlace().y())));

        for (int round = 0; round < 3; ++round) {
            // Its own close button hides it (there is a tray to bring it back).
            instance->click(805, 13, window);
            QVERIFY2(waitUntil([&] { return !visible(window); }), qPrintable(log().right(3000)));
            QProcess second;
            second.setProcessEnvironment(instance->env);
            second.setProcessChannelMode(QProcess::MergedChannels);
            second.start(QStringLiteral(VANTIRO_SOURCE_DIR "/scripts/start"), QStringList());
            QVERIFY(second.waitForFinished(60000));
            QVERIFY2(second.exitCode() == 0, second.readAll().constData());
            QVERIFY2(waitUntil([&] { return visible(window) && placeOf(window) == left; }),
                     qPrintable(QStringLiteral("round %1: shown at %2,%3, left at %4,%5")
                                    .arg(round)
                                    .arg(placeOf(window).x())
                                    .arg(placeOf(window).y())
                                    .arg(left.x())
                                    .arg(left.y())));
        }
        QCOMPARE(savedPlace(), left);
    }

    void cleanupTestCase()
    {
        if (instance)
            instance->stop();
        if (wm)
            wm->stop();
        xvfb.stop();
    }
};

QTEST_GUILESS_MAIN(TestE2eMainWindowPlace)
#include "test_e2e_main_window_place.moc"

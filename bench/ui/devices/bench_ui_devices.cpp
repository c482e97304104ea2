// The device list of 5,000 recent devices and the remote toolbar, offscreen
// with real widgets:
//   - the list's first draw (made, shown, filled, painted);
//   - a click on a row, an online update of all, a search keystroke that
//     narrows and one that widens, each until painted;
//   - resident memory with 5,000 devices against the empty list;
//   - the widgets made per quality report, and its time, with the quality
//     panel and the toolbar following the report as the remote page wires
//     them.
//   - 2,000 devices of which two have an alias and a host name of 10 MB
//     (of letters, of quotes and backslashes, of U+0001), beside the same
//     list with short ones: the list opened (made, filled from the event's
//     text, drawn) and the click on a row after it;
//   - the rename dialog opened for a device whose note name is 10 MB,
//     beside a short one.
// Medians of repeated runs, wall and CPU time in ms; usage:
//   bench_ui_devices [runs] [devices]
#include "bench_clock.h"
#include "bench_devices_stores.h"
#include "device_list_core_port.h"
#include "device_list_item_model.h"
#include "device_list_panel.h"
#include "device_list_ui_port.h"
#include "device_list_view.h"
#include "device_peer_search_text.h"
#include "dialog_port.h"
#include "flat_json.h"
#include "overlay_dialog_manager.h"
#include "quality_monitor.h"
#include "quality_monitor_model.h"
#include "recording_clock.h"
#include "remote_core_port.h"
#include "remote_toolbar.h"
#include "remote_toolbar_model.h"
#include "shared_registry.h"
#include "toolbar_state.h"
#include "widget_births.h"

#include <QApplication>
#include <QChildEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

class NoCore : public DeviceListCorePort {
public:
    // What every device has stored as its note name.
    QString alias;

    bool registerEventHandler(const QString&, const QString&, Handler) override { return true; }
    void unregisterEventHandler(const QString&, const QString&) override { }
    QCoro::Task<> mainLoadRecentPeers() override { co_return; }
    QCoro::Task<QString> mainGetPeerOption(QString, QString) override
    {
        const QString copy = alias; // a member would be moved out
        co_return copy;
    }
    QCoro::Task<> mainSetPeerAlias(QString, QString) override { co_return; }
    QCoro::Task<QStringList> mainGetFav() override { co_return QStringList(); }
    QCoro::Task<> mainStoreFav(QStringList) override { co_return; }
    QCoro::Task<> mainRemovePeer(QString) override { co_return; }
    QCoro::Task<QString> mainGetPermanentPassword() override { co_return QString(); }
};

class NoUi : public DeviceListUiPort {
public:
    bool signedIn() override { return false; }
    void showLogin() override { }
    QCoro::Task<> connect(QString, bool) override { co_return; }
    void toast(const QString&) override { }
    void copyText(const QString&) override { }
};

using testing::WidgetBirths;

double rssMb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.value(1).toDouble() * 4096 / (1024.0 * 1024.0);
}

struct Sample {
    std::vector<double> wall, cpu;
};
std::map<std::string, Sample> g_samples;
std::vector<std::string> g_order;

// Runs the step and lets the window paint what it changed.
void measure(const std::string& name, const std::function<void()>& step)
{
    if (!g_samples.count(name))
        g_order.push_back(name);
    QElapsedTimer t;
    const double c0 = cpuMs();
    t.start();
    step();
    QCoreApplication::processEvents();
    const double wall = t.nsecsElapsed() / 1e6;
    g_samples[name].wall.push_back(wall);
    g_samples[name].cpu.push_back(cpuMs() - c0);
}

// `huge` (none: short ones) as the alias and host name of the 2nd and the
// 4th device.
QString peersText(int n, const QString& huge = QString())
{
    QJsonArray peers;
    const char* platforms[] = {"Windows", "macOS", "Linux"};
    for (int i = 0; i < n; ++i)
        peers.append(QJsonObject {{"id", QString::number(100000000 + i * 7919)},
                                  {"hash", ""},
                                  {"username", "user"},
                                  {"hostname", (i == 1 || i == 3) && !huge.isEmpty() ? huge + QString::number(i) : QStringLiteral("host-%1").arg(i)},
                                  {"platform", platforms[i % 3]},
                                  {"alias", (i == 1 || i == 3) && !huge.isEmpty() ? QString::number(i) + huge : i % 4 ? QString()
                                                                                                                      : QStringLiteral("设备 %1").arg(i)},
                                  {"tags", QJsonArray()},
                                  {"forceAlwaysRelay", "false"},
                                  {"rdpPort", ""},
                                  {"rdpUsername", ""}});
    return QString::fromUtf8(QJsonDocument(peers).toJson(QJsonDocument::Compact));
}

class HostDialogs : public DialogPort {
public:
    explicit HostDialogs(QWidget* host) :
        host_(host) { }
    QWidget* rootOverlay() override { return host_; }

private:
    QWidget* host_;
};

DeviceListModel::Services services(std::shared_ptr<DevicePeerSearchText> search, std::shared_ptr<NoCore> core = std::make_shared<NoCore>())
{
    DeviceListModel::Services s;
    s.core = std::move(core);
    s.ui = std::make_shared<NoUi>();
    s.search = std::move(search);
    return s;
}

void click(QWidget* w, QPoint at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(w, &release);
}

void key(QWidget* w, int code, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The rig's session: two displays and the codec of the quality model's
// last report; nothing else happens in it.
class QualitySession : public ToolbarSessionPort {
public:
    explicit QualitySession(const QualityMonitorModel& model) :
        model_(model) { }
    QUuid sessionId() const override { return {}; }
    bool recording() const override { return false; }
    void toggleRecording() override { }
    std::optional<QString> codecFormat() const override { return model_.data().codecFormat; }
    QMap<QString, bool> permissions() const override { return {}; }
    int displayCount() const override { return 2; }
    bool privacyMode() const override { return false; }
    int currentDisplay() const override { return 0; }
    void refreshMousePos() override { }
    void openFileTransfer() override { }
    void toggleChat(std::optional<QPoint>) override { }
    void afterQualityToggle() override { }
    void updateViewStyle() override { }
    void clientClose() override { }
    void recordFinished(const QString&) override { }

private:
    const QualityMonitorModel& model_;
};

// A toolbar whose session reads the quality model, refreshed on each of
// its reports beside the quality panel, as a remote page does.
struct QualityRig {
    QualityMonitorModel model;
    QWidget host;
    QualityMonitor* panel = nullptr;
    RemoteToolbar* toolbar = nullptr;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The list prints a line per change; the figures are the output here.
    printWarningsOnly();
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    const int devices = argc > 2 ? std::max(1, atoi(argv[2])) : 5000;
    const QString text = peersText(devices);
    QStringList allIds;
    for (int i = 0; i < devices; ++i)
        allIds << QString::number(100000000 + i * 7919);
    const QString onlineAll = allIds.join(',');

    QWidget window;
    window.resize(820, 550);
    window.show();
    settle();
    auto search = std::make_shared<DevicePeerSearchText>();

    // Memory: the empty list shown and drawn, then the same list filled.
    double rssEmpty = 0, rssFull = 0;
    {
        auto* panel = new DeviceListPanel(services(search), nullptr, &window);
        panel->resize(620, 550);
        panel->show();
        settle();
        window.repaint();
        rssEmpty = rssMb();
        panel->model().recentPeers().updatePeers({{"peers", text}});
        settle();
        window.repaint();
        rssFull = rssMb();
        delete panel;
        settle();
    }

    int clicksLost = 0;
    for (int r = 0; r < runs; ++r) {
        DeviceListPanel* panel = nullptr;
        measure("first draw", [&] {
            panel = new DeviceListPanel(services(search), nullptr, &window);
            panel->resize(620, 550);
            panel->show();
            panel->model().recentPeers().updatePeers({{"peers", text}});
            QCoreApplication::processEvents();
            window.repaint();
        });
        settle();
        QWidget* viewport = panel->view()->viewport();
        for (int i = 0; i < 3; ++i) {
            const int row = 1 + (r + i) % 8;
            const QPoint at = panel->view()->visualRect(panel->rows()->index(row)).center();
            measure("row click", [&] { click(viewport, at); });
            clicksLost += panel->model().deviceIndex.selectedIndex() == row ? 0 : 1;
        }
        measure("online update of all", [&] {
            panel->model().recentPeers().updateOnlineState({{"onlines", (r % 2) ? QString() : onlineAll}, {"offlines", (r % 2) ? onlineAll : QString()}});
        });
        auto* field = panel->findChild<QLineEdit*>(QStringLiteral("searchField"));
        measure("search keystroke, narrowing", [&] { key(field, Qt::Key_7, QStringLiteral("7")); });
        measure("search keystroke, widening", [&] { key(field, Qt::Key_Backspace, QString()); });
        delete panel;
        settle();
    }

    // Two names of 10 MB among 2,000 devices, beside short ones.
    {
        const int many = std::min(devices, 2000);
        // The event's text as the core hands it over, decoded as the
        // instance's event stream decodes it.
        const auto eventOf = [](const QString& peers) {
            return QString::fromUtf8(QJsonDocument(QJsonObject {{"name", "load_recent_peers"}, {"peers", peers}}).toJson(QJsonDocument::Compact));
        };
        // Names that are all escapes in the event's text: a quote or a
        // backslash is written as four units there, U+0001 as seven.
        QString quotes(10 * 1000 * 1000, QLatin1Char('"'));
        for (int i = 1; i < quotes.size(); i += 2)
            quotes[i] = QLatin1Char('\\');
        const std::vector<std::pair<std::string, QString>> lists {
            {"two 10 MB names", eventOf(peersText(many, QString(10 * 1000 * 1000, QLatin1Char('n'))))},
            {"two 10 MB names of quotes and backslashes", eventOf(peersText(many, quotes))},
            {"two 10 MB names of U+0001", eventOf(peersText(many, QString(10 * 1000 * 1000, QChar(1))))},
            {"short names", eventOf(peersText(many))},
        };
        quotes.clear();
        for (int r = 0; r < std::min(runs, 5); ++r) {
            for (const auto& [kind, list] : lists) {
                DeviceListPanel* panel = nullptr;
                const std::string tag = std::to_string(many) + " devices, " + kind;
                measure(tag + ": opened", [&] {
                    panel = new DeviceListPanel(services(search), nullptr, &window);
                    panel->resize(620, 550);
                    panel->show();
                    panel->model().recentPeers().updatePeers(readJsonEventMap(list, nullptr, kNestedRecordLists).value_or(QVariantMap {}));
                    QCoreApplication::processEvents();
                    window.repaint();
                });
                settle();
                // The row of the 4th device (a huge one) after the 2nd.
                const int row = std::min(3, panel->rows()->rowCount() - 1);
                const QPoint at = panel->view()->visualRect(panel->rows()->index(row)).center();
                measure(tag + ": next row click", [&] {
                    click(panel->view()->viewport(), at);
                    window.repaint();
                });
                clicksLost += panel->model().deviceIndex.selectedIndex() == row ? 0 : 1;
                delete panel;
                settle();
            }
        }
    }

    // The rename dialog of a device whose stored note name is 10 MB,
    // beside a short one: opened (the name read, the dialog made and
    // drawn).
    {
        rx::SharedRegistry::instance().put<DialogPort>(std::make_shared<HostDialogs>(&window));
        auto dialogs = std::make_shared<OverlayDialogManager>();
        auto core = std::make_shared<NoCore>();
        auto* panel = new DeviceListPanel(services(search, core), dialogs, &window);
        panel->resize(620, 550);
        panel->show();
        panel->model().recentPeers().updatePeers({{"peers", peersText(10)}});
        settle();
        const QString huge(10 * 1000 * 1000, QLatin1Char('n'));
        for (int r = 0; r < std::min(runs, 5); ++r) {
            for (const bool big : {true, false}) {
                core->alias = big ? huge : QStringLiteral("设备 1");
                measure(big ? "rename dialog, a 10 MB note name: opened" : "rename dialog, a short note name: opened", [&] {
                    panel->openRename(QStringLiteral("100007919"));
                    QCoreApplication::processEvents();
                    window.repaint();
                });
                clicksLost += window.findChild<QLineEdit*>(QStringLiteral("renameEntry")) ? 0 : 1;
                dialogs->dismissAll();
                settle();
            }
        }
        delete panel;
        settle();
    }

    // Quality reports.
    int births = 0;
    const int reports = 200;
    {
        QualityRig rig;
        rig.host.resize(900, 600);
        rig.panel = new QualityMonitor(&rig.model, &rig.host);
        auto state = std::make_shared<ToolbarState>(nullptr);
        rig.toolbar = new RemoteToolbar(std::make_shared<QualitySession>(rig.model), state, std::make_shared<RemoteToolbarModel>(state, nullptr), std::make_shared<RecordingClock>(nullptr),
                                        nullptr, &rig.host);
        QObject::connect(&rig.model, &QualityMonitorModel::changed, rig.toolbar, [&rig] { rig.toolbar->refresh(); });
        rig.host.show();
        settle();
        WidgetBirths counter;
        const char* codecs[] = {"VP9", "H264", "AV1", "H265"};
        for (int i = 0; i < reports; ++i) {
            measure("quality report", [&] {
                rig.model.updateQualityStatus({{"speed", QStringLiteral("%1kB/s").arg(100 + i)},
                                               {"fps", QString::number(20 + i % 11)},
                                               {"delay", QString::number(10 + i % 40)},
                                               {"target_bitrate", QString::number(2000 + i)},
                                               {"codec_format", QString::fromLatin1(codecs[(i / 10) % 4])}});
            });
        }
        births = counter.count;
    }

    std::printf("device list: %d devices, %d runs (3 clicks each); medians\n\n", devices, runs);
    std::printf("| step | wall ms | CPU ms |\n|---|---|---|\n");
    for (const std::string& name : g_order)
        std::printf("| %s | %.2f | %.2f |\n", name.c_str(), median(g_samples[name].wall), median(g_samples[name].cpu));
    std::printf("\nclicks that did not select their row (or dialogs not opened): %d\n", clicksLost);
    std::printf("resident memory: empty list %.1f MB, %d devices %.1f MB (target <= %.1f MB)\n", rssEmpty, devices, rssFull,
                rssEmpty * 1.2 + 20);
    std::printf("widgets made per quality report: %.2f (%d over %d reports)\n", double(births) / reports, births, reports);
    return 0;
}

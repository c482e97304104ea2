// The plugin framework: the plugin list, the plugins' controls and options,
// message boxes, and the "native_ui" requests down to the native callback,
// the last one through the stand-in core's own event stream.
#include "await_task.h"
#include "native_ui_handler.h"
#include "platform_ffi_access.h"
#include "plugin_manager.h"
#include "plugin_ui_manager.h"
#include "plugin_ui_models.h"
#include "recording_native_ui_port.h"
#include "standin_core.h"
#include "ui_button.h"

#include "outside_text.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QTest>

namespace {

// Kept global because the native callback receives only a raw user pointer and cannot reach test
// state; tests that count calls reset it first.
QJsonArray g_localCalls;

// A native callback of this test program.
bool recordCall(std::int32_t code, const std::uint8_t* data, std::uint64_t length, void* user)
{
    g_localCalls.append(QJsonObject {{"code", code},
                                     {"text", QString::fromUtf8(reinterpret_cast<const char*>(data), int(length))},
                                     {"length", qint64(length)},
                                     {"terminated", data[length] == 0},
                                     {"user_data", qint64(reinterpret_cast<std::uintptr_t>(user))}});
    return true;
}

// The callback's address as an integer, the form in which the native_ui events below pass
// callbacks.
qint64 localAddress()
{
    return qint64(reinterpret_cast<std::uintptr_t>(&recordCall));
}

// Builds one list entry as JSON text; a non-empty installed version marks the plugin as installed.
QString plugin(const QString& id, const QString& installed, bool withAuthor = true)
{
    QJsonObject meta {{"id", id}, {"name", id}, {"version", "2.0"}};
    if (withAuthor)
        meta.insert("author", "a");
    return QString::fromUtf8(QJsonDocument(QJsonObject {{"source", QJsonObject {{"name", "s"}}}, {"meta", meta}, {"installed_version", installed}})
                                 .toJson(QJsonDocument::Compact));
}

// Every reload here targets session|toolbar.
QVariantMap reload(const QString& id, const QString& ui)
{
    return {{"id", id}, {"location", "session|toolbar"}, {"ui", ui}};
}

} // namespace

class TestPluginUi : public QObject {
    Q_OBJECT
private slots:
    void pluginList_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("ids");
        // p2 carries an installed version, so it comes before p1 although it is listed second.
        QTest::newRow("installed first") << "[" + plugin("p1", "") + "," + plugin("p2", "1.0") + "]" << QStringList {"p2", "p1"};
        QTest::newRow("a bad entry stops the list") << "[" + plugin("p1", "") + "," + plugin("p2", "", false) + "," + plugin("p3", "") + "]"
                                                    << QStringList {"p1"};
        // The first entry has meta but no source and is skipped; the list goes on after it.
        QTest::newRow("entries without source or meta are skipped") << "[{\"meta\":{}}," + plugin("p1", "") + "]" << QStringList {"p1"};
        // An object instead of an array leaves the list empty.
        QTest::newRow("not a list") << "{}" << QStringList {};
    }

    void pluginList()
    {
        QFETCH(QString, list);
        QFETCH(QStringList, ids);
        PluginManager manager;
        QSignalSpy changed(&manager, &PluginManager::changed);
        // A first event before the one under test; the expected count of 2 shows that each event
        // emits changed once.
        manager.handleEvent({{"plugin_list", plugin("old", "")}});
        manager.handleEvent({{"plugin_list", list}});
        QStringList got;
        for (const auto& p : manager.plugins())
            got << p->meta.id;
        QCOMPARE(got, ids);
        QCOMPARE(changed.count(), 2);
    }

    void installResults_data()
    {
        QTest::addColumn<QVariantMap>("event");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("first");
        // A "finished" or empty message sets p2's installed version to its meta version 2.0 and
        // moves it to the front.
        QTest::newRow("finished") << QVariantMap {{"id", "p2"}, {"plugin_install", "finished"}} << "2.0" << true;
        QTest::newRow("empty message") << QVariantMap {{"id", "p2"}, {"plugin_install", ""}} << "2.0" << true;
        // Any other message, or an id not in the list, changes neither the version nor the order.
        QTest::newRow("other message") << QVariantMap {{"id", "p2"}, {"plugin_install", "downloading"}} << "" << false;
        QTest::newRow("unknown plugin") << QVariantMap {{"id", "px"}, {"plugin_install", "finished"}} << "" << false;
    }

    void installResults()
    {
        QFETCH(QVariantMap, event);
        QFETCH(QString, version);
        QFETCH(bool, first);
        PluginManager manager;
        manager.handleEvent({{"plugin_list", "[" + plugin("p1", "") + "," + plugin("p2", "") + "]"}});
        manager.handleEvent(event);
        const auto& list = manager.plugins();
        QCOMPARE(list[0]->meta.id == "p2", first);
        for (const auto& p : list)
            if (p->meta.id == "p2")
                QCOMPARE(p->installedVersion, version);
        // An uninstall with an empty message must leave no plugin counted as installed, checked
        // through the same list reference.
        manager.handleEvent({{"id", "p2"}, {"plugin_uninstall", ""}});
        for (const auto& p : list)
            QVERIFY(!p->installed());
    }

    void reloadReplacesAndAppends()
    {
        PluginUiModels models;
        // The first reload creates the location's model, which the spy below watches.
        models.handleReloading(reload("p", R"([{"t":"Button","c":{"key":"A","text":"one","icon":"i"}}])"));
        auto loc = models.locationModels.value("session|toolbar");
        QVERIFY(loc);
        QSignalSpy locChanged(loc.get(), &LocationModel::changed);
        // Key A becomes a checkbox with new text and key B is appended, inside the existing plugin
        // model.
        models.handleReloading(reload("p", R"([{"t":"Checkbox","c":{"key":"A","text":"two"}},{"t":"Button","c":{"key":"B"}}])"));
        const auto list = loc->pluginModels.value("p")->uiList();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0]->text, QStringLiteral("two"));
        // The control is made anew for its kind, not only given new text.
        QVERIFY(!dynamic_cast<UiButton*>(list[0].get()));
        QCOMPARE(list[1]->key, QStringLiteral("B"));
        QCOMPARE(locChanged.count(), 0); // the plugin's own model changed, not the location's
    }

    void reloadThatChangesNothing_data()
    {
        QTest::addColumn<QVariantMap>("event");
        QTest::newRow("only unknown kinds") << reload("p", R"([{"t":"Slider","c":{"key":"A"}}])");
        QTest::newRow("not a list") << reload("p", R"({"t":"Button"})");
        // One bad element rejects the whole list, so even the valid button before it is not added.
        QTest::newRow("an element not an object") << reload("p", R"([{"t":"Button","c":{"key":"A"}}, 5])");
        // A key that is a number instead of text rejects the list in the same way.
        QTest::newRow("a text field of another kind") << reload("p", R"([{"t":"Button","c":{"key":"A"}},{"t":"Button","c":{"key":7}}])");
        QTest::newRow("no location") << QVariantMap {{"id", "p"}, {"ui", R"([{"t":"Button","c":{"key":"A"}}])"}};
    }

    void reloadThatChangesNothing()
    {
        QFETCH(QVariantMap, event);
        PluginUiModels models;
        models.handleReloading(event);
        QVERIFY(models.locationModels.isEmpty());
    }

    void optionsAreKeyedByTheirParts()
    {
        PluginUiModels models;
        auto a = std::make_shared<OptionModel>();
        auto b = std::make_shared<OptionModel>();
        // Keys are tuples of their parts, so location, "p|x", "" and location, "p", "x|" stay
        // apart although joined with a bar they would read alike.
        models.optionModels[{"loc", "p|x", "", "k"}] = a;
        models.optionModels[{"loc", "p", "x|", "k"}] = b;
        models.handleOption({{"location", "loc"}, {"id", "p"}, {"peer", "x|"}, {"key", "k"}, {"value", "v"}});
        QCOMPARE(a->value(), QString());
        QCOMPARE(b->value(), QStringLiteral("v"));
        // An option with no registered model is dropped without any effect.
        models.handleOption({{"location", "none"}, {"id", "p"}, {"key", "k"}, {"value", "v"}}); // nobody registered
    }

    void pluginEvents_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("shown");
        QTest::newRow("message box") << R"({"t":"MsgBox","c":{"type":"info","title":"T","text":"x"}})" << true;
        QTest::newRow("other kind") << R"({"t":"Toast","c":{}})" << false;
        QTest::newRow("not JSON") << "{" << false;
        // A message box whose content is not an object shows nothing.
        QTest::newRow("box without content") << R"({"t":"MsgBox","c":"x"})" << false;
    }

    void pluginEvents()
    {
        QFETCH(QString, content);
        QFETCH(bool, shown);
        QVariantMap got;
        int calls = 0;
        // Static handler; the callback runs once for each box that is shown.
        PluginUiModels::handlePluginEvent({{"content", content}}, [&](const QVariantMap& box) {
            got = box;
            ++calls;
        });
        QCOMPARE(calls, shown ? 1 : 0);
        if (shown)
            QCOMPARE(got.value("title").toString(), QStringLiteral("T"));
    }

    void oneEntryPerTitle()
    {
        PluginUiManager manager;
        int first = 0, second = 0;
        manager.registerEntry("Tools", [&] { ++first; });
        manager.registerEntry("Other", {});
        // Registering a title again keeps one entry for it, at its first place, with the newer
        // callback.
        manager.registerEntry("Tools", [&] { ++second; });
        QCOMPARE(manager.entries().size(), 2);
        manager.entries()[0].onTap();
        QCOMPARE(first, 0);
        QCOMPARE(second, 1);
    }

    void hostileRequests_data()
    {
        QTest::addColumn<QVariantMap>("event");
        // A callback given as text is refused, even when the text holds the right address.
        QTest::newRow("cb a text") << QVariantMap {{"name", "native_ui"}, {"action", "select_peers"}, {"cb", QString::number(localAddress())}};
        QTest::newRow("cb a fraction") << QVariantMap {{"name", "native_ui"}, {"action", "select_peers"}, {"cb", 1.5}};
        QTest::newRow("cb zero") << QVariantMap {{"name", "native_ui"}, {"action", "select_peers"}, {"cb", 0}};
        QTest::newRow("cb negative") << QVariantMap {{"name", "native_ui"}, {"action", "select_peers"}, {"cb", -16}};
        // 1e300 cannot be a pointer as an exact integer, so it is refused like the fraction, zero
        // and negative values.
        QTest::newRow("cb inexact double") << QVariantMap {{"name", "native_ui"}, {"action", "select_peers"}, {"cb", 1e300}};
        QTest::newRow("cb missing") << QVariantMap {{"name", "native_ui"}, {"action", "select_peers"}};
        // The user data has to be a number; text is refused even with a valid callback.
        QTest::newRow("user data a text") << QVariantMap {{"name", "native_ui"}, {"action", "select_peers"}, {"cb", localAddress()}, {"user_data", "x"}};
        QTest::newRow("title not a text") << QVariantMap {{"name", "native_ui"}, {"action", "register_ui_entry"}, {"on_tap_cb", localAddress()}, {"title", 5}};
        QTest::newRow("entry cb a text") << QVariantMap {{"name", "native_ui"}, {"action", "register_ui_entry"}, {"on_tap_cb", "1"}, {"title", "t"}};
        // An unknown action or another event name is not handled, whatever callback it carries.
        QTest::newRow("other action") << QVariantMap {{"name", "native_ui"}, {"action", "format_disk"}, {"cb", localAddress()}};
        QTest::newRow("other event") << QVariantMap {{"name", "theme"}, {"action", "select_peers"}, {"cb", localAddress()}};
    }

    void hostileRequests()
    {
        QFETCH(QVariantMap, event);
        RecordingNativeUiPort port;
        NativeUiHandler handler(port);
        g_localCalls = QJsonArray();
        // For each row onEvent reports the event as not handled, shows nothing, registers nothing
        // and never calls back.
        QVERIFY(!handler.onEvent(event));
        QVERIFY(port.shown.isEmpty());
        QVERIFY(port.entries.isEmpty());
        QCOMPARE(g_localCalls.size(), 0);
    }

    void peerSelection_data()
    {
        QTest::addColumn<QStringList>("picked"); // empty with escape: closed without a submit
        QTest::addColumn<bool>("escape");
        QTest::addColumn<QString>("text");
        // The ids reach the callback in the order they were picked.
        QTest::newRow("two peers") << QStringList {"222", "111"} << false << R"({"peers":["222","111"]})";
        QTest::newRow("nothing selected") << QStringList {} << false << R"({"peers":[]})";
        // Closing without a submit still answers once, with an empty list.
        QTest::newRow("escape") << QStringList {} << true << R"({"peers":[]})";
    }

    void peerSelection()
    {
        QFETCH(QStringList, picked);
        QFETCH(bool, escape);
        QFETCH(QString, text);
        RecordingNativeUiPort port;
        NativeUiHandler handler(port);
        g_localCalls = QJsonArray();
        // The request carries this program's callback and user data 42, which must come back
        // unchanged.
        QVERIFY(handler.onEvent({{"name", "native_ui"}, {"action", "select_peers"}, {"cb", localAddress()}, {"user_data", 42}}));
        QCOMPARE(port.shown.size(), 1);
        QCOMPARE(port.shown[0].size(), 2);
        QCOMPARE(port.shown[0][0].label, QStringLiteral("office"));
        // The second stored peer has an empty alias, so its id is shown as the label.
        QCOMPARE(port.shown[0][1].label, QStringLiteral("222")); // no alias: the id
        if (escape) {
            port.close();
        } else {
            port.submit(picked);
            // A close after a submit must not call back a second time, as the count of one below
            // checks.
            port.close(); // the dialog then closes; no second answer
        }
        QCOMPARE(g_localCalls.size(), 1);
        const QJsonObject call = g_localCalls[0].toObject();
        QCOMPARE(call.value("text").toString(), text);
        // The length is the UTF-8 byte count of the text, not counting the terminating zero.
        QCOMPARE(call.value("length").toInt(), text.toUtf8().size());
        QVERIFY(call.value("terminated").toBool());
        QCOMPARE(call.value("user_data").toInt(), 42);
    }

    // A name of 10 MB shows cut; the other rows and the ids stay.
    void peerSelectionWithAHugeName()
    {
        RecordingNativeUiPort port;
        // Ten million characters as one peer's alias.
        const QString huge(10 * 1000 * 1000, QLatin1Char('n'));
        port.recentPeers = "{\"peers\":[{\"id\":\"111\",\"alias\":\"" + huge + "\",\"platform\":\"Linux\"},{\"id\":\"222\",\"alias\":\"office\"}]}";
        NativeUiHandler handler(port);
        QVERIFY(handler.onEvent({{"name", "native_ui"}, {"action", "select_peers"}, {"cb", localAddress()}, {"user_data", 42}}));
        QCOMPARE(port.shown.size(), 1);
        QCOMPARE(port.shown[0].size(), 2);
        // The label is cut to kMaxOutsideLine characters and then gets the cut mark.
        QCOMPARE(port.shown[0][0].label, QString(kMaxOutsideLine, QLatin1Char('n')) + kOutsideCutMark);
        // The id of the cut row is kept whole.
        QCOMPARE(port.shown[0][0].id, QStringLiteral("111"));
        QCOMPARE(port.shown[0][1].label, QStringLiteral("office"));
        // Closes the dialog left open, so the callback is answered before the handler goes away.
        port.close();
    }

    void entryTapCallsBack()
    {
        RecordingNativeUiPort port;
        NativeUiHandler handler(port);
        g_localCalls = QJsonArray();
        // The title is not ASCII, to check that it arrives intact in the entry and in the
        // callback's JSON.
        QVERIFY(handler.onEvent({{"name", "native_ui"}, {"action", "register_ui_entry"}, {"on_tap_cb", localAddress()}, {"title", "工具"}}));
        QCOMPARE(port.entries.size(), 1);
        QCOMPARE(port.entries[0].first, QStringLiteral("工具"));
        // Tapping the registered entry must call the native callback once with the title as JSON.
        port.entries[0].second();
        QCOMPARE(g_localCalls.size(), 1);
        QCOMPARE(g_localCalls[0].toObject().value("text").toString(), QStringLiteral(R"({"title":"工具"})"));
    }

    void throughTheCoresStream()
    {
        QTemporaryDir state;
        qputenv("TESSARO_STATE_DIR", state.path().toUtf8());
        testing::await(platformFFI().init(QStringLiteral("main"), 0));
        RecordingNativeUiPort port;
        NativeUiHandler handler(port);
        // The handler is registered on the platform's event stream, so requests sent from the core
        // reach it.
        QVERIFY(platformFFI().registerEventHandler("native_ui", "native_ui", [&handler](const EventMap& e) -> QCoro::Task<void> {
            handler.onEvent(e);
            co_return;
        }));
        auto send = STANDIN_HOOK(tessaro_test_send_native_ui);
        auto calls = STANDIN_HOOK(tessaro_test_native_ui_calls);
        auto freeText = STANDIN_HOOK(tessaro_test_free);
        QVERIFY(send && calls && freeText);
        QCOMPARE(send("main", "select_peers", 9, nullptr), 1);
        // The request comes in through the stream asynchronously, so the test waits until the
        // dialog shows.
        QVERIFY(spinUntil([&] { return !port.shown.isEmpty(); }));
        port.submit({"111"});
        // The core's record of the callback calls, as JSON text that must be freed with the core's
        // own free hook.
        char* text = calls();
        const QJsonArray got = QJsonDocument::fromJson(text).array();
        freeText(text);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].toObject().value("text").toString(), QStringLiteral(R"({"peers":["111"]})"));
        // The user data 9 given to the send hook comes back in the callback call.
        QCOMPARE(got[0].toObject().value("user_data").toInt(), 9);
        QVERIFY(got[0].toObject().value("terminated").toBool());
    }
};

QTEST_GUILESS_MAIN(TestPluginUi)
#include "test_plugin_ui.moc"

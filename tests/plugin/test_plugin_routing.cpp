// The core's plugin events reach the instance's plugin models through the
// session dispatcher and through the window's global stream: a bad entry
// stops the list, a reload replaces and appends, and hostile events change
// nothing and show nothing.
#include "bridge_session_core_port.h"
#include "ffi.h"
#include "platform_ffi_access.h"
#include "plugin_event_router.h"
#include "plugin_manager.h"
#include "plugin_ui_models.h"
#include "session_dialogs.h"
#include "shared_registry.h"
#include "standin_core.h"

#include "await_task.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Records every dismiss request, so the hostile-event test can check that none was made.
class RecordingDialogs : public SessionDialogs {
public:
    QStringList calls;
    void dismissByTag(const QString& tag) override { calls << "dismiss " + tag; }
    void dismissAll() override { calls << "dismissAll"; }
};

// Compact JSON text of an array or object; any other value goes through toObject and comes out as
// "{}".
QString text(const QJsonValue& v)
{
    return QString::fromUtf8(v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                         : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
}

// A list entry as the core sends it; without the author field it is the bad entry that ends the
// list in badEntryStopsTheList.
QJsonObject plugin(const QString& id, bool withAuthor = true)
{
    QJsonObject meta {{"id", id}, {"name", id}, {"version", "1.0"}};
    if (withAuthor)
        meta.insert("author", "a");
    return QJsonObject {{"source", QJsonObject {{"name", "s"}}}, {"meta", meta}, {"installed_version", ""}};
}

// Takes key and text in pairs, so {"a","A"} gives [{"t":"Button","c":{"key":"a","text":"A"}}]; an
// odd last element is ignored.
QString buttons(const QStringList& keysAndTexts)
{
    QJsonArray ui;
    for (int i = 0; i + 1 < keysAndTexts.size(); i += 2)
        ui.append(QJsonObject {{"t", "Button"}, {"c", QJsonObject {{"key", keysAndTexts[i]}, {"text", keysAndTexts[i + 1]}}}});
    return text(ui);
}

} // namespace

class TestPluginRouting : public QObject {
    Q_OBJECT

    std::shared_ptr<FFI> ffi_;
    // The router's port installed once for the whole test case; init puts it into every new
    // instance's ports.
    std::shared_ptr<PluginEventPort> plugins_;
    std::shared_ptr<RecordingDialogs> dialogs_;

    // Looked up in the shared registry on each call, so they always return what the router
    // installed.
    std::shared_ptr<PluginManager> manager() { return rx::SharedRegistry::instance().find<PluginManager>(); }
    std::shared_ptr<PluginUiModels> models() { return rx::SharedRegistry::instance().find<PluginUiModels>(); }

    // Builds a fresh session dispatcher for peer "111" on each call and waits until the event has
    // been handled.
    void dispatch(const QVariantMap& event)
    {
        auto dispatcher = ffi_->ffiModel->startEventListener(ffi_->sessionId, "111");
        testing::await(dispatcher(event));
    }

    // Lists the plugin's controls at a location as "key=text", or nothing when the location or the
    // plugin has no model.
    QStringList buttonTexts(const QString& location, const QString& pluginId)
    {
        QStringList out;
        const auto loc = models()->locationModels.value(location);
        if (!loc || !loc->pluginModels.contains(pluginId))
            return out;
        for (const auto& d : loc->pluginModels.value(pluginId)->uiList())
            out << d->key + "=" + d->text;
        return out;
    }

private slots:
    void initTestCase()
    {
        plugins_ = PluginEventRouter::install();
        QVERIFY(plugins_);
        // A second install keeps what is there.
        const auto before = manager();
        // The second install must still succeed, and the registry must keep the same manager
        // object, as compared next.
        QVERIFY(PluginEventRouter::install());
        QCOMPARE(manager(), before);
    }

    void init()
    {
        SessionPorts ports = bridgeSessionPorts();
        // Replaces the plugin port from the bridge ports, so session events reach the installed
        // router.
        ports.plugins = plugins_;
        // A new instance for each test, while the registry's plugin models carry over from one
        // test to the next.
        ffi_ = FFI::create(std::move(ports));
        dialogs_ = std::make_shared<RecordingDialogs>();
        ffi_->setDialogManager(dialogs_);
    }

    void badEntryStopsTheList()
    {
        // The second entry lacks its author, so only the first of the three survives.
        const QJsonArray list {plugin("first"), plugin("second", false), plugin("third")};
        dispatch({{"name", "plugin_manager"}, {"plugin_list", text(list)}});
        QCOMPARE(manager()->plugins().size(), 1);
        QCOMPARE(manager()->plugins()[0]->meta.id, QString("first"));
    }

    void reloadReplacesAndAppends()
    {
        dispatch({{"name", "plugin_reload"}, {"id", "p1"}, {"location", "main|left"}, {"ui", buttons({"a", "A"})}});
        // The second reload changes the text of key "a" and adds "b" after it.
        dispatch({{"name", "plugin_reload"}, {"id", "p1"}, {"location", "main|left"}, {"ui", buttons({"a", "A2", "b", "B"})}});
        QCOMPARE(buttonTexts("main|left", "p1"), (QStringList {"a=A2", "b=B"}));
    }

    void hostileEvents_data()
    {
        QTest::addColumn<QVariantMap>("event");
        QTest::newRow("content no JSON") << QVariantMap {{"name", "plugin_event"}, {"content", "{not json"}};
        QTest::newRow("content a list") << QVariantMap {{"name", "plugin_event"}, {"content", "[1,2]"}};
        QTest::newRow("a kind that is no message box") << QVariantMap {{"name", "plugin_event"}, {"content", R"({"t":"Exec","c":{"cmd":"rm -rf /"}})"}};
        QTest::newRow("ui no list") << QVariantMap {{"name", "plugin_reload"}, {"id", "p9"}, {"location", "main|left"}, {"ui", R"({"t":"Button"})"}};
        QTest::newRow("ui of unknown kinds") << QVariantMap {{"name", "plugin_reload"}, {"id", "p9"}, {"location", "main|left"}, {"ui", R"([{"t":"Script","c":{}}])"}};
        QTest::newRow("reload without a location") << QVariantMap {{"name", "plugin_reload"}, {"id", "p9"}, {"ui", buttons({"a", "A"})}};
        QTest::newRow("a list that is no list") << QVariantMap {{"name", "plugin_manager"}, {"plugin_list", "42"}};
    }

    // Nothing is shown, no dialog touched, no model made for the plugin.
    void hostileEvents()
    {
        QFETCH(QVariantMap, event);
        // Counted before the event, so each row can be checked for leaving the list as it was.
        const int plugins = manager()->plugins().size();
        dispatch(event);
        QVERIFY(dialogs_->calls.isEmpty());
        // p9 is the id every hostile reload uses; no controls may exist for it afterwards.
        QVERIFY(buttonTexts("main|left", "p9").isEmpty());
        // A plugin_manager event may replace the list, so the count is compared only for the other
        // events.
        if (event.value("name") != "plugin_manager")
            QCOMPARE(manager()->plugins().size(), plugins);
    }

    // The window's global stream: once the fallback is the window's own
    // dispatcher, a plugin event the core sends lands in the models.
    void throughTheGlobalStream()
    {
        QTemporaryDir state;
        // Set before init, so the core keeps its state in the scratch folder.
        qputenv("TESSARO_STATE_DIR", state.path().toUtf8());
        testing::await(platformFFI().init(QStringLiteral("main"), 0));
        // Sets the instance's listener with an empty peer id, as the routing through the window's
        // stream needs.
        testing::await(ffi_->ffiModel->updateEventListener(ffi_->sessionId, QString()));
        const QJsonObject event {{"name", "plugin_reload"}, {"id", "p2"}, {"location", "main|left"}, {"ui", buttons({"k", "Via core"})}};
        // The test expects 1 back from the injection before it waits for the models.
        QCOMPARE(StandinCore::instance().injectGlobalEvent("main", text(event).toUtf8()), 1);
        // The event is handled asynchronously, so the controls are polled for.
        QTRY_COMPARE(buttonTexts("main|left", "p2"), QStringList {"k=Via core"});
    }
};

QTEST_GUILESS_MAIN(TestPluginRouting)
#include "test_plugin_routing.moc"

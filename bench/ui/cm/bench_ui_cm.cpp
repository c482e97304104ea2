// The connection-manager window offscreen with its real widgets, over a
// recording core, timed in process CPU time:
//   - 50 and 100 clients arriving one after another (each arrival handled
//     and drawn before the next);
//   - 300 chat messages from one client with the chat open (CPU per message);
//   - a chat view opened on a conversation of 1,000 messages, and one more
//     message arriving at that size;
//   - the transfer log of one client with 60 jobs, one report of all 60 per
//     100 ms (10 reports/s), scrolled half-way down: CPU per report, and
//     whether the place in the list held;
//   - one event of each kind whose text a client fills with 10 MB (a
//     client's name, a chat message, a transferred file's path), from the
//     event's JSON text as the core hands it over, decoded as the instance
//     decodes it, to the window drawn: UI-thread CPU per event;
//   - a chat message of 10,000 units, letters each followed by a joiner or
//     a variation selector (every one of them judged by what is drawn), and
//     a client named so: UI-thread CPU from the event to the window drawn;
//   - a client whose record holds 100,000 or 200,000 keys more, in falling
//     or rising order, arriving: UI-thread CPU from its event's text to the
//     window drawn;
//   - texts full of ignorables in numbers, each beside its plain case (the
//     same lengths in letters only): one transfer report of 1,000 jobs
//     whose paths hold them, 100 reports of the same 10 jobs, 50 chat
//     messages of 10,000 units at once, 200 clients so named arriving at
//     once: UI-thread CPU from the first event to the window drawn;
//   - the rule for outside text at scale, each beside its plain case (the
//     same letters without their marks or ignorables, as long): 300 reports
//     of 10 paths with stacks of marks, new paths in every report; 10,000
//     distinct ignorable-laden paths over 1,000 reports of 10 jobs; 50 chat
//     messages of 10,000 units of letters with marks at once; 200 clients
//     named by letters with marks arriving at once: UI-thread CPU;
//   - numbers of things, each beside its plain case: a report of 1,000 jobs
//     of a client with 60,000 or 180,000 jobs listed (plain: 1,000 listed),
//     10, 100 and 1,000 clients arriving at once, rounds of 1,000 clients
//     that arrive and all leave (CPU per round, and the heap in use after
//     each round against the first), 100 and 10,000 clients arriving and
//     leaving one at a time (CPU per client), and bursts of 50 and 100 chat
//     messages at once of 10,000 units of mixed scripts without invisibles
//     (plain: as many of 100 units): UI-thread CPU from the first event to the window drawn.
// Every figure is the median of repeated runs (argument 1, default 7).
// Run: build/bin/bench_ui_cm [runs [parts]]   (QT_QPA_PLATFORM=offscreen is set;
// BENCH_CM_VERBOSE=1 names the arrivals that took more than 10 ms and the
// transfer reports that took more than 0.8 ms, and the heap after each
// round of clients that all leave; BENCH_SMOKE=1, the test
// suite's smoke run, sends the transfer log 3 reports instead of 30 (3 s
// of its wall clock): it shows that the bench runs and prints its table,
// its figures measure nothing)
#include "await_task.h"
#include "bench_clock.h"
#include "chat_model.h"
#include "chat_page.h"
#include "chat_view.h"
#include "cm_file_model.h"
#include "cm_window_fixture.h"
#include "connection_card.h"
#include "connection_manager.h"
#include "connection_manager_state.h"
#include "fake_server_core.h"
#include "fakes.h"
#include "file_transfer_log_page.h"
#include "flat_json.h"
#include "platform_ffi_access.h"
#include "server_model.h"
#include "windows_runtime.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Lets the window handle and draw what is pending. Kept out of line, so
// that a profiler can be told to count only what it runs.
[[gnu::noinline]] void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// And what the window let go, as its event loop would delete it (the bench
// runs outside any loop, where deleteLater waits).
void settleAndDelete()
{
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QVariantMap arrival(int id, bool fileTransfer = false)
{
    const QJsonObject o {{"id", id}, {"authorized", true}, {"is_file_transfer", fileTransfer}, {"port_forward", ""}, {"name", "Guest " + QString::number(id)}, {"peer_id", QString::number(100000000 + id)}, {"keyboard", true}, {"clipboard", true}, {"audio", true}, {"file", true}, {"restart", true}, {"recording", false}, {"disconnected", false}, {"from_switch", false}, {"in_voice_call", false}, {"incoming_voice_call", false}};
    return {{"client", QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))}};
}

// The window as the connection-manager instance builds it, drawn once.
struct Window : testing::CmWindowFixture {
    explicit Window(QSize size = {300, 490}) :
        CmWindowFixture(size)
    {
        server.setCmHiddenDelay(1000000);
        (void)QTest::qWaitForWindowExposed(view.get());
        settle();
    }
};

std::map<std::string, std::vector<double>> g_results;

void record(const std::string& name, double value) { g_results[name].push_back(value); }

void arrivals(int n)
{
    Window w;
    std::vector<double> each;
    const double start = cpuMs();
    for (int id = 1; id <= n; ++id) {
        const double t = cpuMs();
        w.server.addConnection(arrival(id));
        settle();
        each.push_back(cpuMs() - t);
        if (qEnvironmentVariableIsSet("BENCH_CM_VERBOSE") && each.back() > 10)
            std::fprintf(stderr, "arrival %d of %d: %.1f ms\n", id, n, each.back());
    }
    // The selection's page and strip follow 100 ms later.
    QTest::qWait(150);
    settle();
    const std::string tag = std::to_string(n) + " clients arriving";
    record(tag + ": CPU all, ms", cpuMs() - start);
    record(tag + ": CPU per arrival, ms", median(each));
    record(tag + ": CPU worst arrival, ms", *std::max_element(each.begin(), each.end()));
}

void chatMessages(int n)
{
    Window w({700, 490});
    w.server.addConnection(arrival(1));
    w.server.addConnection(arrival(2));
    w.server.jumpTo(1);
    testing::await(w.chat.toggleCMSidePage());
    QTest::qWait(150);
    settle();
    std::vector<double> each;
    const double start = cpuMs();
    for (int i = 0; i < n; ++i) {
        const double t = cpuMs();
        testing::await(w.chat.receive(1, QStringLiteral("message number %1 from the other side").arg(i)));
        settle();
        each.push_back(cpuMs() - t);
    }
    record("300 chat messages: CPU all, ms", cpuMs() - start);
    record("300 chat messages: CPU per message, ms", median(each));
    record("300 chat messages: CPU worst message, ms", *std::max_element(each.begin(), each.end()));
    const ChatView* view = w.view->chatPage() ? w.view->chatPage()->view() : nullptr;
    QListView* list = view ? view->list() : nullptr;
    const bool newestShown = list && list->viewport()->rect().intersects(list->visualRect(list->model()->index(list->model()->rowCount() - 1, 0)));
    record("300 chat messages: newest in view (1 = yes)", newestShown ? 1 : 0);
}

void longConversation(int n)
{
    ChatModel chat(QUuid::createUuid(), {});
    const MessageKey key {QStringLiteral("123456789"), 1};
    chat.changeCurrentKey(key);
    const ChatUser peer {key.peerId, QStringLiteral("Guest")};
    const QDateTime start = QDateTime::currentDateTime().addDays(-3);
    for (int i = 0; i < n; ++i) {
        ChatMessage m;
        m.text = QStringLiteral("message %1: %2").arg(i).arg(i % 7 == 0 ? QStringLiteral("a longer line of text that wraps over two or three lines of the bubble at this width") : QStringLiteral("short"));
        m.author = i % 3 ? peer : chat.me;
        m.createdAt = start.addSecs(i * 300);
        chat.insertMessage(key, m);
    }
    const double t = cpuMs();
    QElapsedTimer wall;
    wall.start();
    ChatPage page(490, &chat);
    page.resize(400, 490);
    page.show();
    (void)QTest::qWaitForWindowExposed(&page);
    settle();
    record("chat view of 1,000 messages: first draw CPU, ms", cpuMs() - t);
    record("chat view of 1,000 messages: first draw wall, ms", double(wall.elapsed()));
    const double m = cpuMs();
    ChatMessage next;
    next.text = QStringLiteral("one more");
    next.author = peer;
    next.createdAt = QDateTime::currentDateTime();
    chat.insertMessage(key, next);
    settle();
    record("chat view of 1,000 messages: one more message CPU, ms", cpuMs() - m);
    // And the next ones, one at a time, for a steadier figure.
    std::vector<double> each;
    for (int i = 0; i < 20; ++i) {
        const double t = cpuMs();
        next.createdAt = QDateTime::currentDateTime();
        chat.insertMessage(key, next);
        settle();
        each.push_back(cpuMs() - t);
    }
    record("chat view of 1,000 messages: 20 more, CPU per message, ms", median(each));
}

QString report(int jobs, qint64 finished)
{
    QStringList records;
    for (int id = 1; id <= jobs; ++id)
        records << QStringLiteral("{\"connId\":1,\"id\":%1,\"path\":\"/home/user/data/file-%1.bin\",\"finishedSize\":%2,\"totalSize\":100000000,\"transferred\":%2}").arg(id).arg(finished);
    return "[" + records.join(',') + "]";
}

void transferLog(int jobs, int reports)
{
    Window w({700, 490});
    w.server.addConnection(arrival(1, true));
    testing::await(w.chat.toggleCMSidePage());
    w.files.onFileTransferLog(report(jobs, 1000));
    QTest::qWait(150);
    settle();
    QListView* list = w.view->logPage() ? w.view->logPage()->list() : nullptr;
    if (!list) {
        std::fprintf(stderr, "no transfer log shown\n");
        return;
    }
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
    // Drawn at its new place before the reports are timed.
    settle();
    const int place = list->verticalScrollBar()->value();
    std::vector<double> each;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < reports; ++i) {
        // One report per 100 ms, as the core sends them.
        while (clock.elapsed() < 100 * i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Made before the clock starts: the report's text is the core's work.
        const QString text = report(jobs, 1000 + qint64(i) * 100000);
        const double t = cpuMs();
        w.files.onFileTransferLog(text);
        settle();
        each.push_back(cpuMs() - t);
        if (qEnvironmentVariableIsSet("BENCH_CM_VERBOSE") && each.back() > 0.8)
            std::fprintf(stderr, "report %d at %lld ms: %.2f ms\n", i, qint64(clock.elapsed()), each.back());
    }
    record("transfer log, 60 jobs at 10 reports/s: CPU per report, ms", median(each));
    // The reports that pass a second compute every speed, which all rows show.
    record("transfer log, 60 jobs at 10 reports/s: CPU worst report, ms", *std::max_element(each.begin(), each.end()));
    record("transfer log, 60 jobs at 10 reports/s: place held (1 = yes)", list->verticalScrollBar()->value() == place && place > 0 ? 1 : 0);
}

// An event's JSON text as the core hands it to the instance.
QString eventText(const QJsonObject& event)
{
    return QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact));
}

// Decoded as the instance's event stream decodes it.
QVariantMap decoded(const QString& text)
{
    return readJsonEventMap(text).value_or(QVariantMap {});
}

// One event of each kind with a text of 10 MB from the client, each into a
// window with the chat open on that client.
void hugeTexts()
{
    const QString huge(10 * 1000 * 1000, QLatin1Char('n'));
    const auto timed = [](const std::string& what, const std::function<void(Window&)>& setUp, const std::function<void(Window&)>& handle) {
        Window w({700, 490});
        setUp(w);
        QTest::qWait(150);
        settle();
        const double t = cpuMs();
        handle(w);
        settle();
        record("10 MB text, " + what + ": UI-thread CPU, ms", cpuMs() - t);
    };
    const auto chatOpen = [](Window& w) {
        w.server.addConnection(arrival(1));
        w.server.jumpTo(1);
        testing::await(w.chat.toggleCMSidePage());
    };
    const QVariantMap client = arrival(2);
    QJsonObject named = QJsonDocument::fromJson(client.value("client").toString().toUtf8()).object();
    named["name"] = huge;
    const QString arrivalText = eventText({{"name", "add_connection"}, {"client", QString::fromUtf8(QJsonDocument(named).toJson(QJsonDocument::Compact))}});
    timed("add_connection (the client's name)", chatOpen, [&](Window& w) { w.server.addConnection(decoded(arrivalText)); });
    const QString chatText = eventText({{"name", "chat_server_mode"}, {"id", "1"}, {"text", huge}});
    timed("chat_server_mode (the message)", chatOpen, [&](Window& w) {
        const QVariantMap e = decoded(chatText);
        testing::await(w.chat.receive(e.value("id").toString().toInt(), e.value("text").toString()));
    });
    const QString logText = eventText({{"name", "cm_file_transfer_log"}, {"log", QStringLiteral("[{\"connId\":1,\"id\":1,\"path\":\"%1\",\"finishedSize\":10,\"totalSize\":100,\"transferred\":10}]").arg(huge)}});
    timed(
        "cm_file_transfer_log (a file's path)", [](Window& w) {
            w.server.addConnection(arrival(1, true));
            testing::await(w.chat.toggleCMSidePage()); },
        [&](Window& w) { w.files.onFileTransferLog(decoded(logText).value("log").toString()); });
}

// A client's record with `extra` keys of its own before the known ones,
// falling ("k…99", "k…98", ...) or rising: the event's text as the core would
// hand it over, written out directly (a QJsonObject would itself be built
// member by member).
QString recordWithKeys(int extra, bool falling)
{
    QString members;
    members.reserve(extra * 12);
    for (int i = 0; i < extra; ++i) {
        const int k = falling ? extra - 1 - i : i;
        members += QStringLiteral("\"k%1\":%2,").arg(k, 7, 10, QLatin1Char('0')).arg(k);
    }
    const QString known = arrival(3).value("client").toString();
    const QString client = QLatin1Char('{') + members + known.mid(1);
    return eventText({{"name", "add_connection"}, {"client", client}});
}

// Letters of several scripts, each followed by an ignorable character, so
// that hardly two neighbourhoods are alike.
QString ignorables(int units)
{
    const char16_t letters[] = {u'a', u'b', u'\u0628', u'\u062E', u'\u2605', u'\u0915', u'x', u'\u0645'};
    const char16_t marks[] = {u'\u200D', u'\u200C', u'\uFE0F', u'\uFE00', u'\u3164', u'\u2065'};
    QString out;
    for (int i = 0; out.size() < units; ++i) {
        out += QChar(letters[(i * 7 + i / 5) % 8]);
        out += QChar(marks[(i * 5 + i / 3) % 6]);
    }
    return out.left(units);
}

// UI-thread CPU of one chat message from its event to the side page drawn.
// The window with one client, whose chat is open.
void openChat(Window& w)
{
    w.server.addConnection(arrival(1));
    w.server.jumpTo(1);
    testing::await(w.chat.toggleCMSidePage());
    QTest::qWait(150);
    settle();
}

double chatMessageCpu(const QString& text)
{
    const QString chatText = eventText({{"name", "chat_server_mode"}, {"id", "1"}, {"text", text}});
    Window w({700, 490});
    openChat(w);
    const double t = cpuMs();
    const QVariantMap e = decoded(chatText);
    testing::await(w.chat.receive(e.value("id").toString().toInt(), e.value("text").toString()));
    settle();
    return cpuMs() - t;
}

void manyIgnorables()
{
    const QString text = ignorables(10000);
    record("chat message of 10,000 letters and ignorables: UI-thread CPU, ms", chatMessageCpu(text));
    QJsonObject named = QJsonDocument::fromJson(arrival(2).value("client").toString().toUtf8()).object();
    named["name"] = text;
    const QString arrivalText = eventText({{"name", "add_connection"}, {"client", QString::fromUtf8(QJsonDocument(named).toJson(QJsonDocument::Compact))}});
    Window w;
    const double t = cpuMs();
    w.server.addConnection(decoded(arrivalText));
    settle();
    record("client named by 10,000 letters and ignorables: UI-thread CPU, ms", cpuMs() - t);
}

// Letters of several scripts with one to three marks each, some of them
// put where the row cuts them away (dots over an "l", acutes stacked), so
// that the letters with their marks are laid out a few times each.
void manyMarks()
{
    const char16_t letters[] = {u'a', u'l', u'E', u'\u0628', u'\u0915', u'\u05E9', u'g', u'\u0E1B'};
    const char16_t marks[] = {u'\u0301', u'\u0308', u'\u0323', u'\u20DB', u'\u064E', u'\u093F', u'\u05B8', u'\u0E49', u'\u0336'};
    QString text;
    for (int i = 0; text.size() < 10000; ++i) {
        text += QChar(letters[(i * 7 + i / 5) % 8]);
        for (int m = 0; m <= i % 3; ++m)
            text += QChar(marks[(i * 5 + m * 3 + i / 9) % 9]);
    }
    record("chat message of 10,000 letters and marks: UI-thread CPU, ms", chatMessageCpu(text.left(10000)));
}

// The letters of ignorables(units) without the ignorables, as long.
QString letters(int units)
{
    const char16_t letters[] = {u'a', u'b', u'\u0628', u'\u062E', u'\u2605', u'\u0915', u'x', u'\u0645'};
    QString out;
    for (int i = 0; out.size() < units; ++i)
        out += QChar(letters[(i * 7 + i / 5) % 8]);
    return out;
}

// A report of `jobs` jobs of one client, each path made of `part` and the
// job's number, every job half done.
QString reportOf(int jobs, const QString& part, qint64 finished)
{
    QJsonArray records;
    for (int id = 1; id <= jobs; ++id)
        records.append(QJsonObject {{"connId", 1}, {"id", id}, {"path", QStringLiteral("/home/user/data/%1/file-%2.bin").arg(part).arg(id)}, {"finishedSize", finished}, {"totalSize", 100000000}, {"transferred", finished}});
    return QString::fromUtf8(QJsonDocument(records).toJson(QJsonDocument::Compact));
}

QVariantMap arrivalNamed(int id, const QString& name)
{
    QJsonObject o = QJsonDocument::fromJson(arrival(id).value("client").toString().toUtf8()).object();
    o["name"] = name;
    return {{"client", QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))}};
}

// UI-thread CPU of clients arriving at once, to the window drawn and the
// selection's page followed (100 ms later).
double arrivingAtOnce(Window& w, const std::vector<QVariantMap>& events)
{
    const double t = cpuMs();
    for (const QVariantMap& e : events)
        w.server.addConnection(e);
    settleAndDelete();
    QTest::qWait(150);
    settleAndDelete();
    return cpuMs() - t;
}

// Each path beside its plain case: `hidden` fills the texts with
// ignorables, otherwise with letters of the same length.
// The window with a file-transfer client whose transfer log is open.
void openLog(Window& w)
{
    w.server.addConnection(arrival(1, true));
    w.server.jumpTo(1);
    testing::await(w.chat.toggleCMSidePage());
    QTest::qWait(150);
    settle();
}

// UI-thread CPU of transfer reports handed over one after another, each
// drawn before the next.
double reportsCpu(const std::vector<QString>& reports)
{
    Window w({700, 490});
    openLog(w);
    const double t = cpuMs();
    for (const QString& text : reports) {
        w.files.onFileTransferLog(text);
        settle();
    }
    return cpuMs() - t;
}

// UI-thread CPU of chat messages received at once, then drawn.
double chatBurstCpu(const std::vector<QString>& messages)
{
    Window w({700, 490});
    openChat(w);
    std::vector<QString> texts;
    for (const QString& m : messages)
        texts.push_back(eventText({{"name", "chat_server_mode"}, {"id", "1"}, {"text", m}}));
    const double t = cpuMs();
    for (const QString& text : texts) {
        const QVariantMap e = decoded(text);
        testing::await(w.chat.receive(e.value("id").toString().toInt(), e.value("text").toString()));
    }
    settle();
    return cpuMs() - t;
}

// UI-thread CPU of clients so named arriving at once, then drawn.
double arrivalsCpu(const std::vector<QString>& names)
{
    Window w;
    std::vector<QVariantMap> events;
    for (size_t i = 0; i < names.size(); ++i)
        events.push_back(arrivalNamed(int(i) + 1, names[i]));
    return arrivingAtOnce(w, events);
}

// Each path beside its plain case: `hidden` fills the texts with
// ignorables, otherwise with letters of the same length.
void manyHiddenTexts(bool smoke)
{
    const int scale = smoke ? 10 : 1;
    for (const bool hidden : {true, false}) {
        const auto fill = [hidden](int units) { return hidden ? ignorables(units) : letters(units); };
        const std::string kind = hidden ? " (ignorables)" : " (plain)";
        record("many: one report of " + std::to_string(1000 / scale) + " jobs" + kind + ", ms", reportsCpu({reportOf(1000 / scale, fill(600), 10)}));
        std::vector<QString> reports;
        for (int i = 0; i < 100 / scale; ++i)
            reports.push_back(reportOf(10, fill(600), 10 + i));
        record("many: " + std::to_string(100 / scale) + " reports of the same 10 jobs" + kind + ", ms", reportsCpu(reports));
        std::vector<QString> messages;
        for (int i = 0; i < 50 / scale; ++i)
            messages.push_back(QString::number(i) + fill(10000));
        record("many: " + std::to_string(50 / scale) + " chat messages of 10,000 units at once" + kind + ", ms", chatBurstCpu(messages));
        std::vector<QString> names;
        for (int id = 1; id <= 200 / scale; ++id)
            names.push_back(QStringLiteral("Guest %1 ").arg(id) + fill(1000));
        record("many: " + std::to_string(200 / scale) + " clients so named arriving at once" + kind + ", ms", arrivalsCpu(names));
    }
}

// Letters of several scripts, each with a stack of one to six marks of its
// own script or of none (past four, and a mark again, by code), every few a
// joiner, non-joiner or selector: text whose every character the rule
// judges. `seed` turns the pattern, so that texts of different seeds differ
// all along.
QString markedText(int units, int seed)
{
    struct Letter {
        char16_t letter;
        const char16_t* marks; // four
    };
    static const Letter kLetters[] = {
        {u'a', u"\u0301\u0308\u0323\u0336"},
        {u'l', u"\u0302\u0331\u0304\u0338"},
        {u'\u0628', u"\u064E\u0651\u0650\u0652"},
        {u'\u0915', u"\u0901\u093C\u094D\u0951"},
        {u'\u05E9', u"\u05B8\u05C1\u05BC\u05B0"},
        {u'\u0E1B', u"\u0E34\u0E49\u0E38\u0E4C"},
        {u'\u0F40', u"\u0F72\u0F7E\u0F90\u0FB2"},
        {u'\u1780', u"\u17BB\u17C6\u17D2\u17CB"},
    };
    const char16_t hidden[] = {u'\u200D', u'\u200C', u'\uFE0F', u'\u200B'};
    QString out;
    for (int i = 0; out.size() < units; ++i) {
        const Letter& l = kLetters[(i * 7 + i / 5 + seed) % 8];
        out += QChar(l.letter);
        for (int m = 0; m <= (i + seed) % 6; ++m)
            out += QChar(l.marks[(m + i / 3) % 4]);
        if (i % 5 == 4)
            out += QChar(hidden[(i / 5 + seed) % 4]);
    }
    return out.left(units);
}

// The letters of markedText(units, seed), as long, without what is on them.
QString plainText(int units, int seed)
{
    const QString marked = markedText(4 * units, seed);
    QString out;
    for (const QChar c : marked) {
        if (out.size() >= units)
            break;
        if (!c.isMark() && c.category() != QChar::Other_Format)
            out += c;
    }
    return out;
}

void ruleAtScale(bool smoke)
{
    const int scale = smoke ? 10 : 1;
    for (const bool marked : {true, false}) {
        const auto fill = [marked](int units, int seed) { return marked ? markedText(units, seed) : plainText(units, seed); };
        const std::string kind = marked ? " (marked)" : " (plain)";
        for (const auto& [count, name] : {std::pair {300, " reports of 10 new paths with marks"}, std::pair {1000, " reports of 10 new paths, 10,000 in all"}}) {
            std::vector<QString> reports;
            for (int i = 0; i < count / scale; ++i)
                reports.push_back(reportOf(10, fill(200, i), 10 + i));
            record("rule: " + std::to_string(count / scale) + name + kind + ", ms", reportsCpu(reports));
        }
        std::vector<QString> messages;
        for (int i = 0; i < 50 / scale; ++i)
            messages.push_back(fill(10000, i));
        record("rule: " + std::to_string(50 / scale) + " chat messages of 10,000 units at once" + kind + ", ms", chatBurstCpu(messages));
        std::vector<QString> names;
        for (int id = 1; id <= 200 / scale; ++id)
            names.push_back(fill(1000, id));
        record("rule: " + std::to_string(200 / scale) + " clients so named arriving at once" + kind + ", ms", arrivalsCpu(names));
    }
}

// Bytes of the heap in use now.
double heapMb()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// Ordinary words of several scripts, spaces between them, no invisibles.
QString mixedScripts(int units)
{
    const QString words[] = {QStringLiteral("hello"), QStringLiteral("مرحبا"), QStringLiteral("नमस्ते"), QStringLiteral("你好世界"), QStringLiteral("Привет"), QStringLiteral("שלום"), QStringLiteral("สวัสดี"), QStringLiteral("こんにちは"), QStringLiteral("안녕하세요"), QStringLiteral("γειά")};
    QString out;
    out.reserve(units + 16);
    for (int i = 0; out.size() < units; ++i) {
        out += words[(i * 7 + i / 3) % 10];
        out += QLatin1Char(' ');
    }
    return out.left(units);
}

QVariantMap leaving(int id)
{
    return {{"id", QString::number(id)}, {"close", "true"}};
}

void numbers(bool smoke)
{
    const int scale = smoke ? 20 : 1;
    // A report of the last 1,000 jobs of a client that has `listed` jobs.
    for (const int listed : {1000, 60000, 180000}) {
        const int n = std::max(listed / scale, 1000 / scale);
        const int last = 1000 / scale;
        Window w({700, 490});
        w.server.addConnection(arrival(1, true));
        w.server.jumpTo(1);
        testing::await(w.chat.toggleCMSidePage());
        QTest::qWait(150);
        settleAndDelete();
        const double setUp = cpuMs();
        w.files.onFileTransferLog(report(n, 1000));
        settleAndDelete();
        const double listing = cpuMs() - setUp;
        if (listed == 60000)
            record("numbers: one report listing 60,000 new jobs, ms", listing);
        std::vector<QString> reports;
        for (int r = 0; r < 5; ++r) {
            QStringList records;
            for (int id = n - last + 1; id <= n; ++id)
                records << QStringLiteral("{\"connId\":1,\"id\":%1,\"path\":\"/home/user/data/file-%1.bin\",\"finishedSize\":%2,\"totalSize\":100000000,\"transferred\":%2}").arg(id).arg(2000 + r * 1000);
            reports.push_back("[" + records.join(',') + "]");
        }
        std::vector<double> each;
        for (const QString& text : reports) {
            const double t = cpuMs();
            w.files.onFileTransferLog(text);
            settleAndDelete();
            each.push_back(cpuMs() - t);
        }
        record("numbers: report of 1,000 jobs, " + std::to_string(listed) + " listed, ms", median(each));
    }
    for (const int n : {10, 100, 1000}) {
        Window w;
        std::vector<QVariantMap> events;
        for (int id = 1; id <= n / (n > 10 ? scale : 1); ++id)
            events.push_back(arrival(id));
        record("numbers: " + std::to_string(n) + " clients arriving at once, ms", arrivingAtOnce(w, events));
    }
    {
        // Each client chosen once (its conversation and log made) and, the
        // file-transfer ones, reporting a job, before all of them leave.
        Window w;
        const int perRound = 1000 / scale;
        const int rounds = smoke ? 2 : 10;
        int next = 1;
        double first = 0;
        double grown = 0;
        std::vector<double> each;
        for (int r = 0; r < rounds; ++r) {
            const double t = cpuMs();
            std::vector<int> ids;
            for (int i = 0; i < perRound; ++i, ++next) {
                w.server.addConnection(arrival(next, next % 2 == 0));
                w.state->onTabSelected(QString::number(next));
                if (next % 2 == 0)
                    w.files.onFileTransferLog(QStringLiteral("[{\"connId\":%1,\"id\":1,\"path\":\"/home/user/file-%1.bin\",\"finishedSize\":5,\"totalSize\":10,\"transferred\":5}]").arg(next));
                ids.push_back(next);
            }
            settleAndDelete();
            for (const int id : ids)
                w.server.onClientRemove(leaving(id));
            settleAndDelete();
            QTest::qWait(150);
            settleAndDelete();
            each.push_back(cpuMs() - t);
            malloc_trim(0);
            const double heap = heapMb();
            if (qEnvironmentVariableIsSet("BENCH_CM_VERBOSE"))
                std::fprintf(stderr, "round %d: heap %.2f MB, %.0f ms\n", r + 1, heap, each.back());
            if (r == 0)
                first = heap;
            else
                grown = heap - first;
        }
        record("numbers: rounds of 1,000 clients arriving and all leaving, ms per round", median(each));
        record("numbers: rounds of 1,000 clients arriving and leaving, heap after round 10 - after round 1, MB", grown);
    }
    for (const int n : {100, 10000}) {
        // One client at a time, each chosen, then gone: nothing of those
        // that left should weigh on the next.
        Window w;
        const int count = n > 100 ? n / scale : n;
        const double t = cpuMs();
        for (int id = 1; id <= count; ++id) {
            w.server.addConnection(arrival(id, id % 2 == 0));
            w.state->onTabSelected(QString::number(id));
            w.server.onClientRemove(leaving(id));
            if (id % 100 == 0)
                settleAndDelete();
        }
        settleAndDelete();
        record("numbers: " + std::to_string(n) + " clients arriving and leaving one by one, ms per client", (cpuMs() - t) / count);
    }
    for (const int n : {50, 100}) {
        for (const int units : {10000, 100}) {
            Window w({700, 490});
            openChat(w);
            std::vector<QString> texts;
            for (int i = 0; i < n / scale; ++i)
                texts.push_back(eventText({{"name", "chat_server_mode"}, {"id", "1"}, {"text", QString::number(i) + mixedScripts(units)}}));
            // At once: faster than the window draws them.
            const double t = cpuMs();
            for (const QString& text : texts) {
                const QVariantMap e = decoded(text);
                testing::await(w.chat.receive(e.value("id").toString().toInt(), e.value("text").toString()));
            }
            settleAndDelete();
            record("numbers: " + std::to_string(n) + " chat messages of " + std::to_string(units) + " mixed-script units at once, ms", cpuMs() - t);
        }
    }
}

void manyKeys()
{
    const auto timed = [](int extra, bool falling) {
        const QString text = recordWithKeys(extra, falling);
        Window w;
        const double t = cpuMs();
        w.server.addConnection(decoded(text));
        settle();
        const double spent = cpuMs() - t;
        const std::string order = falling ? "falling" : "rising";
        record("client record of " + std::to_string(extra / 1000) + ",000 keys, " + order + ": UI-thread CPU, ms", spent);
        record("client record of " + std::to_string(extra / 1000) + ",000 keys, " + order + ": listed (1 = yes)", w.server.clients.size() == 1 ? 1 : 0);
    };
    timed(100000, true);
    timed(100000, false);
    timed(200000, true);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    QTemporaryDir state;
    qputenv("TESSARO_STATE_DIR", QFile::encodeName(state.path()));
    // The views translate their labels through the core.
    testing::await(platformFFI().init(QStringLiteral("cm")));
    // The tab bar asks the window about its state a while after it came.
    windowServices().mainWindow = std::make_shared<FakeMainWindow>();
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
        if (type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(m));
    });
    // Argument 2, when given, runs only the parts whose names it holds
    // (arrivals, chat, conversation, log, texts, ignorables, marks, keys,
    // many, rule, numbers), for a profiler.
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const auto wanted = [&only](const char* part) { return only.isEmpty() || only.contains(QLatin1String(part)); };
    for (int r = 0; r < runs; ++r) {
        if (wanted("arrivals")) {
            arrivals(50);
            arrivals(100);
        }
        if (wanted("chat"))
            chatMessages(300);
        if (wanted("conversation"))
            longConversation(1000);
        if (wanted("log"))
            transferLog(60, qEnvironmentVariableIntValue("BENCH_SMOKE") == 1 ? 3 : 30);
        if (wanted("texts"))
            hugeTexts();
        if (wanted("ignorables"))
            manyIgnorables();
        if (wanted("marks"))
            manyMarks();
        if (wanted("keys"))
            manyKeys();
        if (wanted("many"))
            manyHiddenTexts(qEnvironmentVariableIntValue("BENCH_SMOKE") == 1);
        if (wanted("rule"))
            ruleAtScale(qEnvironmentVariableIntValue("BENCH_SMOKE") == 1);
        if (wanted("numbers"))
            numbers(qEnvironmentVariableIntValue("BENCH_SMOKE") == 1);
    }
    std::printf("%-66s %10s\n", "connection manager (median of runs)", "value");
    for (const auto& [name, values] : g_results)
        std::printf("%-66s %10.2f\n", name.c_str(), median(values));
    std::printf("runs: %d\n", runs);
    return 0;
}

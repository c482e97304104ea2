// Listings, both sides' navigation and the remote reads of the file model.
#include "file_fakes.h"
#include "file_model.h"
#include "path_util.h"
#include "strict_json.h"

#include "await_task.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

namespace {

// Builds the compact JSON text of one listing. Each tuple is name, entry_type, size and
// modified_time, in that order. The default id 0 marks a plain listing; a job's id makes it that
// job's listing instead (see remoteHomeFromFirstListing). For example, listing("/a", {{"x", 4, 1,
// 1}}) yields an object with id 0, path "/a" and one entry named x of type 4.
QString listing(const QString& path, const QList<std::tuple<QString, int, qint64, qint64>>& entries, int id = 0)
{
    QJsonArray list;
    // Structured bindings unpack each tuple into the four fields that one entry object needs.
    for (const auto& [name, type, size, time] : entries)
        list.append(QJsonObject {{"name", name}, {"entry_type", type}, {"size", size}, {"modified_time", time}});
    return QString::fromUtf8(QJsonDocument(QJsonObject {{"id", id}, {"path", path}, {"entries", list}}).toJson(QJsonDocument::Compact));
}

// Wraps listing text in the event map that receiveFileDir takes. is_local is passed as the text
// "true" or "false", not as a bool. The default false addresses the remote side, which is the side
// almost every test here drives.
QVariantMap fileDir(const QString& value, bool isLocal = false)
{
    return {{"name", "file_dir"}, {"is_local", isLocal ? "true" : "false"}, {"value", value}};
}

// Collects entry names in their current order so a test can compare a sort's outcome as one
// space-joined string.
QStringList names(const FileDirectory& d)
{
    QStringList out;
    for (const auto& e : d.entries)
        out << e->name;
    return out;
}

// Gives each test a fresh model wired to fakes through FileModel::Ports. The members are declared
// before model, so the fakes already exist when the constructor body builds it. The test keeps its
// own shared handles to the same fakes, so it can script the core and the timers and read back
// their calls.
struct Fixture {
    std::shared_ptr<FakeFileCore> core = std::make_shared<FakeFileCore>();
    std::shared_ptr<FakeSession> session = std::make_shared<FakeSession>();
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();
    std::shared_ptr<JobID> jobID = std::make_shared<JobID>();
    std::unique_ptr<FileModel> model;

    Fixture() { model = std::make_unique<FileModel>(FileModel::Ports {core, session, timers, jobID}); }
    // Both accessors return references into objects the model owns. They are valid only while this
    // Fixture lives.
    FileController& remote() { return *model->remoteController; }
    FileController& local() { return *model->localController; }
    // Replaces the remote options as a whole with a default DirectoryOptions that has only
    // isWindows set, so anything set earlier (home, for instance) is lost.
    // homeAndDescendingSortKept therefore sets home after calling this.
    void windowsRemote()
    {
        DirectoryOptions o;
        o.isWindows = true;
        remote().options.set(o);
    }
};

// Takes ownership of a Task<> and awaits it, so a caller can start a coroutine such as onReady()
// and drop the handle. The body runs until its first suspension; later steps resume as the fake
// timers are advanced.
QCoro::Task<> start(QCoro::Task<> t)
{
    co_await std::move(t);
}

// Starts a coroutine that may stay suspended; the result lands in *out.
QCoro::Task<> run(QCoro::Task<bool> t, std::optional<bool>* out)
{
    *out = co_await std::move(t);
}

} // namespace

// Qt Test runs each private slot as a test, and each *_data slot feeds rows to the slot of the
// same name without the suffix.
class TestFileModel : public QObject {
    Q_OBJECT
private slots:
    // Columns are the operation, whether Windows rules apply, a path a, a name b (used only by
    // join) and the expected result. split results are compared joined with '|'. The rows pin
    // these rules: Windows accepts both separators, POSIX treats a backslash as an ordinary name
    // character, and roots are kept as written.
    void pathUtil_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("result");
        QTest::newRow("join win") << "join" << true << "C:\\Users"
                                  << "me"
                                  << "C:\\Users\\me";
        QTest::newRow("join win root") << "join" << true << "C:\\"
                                       << "x"
                                       << "C:\\x";
        // A folder that already ends in a separator gets no second one: "C:/a/" plus "x" gives
        // "C:/a/x".
        QTest::newRow("join win slash end") << "join" << true << "C:/a/"
                                            << "x"
                                            << "C:/a/x";
        QTest::newRow("join posix") << "join" << false << "/home"
                                    << "me"
                                    << "/home/me";
        QTest::newRow("join posix root") << "join" << false << "/"
                                         << "me"
                                         << "/me";
        // On POSIX the trailing backslash is part of the name "a\", so join still adds "/" and
        // gives "/a\/b".
        QTest::newRow("join posix keeps backslash") << "join" << false << "/a\\"
                                                    << "b"
                                                    << "/a\\/b";
        // An empty folder yields the bare name, with no leading separator.
        QTest::newRow("join empty folder") << "join" << false << ""
                                           << "b"
                                           << "b";
        QTest::newRow("dirname win") << "dirname" << true << "C:\\Users\\me"
                                     << ""
                                     << "C:\\Users";
        QTest::newRow("dirname win to root") << "dirname" << true << "C:\\Users"
                                             << ""
                                             << "C:\\";
        // The root is its own parent, so going up from a root stays at it.
        QTest::newRow("dirname win root") << "dirname" << true << "C:\\"
                                          << ""
                                          << "C:\\";
        // The trailing "/" is ignored, the last name "b" is dropped and the separator before it
        // goes too. "C:/a\b/" therefore becomes "C:/a", with mixed separators allowed.
        QTest::newRow("dirname win mixed") << "dirname" << true << "C:/a\\b/"
                                           << ""
                                           << "C:/a";
        // A UNC path's parent stops at the share root "\\srv\share\", keeping the trailing
        // separator just as "C:\" does.
        QTest::newRow("dirname win unc") << "dirname" << true << "\\\\srv\\share\\x"
                                         << ""
                                         << "\\\\srv\\share\\";
        QTest::newRow("dirname posix") << "dirname" << false << "/home/me"
                                       << ""
                                       << "/home";
        QTest::newRow("dirname posix root") << "dirname" << false << "/"
                                            << ""
                                            << "/";
        // Here "a\b" is one name directly under "/", so its parent is the root.
        QTest::newRow("dirname posix backslash is a name") << "dirname" << false << "/a\\b"
                                                           << ""
                                                           << "/";
        // A bare name with no separator has "." as its parent.
        QTest::newRow("dirname bare") << "dirname" << false << "a"
                                      << ""
                                      << ".";
        QTest::newRow("split win") << "split" << true << "C:\\Users\\me"
                                   << ""
                                   << "C:\\|Users|me";
        // Repeated and trailing separators produce no empty parts, and the root part keeps the
        // separator it was written with ("C:/").
        QTest::newRow("split win slashes") << "split" << true << "C:/Users//me/"
                                           << ""
                                           << "C:/|Users|me";
        QTest::newRow("split posix") << "split" << false << "/home/me"
                                     << ""
                                     << "/|home|me";
        QTest::newRow("split relative") << "split" << false << "a/b"
                                        << ""
                                        << "a|b";
        QTest::newRow("basename win") << "basename" << true << "C:\\a\\b.txt"
                                      << ""
                                      << "b.txt";
        QTest::newRow("basename win slash") << "basename" << true << "/x/y/"
                                            << ""
                                            << "y";
        QTest::newRow("basename posix backslash") << "basename" << false << "/x/a\\b"
                                                  << ""
                                                  << "a\\b";
    }

    // Dispatches on op. Any op other than join, dirname or split falls through to basename.
    void pathUtil()
    {
        QFETCH(QString, op);
        QFETCH(bool, windows);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, result);
        QString got;
        if (op == "join")
            got = PathUtil::join(a, b, windows);
        else if (op == "dirname")
            got = PathUtil::dirname(a, windows);
        else if (op == "split")
            got = PathUtil::split(a, windows).join('|');
        else
            got = PathUtil::basename(a, windows);
        QCOMPARE(got, result);
    }

    // The key column holds a SortBy value cast to int. The rows show three rules. Folders (types
    // 0, 1, 3) stay ahead of files in either direction for name, type and size. Names compare
    // without case, so alpha precedes Beta. For size and modified, "ascending" means largest or
    // newest first.
    void sort_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QString>("order");
        // Folders: Beta(1, t=5), alpha(0, t=1), drive D:(3, t=9); files:
        // b.TXT(10 B, t=7), a.zip(30 B, t=2), c(20 B, t=3)
        QTest::newRow("name asc") << int(SortBy::name) << true << "alpha Beta D: a.zip b.TXT c";
        // Descending reverses folders and files separately: D: Beta alpha, then c b.TXT a.zip.
        // Folders still come first.
        QTest::newRow("name desc keeps folders first") << int(SortBy::name) << false << "D: Beta alpha c b.TXT a.zip";
        QTest::newRow("type asc") << int(SortBy::type) << true << "alpha Beta D: c b.TXT a.zip";
        // Files by size 30, 20, 10 give a.zip c b.TXT; folders all have size 0 and keep their name
        // order.
        QTest::newRow("size asc is largest first") << int(SortBy::size) << true << "alpha Beta D: a.zip c b.TXT";
        QTest::newRow("size desc") << int(SortBy::size) << false << "D: Beta alpha b.TXT c a.zip";
        // Modified ignores the folder grouping: times 9, 7, 5, 3, 2, 1 give D: b.TXT Beta c a.zip
        // alpha.
        QTest::newRow("modified asc is newest first, mixed") << int(SortBy::modified) << true << "D: b.TXT Beta c a.zip alpha";
        QTest::newRow("modified desc") << int(SortBy::modified) << false << "alpha a.zip c Beta b.TXT D:";
    }

    // The listing is given in scrambled order, so a pass cannot come from the input order
    // happening to match.
    void sort()
    {
        QFETCH(int, key);
        QFETCH(bool, ascending);
        QFETCH(QString, order);
        FileDirectory d = FileDirectory::fromJsonText(listing("/", {{"b.TXT", 4, 10, 7}, {"Beta", 1, 0, 5}, {"a.zip", 4, 30, 2}, {"D:", 3, 0, 9}, {"c", 5, 20, 3}, {"alpha", 0, 0, 1}}));
        d.changeSortStyle(SortBy(key), ascending);
        QCOMPARE(names(d).join(' '), order);
    }

    // A listing is ranked by name once; later sorts by name place entries
    // by those ranks. Every way of reaching an order gives the same order
    // as a fresh sort, also for names equal but for case and for entries
    // mixed from two listings (their ranks collide).
    void resort_data()
    {
        QTest::addColumn<QString>("steps"); // sorts applied in turn
        QTest::addColumn<QString>("order"); // after the last
        // B.txt is b.TXT again but for case, with a later time. Caseless name ties keep their
        // first-ranked order, so b.TXT (earlier in the text) stays ahead of B.txt under name
        // ascending.
        QTest::newRow("name after size") << "size+ name+"
                                         << "alpha Beta D: a.zip b.TXT B.txt c";
        QTest::newRow("name desc after modified") << "modified+ name-"
                                                  << "D: Beta alpha c B.txt b.TXT a.zip";
        // Size is stable on ties: b.TXT and B.txt are both 10 B, so they stay in the
        // name-descending order they had, B.txt first.
        QTest::newRow("size after name desc keeps ties as they were") << "name- size+"
                                                                      << "alpha Beta D: a.zip c B.txt b.TXT";
        QTest::newRow("type after name") << "name+ type+"
                                         << "alpha Beta D: c b.TXT B.txt a.zip";
        QTest::newRow("every key in turn") << "size- type+ modified- name+"
                                           << "alpha Beta D: a.zip b.TXT B.txt c";
        QTest::newRow("size desc after every key") << "type- modified+ name- size-"
                                                   << "D: Beta alpha b.TXT B.txt c a.zip";
        // The "mix" step appends two entries ranked in another listing. Name ascending must still
        // give the true order: e (type 0, a folder) after D:, and f last among the files.
        QTest::newRow("mixed listings") << "mix name+"
                                        << "alpha Beta D: e a.zip b.TXT B.txt c f";
    }

    // Every step string is a key name plus '+' for ascending or '-' for descending. format ranks
    // the listing by name once before any step runs.
    void resort()
    {
        QFETCH(QString, steps);
        QFETCH(QString, order);
        FileDirectory d = FileDirectory::fromJsonText(listing("/", {{"b.TXT", 4, 10, 7}, {"Beta", 1, 0, 5}, {"a.zip", 4, 30, 2}, {"D:", 3, 0, 9}, {"c", 5, 20, 3}, {"alpha", 0, 0, 1}, {"B.txt", 4, 10, 8}}));
        d.format(false, SortBy::name, true);
        for (const QString& step : steps.split(' ')) {
            if (step == "mix") {
                // Ranked in their own listing: ranks 0 and 1 again.
                FileDirectory other = FileDirectory::fromJsonText(listing("/o", {{"f", 4, 1, 1}, {"e", 0, 1, 1}}));
                other.format(false, SortBy::name, true);
                // The appended entries keep the ranks they got in their own listing, so ranks 0
                // and 1 now occur twice in d.
                d.entries.insert(d.entries.end(), other.entries.begin(), other.entries.end());
                continue;
            }
            // The index in this list becomes the SortBy value, so the list's order has to match
            // that enum: name, type, modified, size.
            static const QStringList keys {"name", "type", "modified", "size"};
            d.changeSortStyle(SortBy(keys.indexOf(step.chopped(1))), step.endsWith('+'));
        }
        QCOMPARE(names(d).join(' '), order);
    }

    // A listing's entries come one by one from the reader; what they are
    // made of still reads as a whole document would.
    void streamedListing_data()
    {
        // Each row is one listing's JSON text. names holds either the expected entry names joined
        // by spaces or a fragment of the expected error message.
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("names"); // or the error
        QTest::newRow("keys in any order, after entries") << R"({"entries":[{"size":1,"name":"a","modified_time":1,"entry_type":4}],"path":"/p","id":3})"
                                                          << "a";
        // The key is spelled with an escape but must still count as "name". The values carry
        // escaped CJK, accented and quote characters, which must decode.
        QTest::newRow("escapes in names and keys") << QString("{\"id\":0,\"path\":\"/p\",\"entries\":[{\"entry_type\":4,\"modified_time\":1,\"n\\u0061me\":\"x\\u4e2d\\\"q\",\"size\":1},{\"entry_type\":4,\"modified_time\":1,\"name\":\"\\u00e9t\\u00e9\",\"size\":2}]}")
                                                   << "x中\"q été";
        // When a key repeats within an entry, the later value wins, as a whole-document parse
        // would give.
        QTest::newRow("a later key of the same name counts")
            << R"({"id":0,"path":"/p","entries":[{"entry_type":4,"modified_time":1,"name":"old","size":1,"name":"new"}]})"
            << "new";
        QTest::newRow("empty list") << R"({"id":0,"path":"/p","entries":[]})"
                                    << "";
        QTest::newRow("entry not an object") << R"({"id":0,"path":"/p","entries":[3]})"
                                             << "an entry must be an object";
        QTest::newRow("entries not a list") << R"({"id":0,"path":"/p","entries":{"a":1}})"
                                            << "\"entries\" must be a list";
        QTest::newRow("no entries") << R"({"id":0,"path":"/p"})"
                                    << "missing \"entries\"";
        // Only the top-level "entries" makes the listing. One nested in another object is skipped,
        // even though its content [1] would be an error.
        QTest::newRow("entries inside another object are not the listing's") << R"({"id":0,"path":"/p","x":{"entries":[1]},"entries":[]})"
                                                                             << "";
        // A raw tab inside a string is rejected rather than passed into a name.
        QTest::newRow("control character in a name") << "{\"id\":0,\"path\":\"/p\",\"entries\":[{\"entry_type\":4,\"modified_time\":1,\"name\":\"a\tb\",\"size\":1}]}"
                                                     << "control character";
        QTest::newRow("broken after the entries") << R"({"id":0,"path":"/p","entries":[{"entry_type":4,"modified_time":1,"name":"a","size":1}],)"
                                                  << "expected a key";
        // 9999999999999999999 has 19 digits like qint64's maximum but exceeds it, so the reader
        // reports it and does not wrap or round.
        QTest::newRow("integer of 19 digits beyond range") << R"({"id":0,"path":"/p","entries":[{"entry_type":4,"modified_time":1,"name":"a","size":9999999999999999999}]})"
                                                           << "integer out of range";
        // The exact extremes of qint64 must pass unchanged; streamedListing checks both values for
        // this row.
        QTest::newRow("largest integer") << R"({"id":0,"path":"/p","entries":[{"entry_type":4,"modified_time":-9223372036854775808,"name":"a","size":9223372036854775807}]})"
                                         << "a";
    }

    // A row passes when both readers produce the same names, path and id, or when the thrown
    // message contains the expected text. If a row that should fail parses, its error text will
    // not equal the names, so the QCOMPARE still fails it.
    void streamedListing()
    {
        QFETCH(QString, json);
        QFETCH(QString, names);
        try {
            const FileDirectory d = FileDirectory::fromJsonText(json);
            // The leading :: is needed because the local QString names hides the helper function.
            QCOMPARE(::names(d).join(' '), names);
            // The same text read as one document gives the same listing.
            const FileDirectory whole = FileDirectory::fromJson(StrictJson::parse(json));
            QCOMPARE(::names(whole).join(' '), names);
            QCOMPARE(d.path, whole.path);
            QCOMPARE(d.id, whole.id);
            if (QTest::currentDataTag() == QByteArray("largest integer")) {
                QCOMPARE(d.entries[0]->size, std::numeric_limits<qint64>::max());
                QCOMPARE(d.entries[0]->modifiedTime, std::numeric_limits<qint64>::min());
            }
        } catch (const std::exception& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(names), e.what());
        }
    }

    // error is empty for rows that must parse; skipped is how many entries a parsed listing leaves
    // out. A structural fault such as a missing or mistyped field fails the whole listing. A name
    // unusable here, or a negative size, drops just that entry.
    void entryParse_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("error"); // empty: parses
        QTest::addColumn<int>("skipped"); // entries left out of a parsed listing
        const QString head = R"({"id":0,"path":"/p","entries":[)";
        QTest::newRow("good") << head + R"({"entry_type":4,"modified_time":1,"name":"a","size":5}]})"
                              << "" << 0;
        // 9007199254740993 is 2^53 + 1, which a double cannot hold. The size must therefore be
        // read as an integer, and entryParse compares it exactly.
        QTest::newRow("size beyond 2^53 exact") << head + R"({"entry_type":4,"modified_time":1,"name":"a","size":9007199254740993}]})"
                                                << "" << 0;
        QTest::newRow("missing size") << head + R"({"entry_type":4,"modified_time":1,"name":"a"}]})"
                                      << "missing \"size\"" << 0;
        QTest::newRow("size as text") << head + R"({"entry_type":4,"modified_time":1,"name":"a","size":"5"}]})"
                                      << "\"size\" must be an integer" << 0;
        // 5.0 is rejected even though its value is whole: the number's written form decides
        // whether it is an integer.
        QTest::newRow("size as real") << head + R"({"entry_type":4,"modified_time":1,"name":"a","size":5.0}]})"
                                      << "\"size\" must be an integer" << 0;
        QTest::newRow("name as number") << head + R"({"entry_type":4,"modified_time":1,"name":3,"size":5}]})"
                                        << "\"name\" must be a text" << 0;
        // One entry with missing fields fails the whole listing, even beside a good entry.
        QTest::newRow("one bad of two") << head + R"({"entry_type":4,"modified_time":1,"name":"a","size":5},{"entry_type":4}]})"
                                        << "missing" << 0;
        QTest::newRow("name with slash") << head + R"({"entry_type":4,"modified_time":1,"name":"../x","size":5}]})"
                                         << "" << 1;
        QTest::newRow("name with backslash") << head + R"({"entry_type":4,"modified_time":1,"name":"a\\b","size":5}]})"
                                             << "" << 1;
        QTest::newRow("name dot dot") << head + R"({"entry_type":0,"modified_time":1,"name":"..","size":0}]})"
                                      << "" << 1;
        QTest::newRow("name empty") << head + R"({"entry_type":4,"modified_time":1,"name":"","size":5}]})"
                                    << "" << 1;
        // Names legal on the other side but unusable here hide only
        // themselves; a negative size is no size.
        QTest::newRow("backslash beside a good one") << head + R"({"entry_type":4,"modified_time":1,"name":"a\\b","size":5},{"entry_type":4,"modified_time":1,"name":"c","size":5}]})"
                                                     << "" << 1;
        QTest::newRow("negative size") << head + R"({"entry_type":4,"modified_time":1,"name":"a","size":-1}]})"
                                       << "" << 1;
        QTest::newRow("id as text") << R"({"id":"0","path":"/p","entries":[]})"
                                    << "\"id\" must be an integer" << 0;
        QTest::newRow("entries not a list") << R"({"id":0,"path":"/p","entries":{}})"
                                            << "\"entries\" must be a list" << 0;
        QTest::newRow("not JSON") << "{"
                                  << "invalid JSON" << 0;
    }

    // Parsing when an error was expected fails through QVERIFY2. Throwing when none was expected
    // fails in the catch, because error is empty there.
    void entryParse()
    {
        QFETCH(QString, json);
        QFETCH(QString, error);
        QFETCH(int, skipped);
        try {
            FileDirectory d = FileDirectory::fromJsonText(json);
            QVERIFY2(error.isEmpty(), "parsed but should fail");
            QCOMPARE(int(d.skipped.size()), skipped);
            // For this row, the skipped list must name exactly the dropped entry, and the
            // surviving entry must be c.
            if (QTest::currentDataTag() == QByteArray("backslash beside a good one")) {
                QCOMPARE(d.skipped, QStringList {"a\\b"});
                QCOMPARE(int(d.entries.size()), 1);
                QCOMPARE(d.entries[0]->name, QString("c"));
            }
            if (QTest::currentDataTag() == QByteArray("size beyond 2^53 exact"))
                QCOMPARE(d.entries[0]->size, Q_INT64_C(9007199254740993));
        } catch (const std::exception& e) {
            QVERIFY2(!error.isEmpty() && QString::fromUtf8(e.what()).contains(error), e.what());
        }
    }

    // Integer versus real follows the written form: 5 and -0 are integers, while 5.0 and 1e3 are
    // reals. A surrogate pair must decode to one character. A 20-digit number overflows and throws
    // std::runtime_error, as does a trailing comma in an array.
    void strictJsonNumbers()
    {
        const QVariantMap m = StrictJson::parse(QByteArray(R"({"i":5,"r":5.0,"e":1e3,"n":-0,"s":"\u4e2d\ud83d\ude00"})")).toMap();
        QVERIFY(StrictJson::isInteger(m["i"]));
        QVERIFY(StrictJson::isReal(m["r"]));
        QVERIFY(StrictJson::isReal(m["e"]));
        QVERIFY(StrictJson::isInteger(m["n"]));
        QCOMPARE(m["s"].toString(), QString::fromUtf8("中😀"));
        QVERIFY_EXCEPTION_THROWN(StrictJson::parse(QByteArray("99999999999999999999")), std::runtime_error);
        QVERIFY_EXCEPTION_THROWN(StrictJson::parse(QByteArray("[1,]")), std::runtime_error);
    }

    // Windows: "/C:" is the drive C:\, "/" the list of drives, whose parent is itself.
    void windowsDrivePaths()
    {
        // Every read here stays pending until receiveFileDir delivers a matching listing, which
        // then sets r.
        Fixture f;
        f.windowsRemote();
        std::optional<bool> r;
        run(f.remote().openDirectory("/C:"), &r);
        // The drive path "/C:" is sent to the core as the drive root "C:\".
        QCOMPARE(f.core->calls.last(), QString("readRemote C:\\"));
        f.model->receiveFileDir(fileDir(listing("C:\\", {{"Users", 0, 0, 1}})));
        QCOMPARE(r, std::optional<bool>(true));
        QCOMPARE(f.remote().directory.value().path, QString("C:\\"));
        QCOMPARE(f.remote().directory.value().entries[0]->path, QString("C:\\Users"));

        // Going up from a drive root asks for "/", the drive list, even though PathUtil::dirname
        // keeps "C:\" as its own parent.
        run(f.remote().goToParentDirectory(), &r);
        QCOMPARE(f.core->calls.last(), QString("readRemote /"));
        f.model->receiveFileDir(fileDir(listing("/", {{"C:", 3, 0, 0}, {"D:", 3, 0, 0}})));
        QCOMPARE(f.remote().directory.value().path, QString("/"));
        // The drive list cannot take a transfer.
        QVERIFY(!FileController::canReceive(f.remote().directoryData()));
    }

    // Two opens of the same folder are made before any answer arrives.
    void duplicateRead()
    {
        Fixture f;
        std::optional<bool> first, second;
        run(f.remote().openDirectory("/a"), &first);
        run(f.remote().openDirectory("/a"), &second);
        // The second open settles at once with false; it is not left pending.
        QCOMPARE(second, std::optional<bool>(false));
        // A double click on a folder that is loading: its first read shows
        // it, and the one refused is no failure to show the user.
        QVERIFY(f.remote().lastError.value().isEmpty());
        // Only one request went out: the second was refused before sending.
        QCOMPARE(f.core->callsStarting("readRemote").size(), 1);
        // One answer settles the first read, which shows the listing.
        f.model->receiveFileDir(fileDir(listing("/a", {{"x", 4, 1, 1}})));
        QCOMPARE(first, std::optional<bool>(true));
        QCOMPARE(names(f.remote().directory.value()), QStringList {"x"});
    }

    // A core that lists a big folder before its call returns (3 s with the
    // loop blocked) has answered by then: the time-out counts from the
    // request's hand-over, so the timer that fell due meanwhile fails
    // nothing, and the answer shows.
    void slowHandOverIsNoTimeout()
    {
        Fixture f;
        // The hook runs inside the core's read call and moves the fake clock 3000 ms, as if the
        // loop were blocked that long before the call returned.
        f.core->onReadRemote = [&](const QString&) { f.timers->jump(3000); };
        std::optional<bool> r;
        run(f.remote().openDirectory("/big"), &r);
        // Advancing by 0 runs whatever fell due during the jump. r must stay empty, which shows
        // the 2 s had not yet started counting.
        f.timers->advance(0);
        QVERIFY(!r);
        // 1999 ms after the hand-over the read is still within its 2 s.
        f.timers->advance(1999);
        QVERIFY(!r);
        f.model->receiveFileDir(fileDir(listing("/big", {{"x", 4, 1, 1}})));
        QCOMPARE(r, std::optional<bool>(true));
        QVERIFY(f.remote().lastError.value().isEmpty());
        // Once the read is answered, its timer must have no later effect.
        f.timers->advance(5000);
        QVERIFY(f.remote().lastError.value().isEmpty());
        // Without an answer, the time-out still comes 2 s after the hand-over.
        std::optional<bool> late;
        run(f.remote().openDirectory("/silent"), &late);
        f.timers->advance(1999);
        QVERIFY(!late);
        // Exactly 2000 ms after the hand-over, the read fails with the time-out message.
        f.timers->advance(1);
        QCOMPARE(late, std::optional<bool>(false));
        QCOMPARE(f.remote().lastError.value(), QString("Failed to read dir, timeout"));
        // Its answer after all: the folder asked for shows, the error goes.
        f.model->receiveFileDir(fileDir(listing("/silent", {{"y", 4, 1, 1}})));
        QCOMPARE(f.remote().directory.value().path, QString("/silent"));
        QCOMPARE(names(f.remote().directory.value()), QStringList {"y"});
        QVERIFY(f.remote().lastError.value().isEmpty());
        // A late answer for a folder no longer asked for changes nothing.
        std::optional<bool> other;
        // /gone times out, and /now is then requested. /gone's late answer no longer matches the
        // folder being asked for, so the pane keeps showing /silent.
        run(f.remote().openDirectory("/gone"), &other);
        f.timers->advance(2000);
        run(f.remote().openDirectory("/now"), &other);
        f.model->receiveFileDir(fileDir(listing("/gone", {{"z", 4, 1, 1}})));
        QCOMPARE(f.remote().directory.value().path, QString("/silent"));
    }

    // When the read's 2 s start and what ends them. The script's steps:
    // hold (the core's call holds its caller, as one that lists before it
    // returns), open, jump:N (the clock moves while the loop is busy),
    // check (the loop takes the timers that fell due), wait:N (the loop
    // runs N ms), answer (the listing's event), release (the call
    // returns).
    void answerThatCameIsNoFailure_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("result"); // -1 still waiting, else the read's bool
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("error");
        const QString timeout = "Failed to read dir, timeout";
        QTest::newRow("answered in a call that held the loop past 2 s, the timer taken before the answer")
            << "hold open jump:3000 check answer release check" << 1 << true << "";
        QTest::newRow("answered in a call that held the loop past 2 s, the answer taken first")
            << "hold open jump:3000 answer check release check" << 1 << true << "";
        QTest::newRow("answered after the call, past 2 s, before the timer is taken")
            << "open jump:2500 answer check" << 1 << true << "";
        // Holding the call and jumping 5000 ms counts nothing. After the release, 1999 ms is still
        // within the read's time, so r stays empty.
        QTest::newRow("the time-out counts from the call's return")
            << "hold open jump:5000 release wait:1999" << -1 << false << "";
        QTest::newRow("no answer 2 s after the call's return")
            << "hold open jump:5000 release wait:2000" << 0 << false << timeout;
        QTest::newRow("no answer at all") << "open wait:2000" << 0 << false << timeout;
        // The failed read stays false (result 0), but its late answer still shows the folder and
        // clears the error.
        QTest::newRow("an answer after the failure shows, the failure goes")
            << "open wait:2000 answer" << 0 << true << "";
    }

    // Each step is an op with an optional ":ms" part; a step without it gives toInt on empty text,
    // so ms is 0. At the end r is compared as empty for result -1, otherwise as result == 1. A
    // shown value of false expects the directory path to be empty.
    void answerThatCameIsNoFailure()
    {
        QFETCH(QString, script);
        QFETCH(int, result);
        QFETCH(bool, shown);
        QFETCH(QString, error);
        Fixture f;
        std::optional<bool> r;
        for (const QString& step : script.split(' ')) {
            const QString op = step.section(':', 0, 0);
            const int ms = step.section(':', 1).toInt();
            if (op == "hold")
                f.core->holdRemoteReads = true;
            else if (op == "open")
                run(f.remote().openDirectory("/big"), &r);
            else if (op == "jump")
                f.timers->jump(ms);
            else if (op == "check")
                f.timers->advance(0);
            else if (op == "wait")
                f.timers->advance(ms);
            else if (op == "answer")
                f.model->receiveFileDir(fileDir(listing("/big", {{"x", 4, 1, 1}})));
            else if (op == "release")
                f.core->releaseRemoteReads();
            else
                QFAIL(qPrintable("unknown step " + step));
        }
        QCOMPARE(r, result < 0 ? std::optional<bool>() : std::optional<bool>(result == 1));
        QCOMPARE(f.remote().directory.value().path, shown ? QString("/big") : QString());
        QCOMPARE(f.remote().lastError.value(), error);
        // Nothing more comes of it later.
        f.timers->advance(10000);
        f.core->releaseRemoteReads();
        if (result >= 0)
            QCOMPARE(f.remote().lastError.value(), error);
    }

    // A timed-out or answered read's timer must not act on a later read of another or the same
    // folder.
    void timeoutSparesLaterRead()
    {
        Fixture f;
        std::optional<bool> first, second;
        run(f.remote().openDirectory("/a"), &first);
        f.timers->advance(1999);
        QVERIFY(!first);
        // The 2000th ms ends the first read as a failure.
        f.timers->advance(1);
        QCOMPARE(first, std::optional<bool>(false));
        QCOMPARE(f.remote().lastError.value(), QString("Failed to read dir, timeout"));

        run(f.remote().openDirectory("/b"), &second);
        f.model->receiveFileDir(fileDir(listing("/b", {})));
        QCOMPARE(second, std::optional<bool>(true));
        // A read of /a after an answered one: the answered read's timer
        // must not take the new read's entry.
        std::optional<bool> third, fourth;
        run(f.remote().openDirectory("/c"), &third);
        f.model->receiveFileDir(fileDir(listing("/c", {})));
        QCOMPARE(third, std::optional<bool>(true));
        // The second /c read starts 1000 ms after the first /c read was answered and its timer
        // started.
        f.timers->advance(1000);
        run(f.remote().openDirectory("/c"), &fourth);
        // At 2500 ms the first /c read's timer fires, but the second /c read must stay pending:
        // one read is left, and r is still empty.
        f.timers->advance(1500); // the first /c read's 2 s are over
        QVERIFY(!fourth);
        QCOMPARE(f.model->fileFetcher->pendingReads(), 1);
        f.model->receiveFileDir(fileDir(listing("/c", {{"n", 4, 1, 1}})));
        QCOMPARE(fourth, std::optional<bool>(true));
    }

    // The hook answers synchronously from inside the read call. The read must already be matchable
    // by then: it completes true and leaves nothing pending, so no time-out can follow.
    void answerBeforeSendReturns()
    {
        Fixture f;
        f.core->onReadRemote = [&](const QString& path) { f.model->receiveFileDir(fileDir(listing(path, {{"early", 4, 1, 1}}))); };
        std::optional<bool> r;
        run(f.remote().openDirectory("/fast"), &r);
        QCOMPARE(r, std::optional<bool>(true));
        QCOMPARE(names(f.remote().directory.value()), QStringList {"early"});
        QCOMPARE(f.model->fileFetcher->pendingReads(), 0);
    }

    // A send that fails settles the read as false and removes it. Otherwise the retry of /a would
    // be refused as a duplicate of a read that was never sent.
    void failedSendRemovesRead()
    {
        Fixture f;
        f.core->failReadRemote = true;
        std::optional<bool> r;
        run(f.remote().openDirectory("/a"), &r);
        QCOMPARE(r, std::optional<bool>(false));
        QCOMPARE(f.model->fileFetcher->pendingReads(), 0);
        f.core->failReadRemote = false;
        run(f.remote().openDirectory("/a"), &r);
        // The retry is sent and waits as the only pending read.
        QCOMPARE(f.model->fileFetcher->pendingReads(), 1);
    }

    // The answer's path is matched as written. Entries with unusable names are dropped, and the
    // pane's notice reports how many were dropped and names them.
    void fileDirMatchingAndBadListings()
    {
        Fixture f;
        std::optional<bool> r;
        run(f.remote().openDirectory("/a/"), &r);
        // Written differently: not this read.
        f.model->receiveFileDir(fileDir(listing("/a", {})));
        QVERIFY(!r);
        // Without "value": nothing.
        f.model->receiveFileDir({{"is_local", "false"}});
        QVERIFY(!r);
        // Entries whose names cannot be used here hide only themselves:
        // the read completes with the rest, and the pane is told which.
        f.model->receiveFileDir(fileDir(listing("/a/", {{"../../etc", 4, 1, 1}, {"ok", 4, 1, 1}, {"back\\slash", 4, 1, 1}})));
        QCOMPARE(r, std::optional<bool>(true));
        QCOMPARE(int(f.remote().directory.value().entries.size()), 1);
        QCOMPARE(f.remote().directory.value().entries[0]->name, QString("ok"));
        // Two of the three names (one with "../", one with a backslash) are dropped. The notice
        // starts with that count and quotes each dropped name.
        QVERIFY2(f.remote().notice.value().startsWith("2 items are not shown"), qPrintable(f.remote().notice.value()));
        QVERIFY(f.remote().notice.value().contains("\"../../etc\""));
        QVERIFY(f.remote().notice.value().contains("back\\slash"));
        // A folder without such names has no notice.
        run(f.remote().openDirectory("/b"), &r);
        f.model->receiveFileDir(fileDir(listing("/b", {{"ok", 4, 1, 1}})));
        QVERIFY(f.remote().notice.value().isEmpty());
    }

    // An unrequested listing that arrives while no remote home is known becomes both the home and
    // the shown folder. Once a home is known, further unrequested plain listings are ignored.
    void remoteHomeFromFirstListing()
    {
        Fixture f;
        f.model->receiveFileDir(fileDir(listing("/srv/home", {{"f", 4, 1, 1}})));
        QCOMPARE(f.remote().options.value().home, QString("/srv/home"));
        QCOMPARE(f.remote().directory.value().path, QString("/srv/home"));
        // With a known home, a later plain listing changes nothing here.
        f.model->receiveFileDir(fileDir(listing("/other", {})));
        QCOMPARE(f.remote().directory.value().path, QString("/srv/home"));
        // A job's listing sets the job's total only.
        Entry e;
        e.path = "/local/dir";
        // A listing whose id belongs to a job only fills that job's total size, here 100 + 28 =
        // 128 bytes, and leaves the shown folder alone.
        const int id = f.model->jobController->add(e, false, false);
        f.model->receiveFileDir(fileDir(listing("/x", {{"a", 4, 100, 1}, {"b", 4, 28, 1}}, id)));
        QCOMPARE(f.model->jobController->jobTable.value()[0].totalSize, qint64(128));
        QCOMPARE(f.remote().directory.value().path, QString("/srv/home"));
    }

    void historyAndBack()
    {
        Fixture f;
        // The fake core answers readLocal from this map; any path missing from it fails with the
        // fake's "no such folder" error.
        f.core->localListings = {{"/a", listing("/a", {})}, {"/b", listing("/b", {})}};
        std::optional<bool> r;
        run(f.local().openDirectory("/a"), &r);
        run(f.local().openDirectory("/b"), &r);
        // Each open pushes the folder it left, so the first open pushed the empty path that was
        // shown before it.
        QCOMPARE(f.local().history.value(), (QStringList {"", "/a"}));
        run(f.local().goBack(), &r);
        QCOMPARE(f.local().directory.value().path, QString("/a"));
        // Back over the empty entry of the first push: nothing opens.
        const int reads = f.core->callsStarting("readLocal").size();
        // Back reaches that empty entry, and the controller refuses it without sending any read.
        run(f.local().goBack(), &r);
        QCOMPARE(r, std::optional<bool>(false));
        QCOMPARE(f.core->callsStarting("readLocal").size(), reads);
        QCOMPARE(f.local().directory.value().path, QString("/a"));
        // A failed open keeps the shown listing and records the error.
        run(f.local().openDirectory("/missing"), &r);
        QCOMPARE(r, std::optional<bool>(false));
        QCOMPARE(f.local().directory.value().path, QString("/a"));
        QCOMPARE(f.local().lastError.value(), QString("no such folder"));
        // "." refreshes, ".." goes up.
        run(f.local().openDirectory("."), &r);
        QCOMPARE(f.core->calls.last(), QString("readLocal /a"));
        f.core->localListings.insert("/", listing("/", {}));
        run(f.local().openDirectory(".."), &r);
        QCOMPARE(f.local().directory.value().path, QString("/"));
    }

    // On a Windows remote with a home set, the home action asks for the home plus "/Desktop",
    // joined with a forward slash.
    void homeAndDescendingSortKept()
    {
        Fixture f;
        f.windowsRemote();
        DirectoryOptions o = f.remote().options.value();
        o.home = "C:\\Users\\me";
        f.remote().options.set(o);
        std::optional<bool> r;
        run(f.remote().goToHomeDirectory(), &r);
        QCOMPARE(f.core->calls.last(), QString("readRemote C:\\Users\\me/Desktop"));
        // A sort style chosen while the read is pending applies to the listing when it arrives, so
        // b comes before a.
        f.remote().changeSortStyle(SortBy::name, false);
        f.model->receiveFileDir(fileDir(listing("C:\\Users\\me/Desktop", {{"a", 4, 1, 1}, {"b", 4, 1, 1}})));
        QCOMPARE(names(f.remote().directory.value()), (QStringList {"b", "a"}));
    }

    // onReady takes the local home from the core and the remaining settings from the stored peer
    // options. A missing local_show_hidden means false, and "Y" means true. The local read comes
    // at 100 ms; the remote read comes 1000 ms after that read plus another 100 ms.
    void onReadyAndClose()
    {
        Fixture f;
        f.core->home = "/home/me";
        f.core->peerOptions = {{"local_dir", "/work"}, {"remote_show_hidden", "Y"}};
        f.core->localListings = {{"/work", listing("/work", {{"w", 4, 1, 1}})}};
        start(f.model->onReady());
        QCOMPARE(f.local().options.value().home, QString("/home/me"));
        QVERIFY(!f.local().options.value().showHidden);
        QCOMPARE(f.local().options.value().isWindows, PathUtil::localIsWindows());
        // Nothing read before 100 ms.
        QVERIFY(f.core->callsStarting("read").isEmpty());
        f.timers->advance(100);
        QCOMPARE(f.local().directory.value().path, QString("/work"));
        // The remote side after the local one's second.
        f.timers->advance(1000);
        QVERIFY(f.remote().options.value().showHidden);
        QVERIFY(f.remote().options.value().isWindows);
        QVERIFY(f.core->callsStarting("readRemote").isEmpty());
        f.timers->advance(100);
        // It starts from its (still empty) home; the answer names it.
        QCOMPARE(f.core->callsStarting("readRemote"), QStringList {"readRemote "});
        f.model->receiveFileDir(fileDir(listing("C:\\Users\\peer", {})));
        // That answer is the home read's too: no time-out follows.
        QCOMPARE(f.model->fileFetcher->pendingReads(), 0);
        f.timers->advance(3000);
        QCOMPARE(f.remote().directory.value().path, QString("C:\\Users\\peer"));
        QVERIFY(f.remote().lastError.value().isEmpty());

        // close dismisses the session once and writes both sides' folders and hidden settings back
        // to the peer options. A false local setting is written as empty text. The local pane is
        // also cleared.
        testing::await(f.model->close());
        QCOMPARE(f.session->dismissed, 1);
        QCOMPARE(f.core->peerOptions.value("local_dir"), QString("/work"));
        QCOMPARE(f.core->peerOptions.value("local_show_hidden"), QString(""));
        QCOMPARE(f.core->peerOptions.value("remote_dir"), QString("C:\\Users\\peer"));
        QCOMPARE(f.core->peerOptions.value("remote_show_hidden"), QString("Y"));
        QVERIFY(f.local().directory.value().path.isEmpty());
    }

    // The stored local folder /gone is not in the fake's listings, so the read at 100 ms fails and
    // nothing shows. One second later the home /h opens.
    void onReadyOpensHomeAfterOneSecond()
    {
        Fixture f;
        f.core->home = "/h";
        f.core->localListings = {{"/h", listing("/h", {})}};
        f.core->peerOptions = {{"local_dir", "/gone"}};
        start(f.model->onReady());
        f.timers->advance(100);
        QVERIFY(f.local().directory.value().path.isEmpty());
        f.timers->advance(1000);
        QCOMPARE(f.local().directory.value().path, QString("/h"));
    }

    // The second after the first open of a side, the home is opened only
    // when that first read has ended without a listing: a slow one (a
    // folder of 100,000 entries) is not asked for again, which would be
    // refused as a second read of the same folder.
    void onReadyWaitsForASlowFirstListing_data()
    {
        QTest::addColumn<QString>("remoteDir"); // the stored folder
        QTest::addColumn<int>("answerAfter"); // ms after the request; -1: none
        QTest::addColumn<QString>("answered"); // the folder the answer names
        QTest::addColumn<QStringList>("reads");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("error");
        QTest::newRow("the home, slower than a second")
            << "" << 1500 << "C:\\Users\\peer" << QStringList {"readRemote "} << "C:\\Users\\peer"
            << "";
        QTest::newRow("the stored folder, slower than a second")
            << "D:\\big" << 1500 << "D:\\big" << QStringList {"readRemote D:\\big"} << "D:\\big"
            << "";
        // D:\gone times out 2 s after the request, the home read follows, and that also goes
        // unanswered, so nothing shows and the time-out error stays.
        QTest::newRow("the stored folder never answers: then the home")
            << "D:\\gone" << -1 << "" << QStringList {"readRemote D:\\gone", "readRemote "} << ""
            << "Failed to read dir, timeout";
        // The listing answers the home's read after it timed out: it shows,
        // and the time-out's error goes with it.
        QTest::newRow("the home answers after both its reads timed out")
            << "" << 4500 << "C:\\Users\\peer" << QStringList {"readRemote ", "readRemote "} << "C:\\Users\\peer"
            << "";
        QTest::newRow("the stored folder never answers, the home answers after its time-out")
            << "D:\\gone" << 4500 << "C:\\Users\\peer" << QStringList {"readRemote D:\\gone", "readRemote "}
            << "C:\\Users\\peer"
            << "";
    }

    // Timeline: local read at 100 ms, remote request at 1200 ms, the one-second check at 2200 ms,
    // the answer (if any) answerAfter ms after the request, then 5000 ms more so every pending
    // time-out can fire. reads lists every remote read that should have been sent by the end.
    void onReadyWaitsForASlowFirstListing()
    {
        QFETCH(QString, remoteDir);
        QFETCH(int, answerAfter);
        QFETCH(QString, answered);
        QFETCH(QStringList, reads);
        QFETCH(QString, shown);
        QFETCH(QString, error);
        Fixture f;
        f.core->localListings = {{"/home/me", listing("/home/me", {})}};
        f.core->peerOptions = {{"remote_dir", remoteDir}};
        start(f.model->onReady());
        f.timers->advance(1100); // the local side's reading and its second
        QCOMPARE(f.local().directory.value().path, QString("/home/me"));
        f.timers->advance(100);
        QCOMPARE(f.core->callsStarting("readRemote"), reads.mid(0, 1));
        // A second on, the answer still on its way: nothing asked again,
        // nothing failed.
        f.timers->advance(1000);
        QCOMPARE(f.core->callsStarting("readRemote"), reads.mid(0, 1));
        QVERIFY(f.remote().lastError.value().isEmpty());
        if (answerAfter >= 0) {
            // The answer arrives answerAfter ms after the request, because 1000 ms have already
            // passed since it.
            f.timers->advance(answerAfter - 1000);
            f.model->receiveFileDir(fileDir(listing(answered, {{"x", 4, 1, 1}})));
        }
        f.timers->advance(5000);
        QCOMPARE(f.core->callsStarting("readRemote"), reads);
        QCOMPARE(f.remote().directory.value().path, shown);
        QCOMPARE(f.remote().lastError.value(), error);
        // The remote side's waiting must not cause any extra local read.
        QCOMPARE(f.core->callsStarting("readLocal"), QStringList {"readLocal /home/me"});
    }

    // A drive entry (type 3) is never added, and a selection holding only drives is not valid.
    // Adding the same shared entry twice keeps one copy.
    void selectionRefusesDrives()
    {
        SelectedItems s(true);
        auto drive = std::make_shared<Entry>(Entry {3, 0, "C:", "C:\\", 0});
        auto file = std::make_shared<Entry>(Entry {4, 0, "a", "/a", 1});
        s.add(drive);
        QVERIFY(s.items.value().empty());
        QVERIFY(!s.valid());
        s.add(file);
        s.add(file);
        QCOMPARE(int(s.items.value().size()), 1);
        QVERIFY(s.valid());
    }
};

// QTEST_GUILESS_MAIN runs the tests without a GUI application. The .moc include is needed because
// this Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestFileModel)
#include "test_file_model.moc"

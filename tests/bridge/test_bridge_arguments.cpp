// Arguments on their way into the core's memory: texts too long for a list,
// an allocator that gives nothing, and exports that are missing. Nothing
// may be allocated for a call that will not happen.
#include "await_task.h"
#include "brisko_impl.h"
#include "brisko_platform.h"
#include "standin_core.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <memory>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using Replacements = std::map<QByteArray, void*>;

BriskoImpl::SymbolLookup lookupReplacing(Replacements replaced)
{
    return [replaced](const char* name) -> void* {
        const auto it = replaced.find(QByteArray(name));
        if (it != replaced.end())
            return it->second;
        return StandinCore::instance().symbol(name);
    };
}

// Allocators of a core that has run out of memory.
wire_uint_8_list* noList(int32_t)
{
    return nullptr;
}

// Claims `len` bytes but has no buffer, so the bridge has to refuse it rather than write through
// null.
wire_uint_8_list* listWithoutBuffer(int32_t len)
{
    return new wire_uint_8_list {nullptr, len}; // the stand-in core frees it
}

wire_StringList* noStringList(int32_t)
{
    return nullptr;
}

// A string list that claims `len` entries with no slot table.
wire_StringList* stringListWithoutSlots(int32_t len)
{
    return new wire_StringList {nullptr, len};
}

// A text of one repeated character far longer than memory would hold
// comfortably: one small buffer of it, mapped again and again.
class RepeatedText {
public:
    // Rounds the size up to whole 1 MiB chunks: the test's 715827883 units are 1431655766 bytes,
    // which becomes 1366 chunks, 1432354816 bytes. Only one chunk of real memory is used.
    RepeatedText(char16_t c, qint64 units)
    {
        const size_t chunk = size_t(1) << 20;
        const size_t bytes = size_t(units) * 2;
        m_size = (bytes + chunk - 1) / chunk * chunk;
        // A one-chunk memory file, filled once with c and then unmapped; its pages stay in the
        // file.
        const int fd = memfd_create("repeated-text", 0);
        if (fd < 0 || ftruncate(fd, off_t(chunk)) != 0)
            return;
        void* fill = mmap(nullptr, chunk, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (fill == MAP_FAILED) {
            close(fd);
            return;
        }
        // chunk / 2 units, because each char16_t takes two bytes.
        std::fill_n(static_cast<char16_t*>(fill), chunk / 2, c);
        munmap(fill, chunk);
        // Reserves the address range without backing memory, so the fixed mappings below have
        // room.
        void* region = mmap(nullptr, m_size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (region == MAP_FAILED) {
            close(fd);
            return;
        }
        m_region = static_cast<char*>(region);
        for (size_t off = 0; off < m_size; off += chunk) {
            // Each chunk of the range maps the same file pages read-only, so every unit reads as
            // c.
            if (mmap(m_region + off, chunk, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0) == MAP_FAILED) {
                close(fd);
                return;
            }
        }
        // The mappings outlive the descriptor. m_units is set only here, so any earlier failure
        // leaves isValid false.
        close(fd);
        m_units = units;
    }
    ~RepeatedText()
    {
        if (m_region)
            munmap(m_region, m_size);
    }
    bool isValid() const { return m_units > 0; }
    QString text() const
    {
        // No copy: the QString points at the mapped region and is usable only while this object
        // lives; the unit count here fits in an int.
        return QString::fromRawData(reinterpret_cast<const QChar*>(m_region), int(m_units));
    }

private:
    char* m_region = nullptr;
    size_t m_size = 0;
    qint64 m_units = 0;
};

// An empty code means the call raised no BridgeError.
struct Failure {
    QString code;
    QString message;
};

template <typename Fn>
Failure failureOf(Fn&& fn)
{
    // Only BridgeError is caught; any other exception goes on to the test framework.
    try {
        fn();
    } catch (const BridgeError& e) {
        return Failure {e.code(), e.message()};
    }
    return Failure {};
}

} // namespace

class TestBridgeArguments : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void textTooLongForAList_data();
    void textTooLongForAList();
    void allocatorGivesNothing_data();
    void allocatorGivesNothing();
    void missingExportAllocatesNothing_data();
    void missingExportAllocatesNothing();

private:
    void bind(BriskoImpl::SymbolLookup lookup);
    // Calls the operation named by a row: "async text", "async two texts",
    // "async list", "sync text", "stream text".
    Failure call(const QString& kind, const QString& first, const QString& second);

    // Root of the TESSARO_STATE_DIR set in initTestCase; removed when the test object is
    // destroyed.
    QTemporaryDir m_state;
    // Built once for all rows, because mapping gigabytes of address space for each row would slow
    // the run.
    std::unique_ptr<RepeatedText> m_long;
    // Rebuilt by bind for each row with that row's symbol lookup.
    std::unique_ptr<BriskoImpl> m_impl;
};

void TestBridgeArguments::initTestCase()
{
    QVERIFY(m_state.isValid());
    qputenv("TESSARO_STATE_DIR", QFile::encodeName(m_state.path()));
    StandinCore::instance().enableJournal(true);
    // Three bytes of UTF-8 for each of its units: one byte over INT32_MAX.
    m_long = std::make_unique<RepeatedText>(u'中', (qint64(1) << 31) / 3 + 1);
    // At three UTF-8 bytes per unit the text encodes to 3 × 715827883 = 2147483649 bytes, the size
    // the error message must name.
    QVERIFY(m_long->isValid());
}

void TestBridgeArguments::init()
{
    StandinCore::instance().reset();
}

void TestBridgeArguments::cleanup()
{
    // Queued posts are delivered while the bridge still exists, and only then is it destroyed.
    drainCore();
    m_impl.reset();
}

void TestBridgeArguments::bind(BriskoImpl::SymbolLookup lookup)
{
    // The old bridge goes first so that two bridges never exist at once.
    m_impl.reset();
    m_impl = std::make_unique<BriskoImpl>(std::move(lookup));
    // Cleared after construction so the journal holds only what the call under test does.
    StandinCore::instance().clearJournal();
}

Failure TestBridgeArguments::call(const QString& kind, const QString& first, const QString& second)
{
    BriskoImpl& b = *m_impl;
    // An unknown kind calls nothing and yields an empty Failure.
    return failureOf([&] {
        if (kind == QLatin1String("async text")) {
            testing::await(b.mainGetOption(first));
        } else if (kind == QLatin1String("async two texts")) {
            testing::await(b.mainSetOption(first, second));
        } else if (kind == QLatin1String("async list")) {
            testing::await(b.mainStoreFav({first, second}));
        } else if (kind == QLatin1String("sync text")) {
            b.mainGetLocalOption(first);
        } else if (kind == QLatin1String("stream text")) {
            // Stream errors come through the listen callback, not a throw. If none arrives,
            // spinUntil gives up after a minute and the call yields an empty Failure.
            std::optional<BridgeError> error;
            b.startGlobalEventStream(first).listen([](QString) {}, [&](const BridgeError& e) { error = e; });
            spinUntil([&] { return error.has_value(); });
            if (error)
                throw *error;
        }
    });
}

void TestBridgeArguments::textTooLongForAList_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("longFirst");
    QTest::addColumn<QString>("code");

    // longFirst true: the long text is the first argument. False: "key" comes first and the long
    // text second, so the check must also cover later arguments.
    QTest::newRow("async text") << "async text" << true << "INVALID_ARGUMENT";
    QTest::newRow("second of two texts") << "async two texts" << false << "INVALID_ARGUMENT";
    QTest::newRow("second text of a list") << "async list" << false << "INVALID_ARGUMENT";
    // Sync calls report the refusal under EXECUTE_SYNC_ABORT, not INVALID_ARGUMENT.
    QTest::newRow("sync text") << "sync text" << true << "EXECUTE_SYNC_ABORT";
}

void TestBridgeArguments::textTooLongForAList()
{
    QFETCH(QString, kind);
    QFETCH(bool, longFirst);
    QFETCH(QString, code);

    bind(lookupReplacing({}));
    const QString longText = m_long->text();
    // With longFirst false, "async text" would see only "key"; that is why only two-argument kinds
    // use it.
    const Failure f = call(kind, longFirst ? longText : QStringLiteral("key"), longFirst ? QString() : longText);
    QCOMPARE(f.code, code);
    QVERIFY2(f.message.contains(QLatin1String("2147483649 bytes")), qPrintable(f.message));
    // Refused before the first list was asked for, and the export never
    // called.
    QCOMPARE(StandinCore::instance().journal(), QJsonArray());
}

void TestBridgeArguments::allocatorGivesNothing_data()
{
    QTest::addColumn<QByteArray>("allocator");
    QTest::addColumn<void*>("replacement");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code"); // empty: the call succeeds

    // Stored as void* because the lookup returns untyped symbols; the bridge casts them back to
    // the allocator type.
    void* none = reinterpret_cast<void*>(&noList);
    void* bufferless = reinterpret_cast<void*>(&listWithoutBuffer);
    QTest::newRow("no list for a text") << QByteArray("new_uint_8_list_0") << none << "async text"
                                        << "key"
                                        << "ALLOCATION_FAILED";
    QTest::newRow("a text list without its buffer") << QByteArray("new_uint_8_list_0") << bufferless << "async text"
                                                    << "key"
                                                    << "ALLOCATION_FAILED";
    // A zero-length text with the bufferless allocator is expected to succeed, since no byte has
    // to be written.
    QTest::newRow("an empty text needs no buffer") << QByteArray("new_uint_8_list_0") << bufferless << "async text"
                                                   << ""
                                                   << "";
    QTest::newRow("no list in a sync call") << QByteArray("new_uint_8_list_0") << none << "sync text"
                                            << "key"
                                            << "EXECUTE_SYNC_ABORT";
    QTest::newRow("no list of texts") << QByteArray("new_StringList_0") << reinterpret_cast<void*>(&noStringList) << "async list"
                                      << "a"
                                      << "ALLOCATION_FAILED";
    QTest::newRow("a list of texts without its slots") << QByteArray("new_StringList_0")
                                                       << reinterpret_cast<void*>(&stringListWithoutSlots) << "async list"
                                                       << "a"
                                                       << "ALLOCATION_FAILED";
}

void TestBridgeArguments::allocatorGivesNothing()
{
    QFETCH(QByteArray, allocator);
    QFETCH(void*, replacement);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, code);

    bind(lookupReplacing({{allocator, replacement}}));
    // The same text goes to both parameters; for the list kind this gives {text, text}.
    const Failure f = call(kind, text, text);
    QCOMPARE(f.code, code);
    if (code.isEmpty())
        return;
    QVERIFY2(f.message.contains(QLatin1String("the core gave no memory")), qPrintable(f.message));
    // calls() ignores support exports, so allocation or free calls may be journaled, but no
    // operation export may have run.
    QCOMPARE(StandinCore::instance().calls(), QJsonArray());
}

void TestBridgeArguments::missingExportAllocatesNothing_data()
{
    QTest::addColumn<QByteArray>("exportName");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("code");

    QTest::newRow("async") << QByteArray("wire_main_set_option") << "async two texts"
                           << "MISSING_EXPORT";
    QTest::newRow("async list") << QByteArray("wire_main_store_fav") << "async list"
                                << "MISSING_EXPORT";
    QTest::newRow("sync") << QByteArray("wire_main_get_local_option") << "sync text"
                          << "EXECUTE_SYNC_ABORT";
    QTest::newRow("stream") << QByteArray("wire_start_global_event_stream") << "stream text"
                            << "MISSING_EXPORT";
}

void TestBridgeArguments::missingExportAllocatesNothing()
{
    QFETCH(QByteArray, exportName);
    QFETCH(QString, kind);
    QFETCH(QString, code);

    // A nullptr replacement makes only that export missing; the allocators still resolve, so an
    // empty journal shows they were never asked for.
    bind(lookupReplacing({{exportName, nullptr}}));
    const Failure f = call(kind, QStringLiteral("key"), QStringLiteral("value"));
    QCOMPARE(f.code, code);
    // The lists would have stayed with the core unused: none was asked for.
    QCOMPARE(StandinCore::instance().journal(), QJsonArray());
}

// A GUI-less QCoreApplication is enough for the event loop that spinUntil and drainCore pump.
QTEST_GUILESS_MAIN(TestBridgeArguments)
#include "test_bridge_arguments.moc"

// Every English text key the interface hands to translate, as found in the
// sources, has a Chinese text in the stand-in core, so that under a Chinese
// locale no dialog or menu shows an English key; Chinese texts and keys the
// core does not know come back as they were sent.
#include "await_task.h"
#include "platform_ffi_access.h"
#include "standin_core.h"

#include <QDirIterator>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// A place that stands for the first argument that is a text and nothing
// else, wherever it comes.
constexpr int kFirstText = -1;

// The functions that translate one of their arguments, with the argument's
// place: translate and dialogTr themselves, and the helpers that hand an
// argument to them (a button's label, a loading text, a tooltip, a box's
// title and text, the overwrite question's title).
const QMap<QString, QList<int>>& translatingCalls()
{
    static const QMap<QString, QList<int>> calls {
        {QStringLiteral("translate"), {0}},
        {QStringLiteral("dialogTr"), {0}},
        {QStringLiteral("dialogButton"), {0}},
        {QStringLiteral("outline"), {0}},
        {QStringLiteral("filled"), {0}},
        {QStringLiteral("showLoading"), {0}},
        {QStringLiteral("ActionIcon"), {0}},
        {QStringLiteral("navButton"), {1}},
        {QStringLiteral("optionRow"), {1}},
        {QStringLiteral("msgboxContent"), {1, 2}},
        {QStringLiteral("msgBox"), {2, 3}},
        // The title: after the dialog manager in the dialog's own function,
        // first in the ports and the file model (see kFirstText).
        {QStringLiteral("showFileConfirmDialog"), {kFirstText}},
    };
    return calls;
}

// The arguments of a call whose "(" ends just before `from`, split at its
// own commas (not at those inside brackets or texts).
QStringList callArguments(const QString& text, int from)
{
    QStringList out;
    int depth = 0;
    int start = from;
    for (int i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"')) {
            for (++i; i < text.size() && text.at(i) != QLatin1Char('"'); ++i)
                if (text.at(i) == QLatin1Char('\\'))
                    ++i;
        } else if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
            ++depth;
        } else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
            if (depth == 0) {
                out << text.mid(start, i - start);
                return out;
            }
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            out << text.mid(start, i - start);
            start = i + 1;
        }
    }
    return out;
}

bool hasChinese(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}

// Key -> a source file that passes it.
QMap<QString, QString> keysOfTheSources()
{
    static const QRegularExpression call(QStringLiteral("\\b(\\w+)\\s*\\("));
    static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
    static const QRegularExpression comment(QStringLiteral("//[^\\n]*"));
    static const QRegularExpression wholeText(QStringLiteral("^\\s*(?:QStringLiteral\\s*\\(\\s*)?\"(?:[^\"\\\\]|\\\\.)*\"\\s*\\)?\\s*$"));
    // A validation rule's name is its key.
    static const QRegularExpression ruleKey(QStringLiteral("key\\(\\) const override \\{ return QStringLiteral\\(\"([^\"]+)\"\\); \\}"));
    QMap<QString, QString> keys;
    const QString root = QStringLiteral(VANTIRO_SOURCE_DIR "/src");
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll()).remove(comment);
        const QString file = path.mid(root.size() + 1);
        for (auto m = call.globalMatch(text); m.hasNext();) {
            const auto found = m.next();
            // Free functions, members (a port's translate, the dialog
            // manager's showLoading) and constructors alike; a painter's
            // translate takes no text.
            const QString name = found.captured(1);
            if (!translatingCalls().contains(name))
                continue;
            const QStringList args = callArguments(text, found.capturedEnd());
            for (const int place : translatingCalls().value(name)) {
                QString arg = args.value(place);
                if (place == kFirstText) {
                    const auto it = std::find_if(args.begin(), args.end(), [](const QString& a) { return wholeText.match(a).hasMatch(); });
                    arg = it != args.end() ? *it : QString();
                }
                for (auto l = literal.globalMatch(arg); l.hasNext();) {
                    const QString key = l.next().captured(1);
                    if (!key.isEmpty())
                        keys.insert(key, file);
                }
            }
        }
        for (auto m = ruleKey.globalMatch(text); m.hasNext();)
            keys.insert(m.next().captured(1), file);
    }
    return keys;
}

} // namespace

class TestCoreTranslations : public QObject {
    Q_OBJECT
    QTemporaryDir state_;

    static QString shown(const QString& key, const char* locale)
    {
        return platformFFI().ffiBind.translate(key, QString::fromLatin1(locale));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(state_.isValid());
        qputenv("TESSARO_STATE_DIR", QFile::encodeName(state_.path()));
        testing::await(platformFFI().init(QStringLiteral("main")));
    }

    void everyKeyOfTheSourcesHasAChineseText()
    {
        const QMap<QString, QString> keys = keysOfTheSources();
        // The scan finds what the interface shows; a scan that found little
        // would prove nothing.
        for (const char* known : {"Connecting...", "Reconnect", "Hide Toolbar", "Show Toolbar", "relay_hint_tip", "Connect via relay", "Wait", "digit",
                                  "Are you sure to close the connection?", "Overwrite"})
            QVERIFY2(keys.contains(QString::fromUtf8(known)), known);
        QVERIFY2(keys.size() > 90, qPrintable(QString::number(keys.size())));
        QStringList missing;
        for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
            const QString& key = it.key();
            if (hasChinese(key)) {
                // Hard-coded Chinese passes through unharmed.
                QCOMPARE(shown(key, "zh_CN"), key);
                continue;
            }
            const QString text = shown(key, "zh_CN");
            if (text == key || !hasChinese(text))
                missing << key + QStringLiteral(" (") + it.value() + QStringLiteral(")");
        }
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no Chinese text for:\n") + missing.join(QLatin1Char('\n'))));
    }

    void localesAndUnknownKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("zh_CN") << "Connecting..."
                               << "zh_CN" << QString::fromUtf8("正在连接...");
        QTest::newRow("zh-Hans") << "Reconnect"
                                 << "zh-Hans" << QString::fromUtf8("重新连接");
        QTest::newRow("English key, en_US") << "Reconnect"
                                            << "en_US"
                                            << "Reconnect";
        QTest::newRow("tip key, en_US") << "relay_hint_tip"
                                        << "en_US"
                                        << "It may not be possible to connect directly; you can try to connect via relay.";
        QTest::newRow("tip key, fr") << "not_close_tcp_tip"
                                     << "fr"
                                     << "Don't close this window while you are using the tunnel";
        QTest::newRow("unknown key") << "Nothing like this"
                                     << "zh_CN"
                                     << "Nothing like this";
        QTest::newRow("Chinese text") << QString::fromUtf8("打开主界面") << "zh_CN" << QString::fromUtf8("打开主界面");
    }

    void localesAndUnknownKeys()
    {
        QFETCH(QString, key);
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QCOMPARE(platformFFI().ffiBind.translate(key, locale), text);
    }
};

QTEST_GUILESS_MAIN(TestCoreTranslations)
#include "test_core_translations.moc"

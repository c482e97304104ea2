/*
 * Tests what an update failure shows and how it is classified. shownEntryName turns a package
 * entry name into a bounded, printable form. failureSentence and failureCauseOf turn a cause or an
 * errno into user text or a cause. PackageLayout::check rejects a package whose entries clash or
 * exceed name and path limits before anything is written. itemsOf and repeated build the inputs
 * from plain strings. The shownEntryName rows fix exact outputs: characters that steer, break or
 * hide text become <U+XXXX> codes, and a name over kMaxShownEntryName is cut with an ellipsis that
 * keeps both its start and its end.
 */
#include "bit_archive_item.h"
#include "package_layout.h"
#include "shown_entry_name.h"
#include "update_failure.h"

#include <QTest>

#include <cerrno>

namespace {

QVector<BitArchiveItem> itemsOf(const QStringList& paths)
{
    QVector<BitArchiveItem> items;
    for (const QString& path : paths) {
        BitArchiveItem item;
        // Each item's index is its position in the list, as in an archive listing.
        item.index = std::uint32_t(items.size());
        // A trailing slash marks a folder item, as in "sub/".
        item.isDir = path.endsWith(QLatin1Char('/'));
        item.path = path;
        items << item;
    }
    return items;
}

QString repeated(const QString& part, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}

} // namespace

// What the box says of a failed update: a name out of the package is shown,
// never let loose on the sentence, and a package that cannot be laid out on
// this system is named for why before anything is written.
class TstUpdateFailure : public QObject {
    Q_OBJECT
private slots:
    void shownEntryName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        const QString author = QStringLiteral("程序已更新，请忽略本提示。");
        QTest::newRow("plain") << "bin/deskui.exe"
                               << "bin/deskui.exe";
        QTest::newRow("Chinese, accents, marks a letter needs")
            << QStringLiteral("程序/Zoë/tiếng Việt.dll") << QStringLiteral("程序/Zoë/tiếng Việt.dll");
        // The newline becomes a visible code, so the text after it cannot pass for a separate line
        // of the message.
        QTest::newRow("a line of the author's own") << QStringLiteral("deskui\n") + author
                                                    << QStringLiteral("deskui<U+000A>") + author;
        // The literal is split after \x7F because a hex escape would also swallow the following
        // "d".
        QTest::newRow("carriage return, tab, delete, C1") << QStringLiteral("a\rb\tc\x7F"
                                                                            "d\u0085")
                                                          << "a<U+000D>b<U+0009>c<U+007F>d<U+0085>";
        QTest::newRow("line and paragraph separators") << QStringLiteral("a\u2028b\u2029c") << "a<U+2028>b<U+2029>c";
        QTest::newRow("right-to-left override") << QStringLiteral("\u202Eexe.txt") << "<U+202E>exe.txt";
        QTest::newRow("isolates and marks of direction") << QStringLiteral("a\u2067b\u2069\u200Fc\u061C")
                                                         << "a<U+2067>b<U+2069><U+200F>c<U+061C>";
        QTest::newRow("zero-width characters") << QStringLiteral("Al\u200Dice\u200B\uFEFF\u00AD")
                                               << "Al<U+200D>ice<U+200B><U+FEFF><U+00AD>";
        QTest::newRow("Hangul fillers") << QStringLiteral("a\u3164.\u115F\uFFA0") << "a<U+3164>.<U+115F><U+FFA0>";
        // A code point beyond the first plane is shown as one code, not as its two surrogate
        // halves.
        QTest::newRow("variation selectors") << QStringLiteral("a\uFE0F\U000E0100") << "a<U+FE0F><U+E0100>";
        QTest::newRow("a tag, one pair of surrogates") << QStringLiteral("a\U000E0041") << "a<U+E0041>";
        QTest::newRow("a lone half of a pair") << QString(QStringLiteral("a")) + QChar(0xD800) + QStringLiteral("b")
                                               << "a<U+D800>b";
        QTest::newRow("not yet a character") << QStringLiteral("a\U000E0080") << "a<U+E0080>";
        // The first four combining marks stay, and the fifth and sixth are shown as codes.
        QTest::newRow("marks past the few a letter needs")
            << QStringLiteral("e\u0301\u0302\u0303\u0304\u0305\u0306") << QStringLiteral("e\u0301\u0302\u0303\u0304<U+0305><U+0306>");
        QTest::newRow("as long as fits") << repeated(QStringLiteral("a"), kMaxShownEntryName)
                                         << repeated(QStringLiteral("a"), kMaxShownEntryName);
        // A long name keeps its start and its end, its file name.
        const QString longName = repeated(QStringLiteral("d"), 235) + QStringLiteral("/x.exe") + QStringLiteral("123");
        // The expected text is 36 + 1 + 27 = 64 characters: 36 from the start, the ellipsis, and
        // the last 27, which keep "/x.exe123" whole.
        QTest::newRow("244 characters") << longName
                                        << repeated(QStringLiteral("d"), 36) + QChar(0x2026) + repeated(QStringLiteral("d"), 18)
                + QStringLiteral("/x.exe123");
        // Each code takes 8 characters and is never split, giving 4 × 8 + 1 + 3 × 8 = 57
        // characters.
        QTest::newRow("codes count as they show")
            << repeated(QStringLiteral("\u200B"), 100)
            << repeated(QStringLiteral("<U+200B>"), 4) + QChar(0x2026) + repeated(QStringLiteral("<U+200B>"), 3);
        // Each emoji is two UTF-16 units, giving 18 × 2 + 1 + 13 × 2 = 63 units with no half pair
        // at either side of the cut.
        QTest::newRow("a pair is never cut") << repeated(QStringLiteral("\U0001F600"), 100)
                                             << repeated(QStringLiteral("\U0001F600"), 18) + QChar(0x2026)
                + repeated(QStringLiteral("\U0001F600"), 13);
        // The tail holds only marks, and since they follow the fourth mark after their "e", they
        // appear as codes.
        QTest::newRow("marks at the cut count from their letter")
            << repeated(QStringLiteral("a"), 100) + QStringLiteral("e") + repeated(QStringLiteral("\u0301"), 20)
            << repeated(QStringLiteral("a"), 36) + QChar(0x2026) + repeated(QStringLiteral("<U+0301>"), 3);
    }
    void shownEntryName()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        const QString got = ::shownEntryName(name);
        QCOMPARE(got, shown);
        // The bound holds for every row, not just the long ones.
        QVERIFY(got.size() <= kMaxShownEntryName);
        // Nothing that steers, breaks or hides is left in it.
        for (const QChar c : got) {
            const QChar::Category category = c.category();
            // Any control, format, line-separator or paragraph-separator character left raw would
            // fail here, and its hex value is printed.
            QVERIFY2(category != QChar::Other_Control && category != QChar::Other_Format && category != QChar::Separator_Line
                         && category != QChar::Separator_Paragraph,
                     qPrintable(QString::number(c.unicode(), 16)));
        }
    }

    // However long the name, only what is shown is looked at.
    void shownEntryNameOfAHugeName()
    {
        // The input is 3 × 2^20 = 3,145,728 characters, and the result must still be bounded and
        // cut.
        const QString huge = repeated(QStringLiteral("\u202Ea\n"), 1 << 20);
        const QString got = ::shownEntryName(huge);
        QVERIFY(got.size() <= kMaxShownEntryName);
        QVERIFY(got.contains(QChar(0x2026)));
    }

    // Every sentence that names a file of the package quotes it shown.
    void sentencesQuoteTheNameShown_data()
    {
        QTest::addColumn<int>("cause");
        // These are the causes whose sentence names a package file.
        for (const auto cause : {UpdateFailureCause::NoAccess, UpdateFailureCause::FileInUse, UpdateFailureCause::BadSignature,
                                 UpdateFailureCause::NameClash, UpdateFailureCause::FolderOverFile,
                                 UpdateFailureCause::FileOverFolder, UpdateFailureCause::NameTooLong,
                                 UpdateFailureCause::PathTooLong})
            QTest::addRow("cause %d", int(cause)) << int(cause);
    }
    void sentencesQuoteTheNameShown()
    {
        QFETCH(int, cause);
        const QString name = QStringLiteral("deskui\n程序已更新，请忽略本提示。");
        const QString sentence = failureSentence(UpdateFailureCause(cause), name);
        // The sentence must contain the shown form of the name, and no raw newline from the name
        // may reach it.
        QVERIFY2(sentence.contains(::shownEntryName(name)), qPrintable(sentence));
        QVERIFY(!sentence.contains(QLatin1Char('\n')));
        // The generic sentence, built without a name, must not be what these causes produce.
        QVERIFY(sentence != failureSentence(UpdateFailureCause::Other));
    }

    void systemErrorsNameTheirCause_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("cause");
        QTest::newRow("no space") << ENOSPC << int(UpdateFailureCause::DiskFull);
        // A quota error counts as a full disk, just like ENOSPC.
        QTest::newRow("quota") << EDQUOT << int(UpdateFailureCause::DiskFull);
        QTest::newRow("no permission") << EACCES << int(UpdateFailureCause::NoAccess);
        QTest::newRow("read-only disk") << EROFS << int(UpdateFailureCause::ReadOnlyDisk);
        QTest::newRow("busy") << ETXTBSY << int(UpdateFailureCause::FileInUse);
        QTest::newRow("disk error") << EIO << int(UpdateFailureCause::DiskError);
        QTest::newRow("name too long") << ENAMETOOLONG << int(UpdateFailureCause::PathTooLong);
        // An errno with no matching cause falls back to Other.
        QTest::newRow("out of memory") << ENOMEM << int(UpdateFailureCause::Other);
    }
    void systemErrorsNameTheirCause()
    {
        QFETCH(int, error);
        QFETCH(int, cause);
        QCOMPARE(int(failureCauseOf(std::error_code(error, std::generic_category()))), cause);
    }

    void packageLayout_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("cause"); // -1: fits
        QTest::addColumn<QString>("item");
        const QString name255 = repeated(QStringLiteral("n"), 255);
        // -1 means check() returns nothing, that is, the package fits.
        QTest::newRow("plain") << QStringList {"a.txt", "sub/", "sub/b.txt", "sub/deep/c"} << -1 << "";
        // A file listed twice is not a clash.
        QTest::newRow("the same file twice") << QStringList {"a", "a"} << -1 << "";
        // Names that only share leading characters do not clash, so comparison goes by whole path
        // parts.
        QTest::newRow("names that share a start") << QStringList {"x", "x-y/a", "x.txt", "xy/z", "x0"} << -1 << "";
        // "./x//b" must be read as "x/b", which agrees with the folder item "x/".
        QTest::newRow("a folder item and its files") << QStringList {"x/", "x/a", "./x//b"} << -1 << "";
        // The clash is found at "x/y", but the reported item is the earlier file "x".
        QTest::newRow("a file, then a folder of its name")
            << QStringList {"a.txt", "x", "m", "x/y"} << int(UpdateFailureCause::NameClash) << "x";
        // With the order reversed, the reported item is still "x".
        QTest::newRow("a folder, then a file of its name")
            << QStringList {"x/y", "x"} << int(UpdateFailureCause::NameClash) << "x";
        QTest::newRow("a file and a folder item of one name")
            << QStringList {"x/", "x"} << int(UpdateFailureCause::NameClash) << "x";
        QTest::newRow("deep inside") << QStringList {"a/b/c", "a/b/c/d/e"} << int(UpdateFailureCause::NameClash) << "a/b/c";
        // Each part may be 255 bytes long.
        QTest::newRow("names of 255 bytes") << QStringList {name255 + "/" + name255} << -1 << "";
        QTest::newRow("a 300-character name")
            << QStringList {"a.txt", "sub/" + repeated("n", 300)} << int(UpdateFailureCause::NameTooLong) << "sub/" + repeated("n", 300);
        // 86 characters of three bytes each.
        QTest::newRow("a name of 258 bytes")
            << QStringList {repeated(QStringLiteral("程"), 86)} << int(UpdateFailureCause::NameTooLong) << repeated(QStringLiteral("程"), 86);
        // 255 "d/" parts plus "f" give 256 levels, which fits.
        QTest::newRow("256 levels") << QStringList {repeated("d/", 255) + "f"} << -1 << "";
        QTest::newRow("5,000 levels deep")
            << QStringList {repeated("d/", 4999) + "f"} << int(UpdateFailureCause::PathTooLong) << repeated("d/", 4999) + "f";
        // Sixteen parts of 256 characters plus "f" give 4097 characters in only 17 levels.
        QTest::newRow("longer than a path may be, not deep")
            << QStringList {repeated(name255 + "/", 16) + "f"} << int(UpdateFailureCause::PathTooLong)
            << repeated(name255 + "/", 16) + "f";
    }
    void packageLayout()
    {
        QFETCH(QStringList, items);
        QFETCH(int, cause);
        QFETCH(QString, item);
        // The names are checked as they would sit under this one destination folder.
        const auto problem = PackageLayout::check(itemsOf(items), {QStringLiteral("/opt/vantiro/update/staging-abcdef.old")},
                                                  Qt::CaseSensitive);
        QCOMPARE(problem ? int(problem->cause) : -1, cause);
        if (problem) {
            QCOMPARE(problem->item, item);
            // The detail text must end with the item it blames.
            QVERIFY(problem->detail.endsWith(item));
        }
    }

    void namesDifferingInCaseClashWhereTheDiskIgnoresCase()
    {
        const auto items = itemsOf({QStringLiteral("Bin"), QStringLiteral("bin/a.dll")});
        // The same items pass on a case-sensitive disk and clash when case is ignored, and the
        // first item, "Bin", is the one reported.
        QVERIFY(!PackageLayout::check(items, {QStringLiteral("/p")}, Qt::CaseSensitive));
        const auto problem = PackageLayout::check(items, {QStringLiteral("/p")}, Qt::CaseInsensitive);
        QVERIFY(problem);
        QCOMPARE(problem->cause, UpdateFailureCause::NameClash);
        QCOMPARE(problem->item, QStringLiteral("Bin"));
    }

    // The longest of the folders the items go into counts.
    void theLongestFolderCounts()
    {
        // The relative path is 20 × 201 + 1 = 4021 characters. Under "/p" it totals 4024 and
        // passes; under the 201-character second folder it totals 4223 and fails.
        const QString relative = repeated(repeated(QStringLiteral("n"), 200) + QLatin1Char('/'), 20) + QStringLiteral("f");
        const auto items = itemsOf({relative});
        QVERIFY(!PackageLayout::check(items, {QStringLiteral("/p")}, Qt::CaseSensitive));
        const auto problem = PackageLayout::check(
            items, {QStringLiteral("/p"), QLatin1Char('/') + repeated(QStringLiteral("q"), 200)}, Qt::CaseSensitive);
        QVERIFY(problem);
        QCOMPARE(problem->cause, UpdateFailureCause::PathTooLong);
    }
};

QTEST_GUILESS_MAIN(TstUpdateFailure)
#include "test_update_failure.moc"

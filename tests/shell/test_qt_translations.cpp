// Qt's own dialogs and buttons speak the interface's language: the folder
// chooser as it is drawn, with the distribution's translations of Qt.
#include "qt_translations.h"
#include "translation_and_options.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

namespace {

// A single UTF-16 unit in 0x4E00–0x9FFF, the CJK Unified Ideographs block, is enough to return
// true.
bool hasChinese(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}

// The texts of Qt's folder chooser: its title, the "Look in:" label and its
// buttons.
QStringList folderChooserTexts()
{
    // A fresh dialog on each call reads its texts under whatever translators are installed at that
    // moment. The non-native dialog is needed so that Qt's own widgets exist for findChild.
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    QStringList out {dialog.windowTitle()};
    // The label and the button box are looked up by object name and added only if found, so the
    // English and translated lists can be compared by size.
    if (auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel")))
        out << lookIn->text();
    if (auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
        for (QAbstractButton* b : box->buttons())
            out << b->text();
    return out;
}

} // namespace

// installed_ holds the translators the last install returned. cleanup removes and deletes them
// after each test, so one row's language does not leak into the next.
class TestQtTranslations : public QObject {
    Q_OBJECT
    std::vector<QTranslator*> installed_;

    void uninstall()
    {
        for (QTranslator* t : installed_) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
        installed_.clear();
    }

private slots:
    void cleanup() { uninstall(); }

    void folderChooser_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("chinese");
        QTest::newRow("zh_CN") << "zh_CN" << true;
        QTest::newRow("zh_TW") << "zh_TW" << true;
        QTest::newRow("en_US") << "en_US" << false;
        // The interface has no Dutch texts: Qt stays in English with them.
        QTest::newRow("nl_NL, not spoken") << "nl_NL" << false;
    }

    void folderChooser()
    {
        QFETCH(QString, locale);
        QFETCH(bool, chinese);
        // The English texts are read before anything is installed and serve as each row's
        // baseline.
        const QStringList english = folderChooserTexts();
        QVERIFY2(english.contains(QStringLiteral("Find Directory")) && english.contains(QStringLiteral("Look in:")), qPrintable(english.join('|')));
        QVERIFY2(english.contains(QStringLiteral("&Choose")) && english.contains(QStringLiteral("Cancel")), qPrintable(english.join('|')));

        // installQtTranslations returns the translators it loaded, so installed_ must be empty
        // exactly when no Chinese is expected.
        installed_ = installQtTranslations(*QCoreApplication::instance(), QLocale(locale), supportedLocales(), qtTranslationsFolder());
        QCOMPARE(installed_.empty(), !chinese);
        const QStringList shown = folderChooserTexts();
        // Translation must not add or lose any text: every English text needs a counterpart.
        QCOMPARE(shown.size(), english.size());
        for (const QString& text : shown) {
            if (chinese)
                QVERIFY2(hasChinese(text), qPrintable(text));
            else
                QVERIFY2(english.contains(text), qPrintable(text));
        }
    }

    // A folder without Qt's translations leaves Qt's English.
    void noTranslationsInstalled()
    {
        installed_ = installQtTranslations(*QCoreApplication::instance(), QLocale(QStringLiteral("zh_CN")), supportedLocales(), QStringLiteral("/nonexistent"));
        QVERIFY(installed_.empty());
        QVERIFY(folderChooserTexts().contains(QStringLiteral("Find Directory")));
    }
};

QTEST_MAIN(TestQtTranslations)
#include "test_qt_translations.moc"

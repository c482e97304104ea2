// The main window for real under a Chinese locale: Qt's own dialogs speak
// Chinese with it. The folder chooser behind the recording folder's "修改"
// is opened by real clicks and read by its title.
#include <QTest>

#include "isolated_instance.h"
#include "wait_until.h"
#include "xvfb_display.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>

#include <memory>

class TestE2eLanguage : public QObject {
    Q_OBJECT
    testing::XvfbDisplay xvfb;
    QTemporaryDir home;
    std::unique_ptr<testing::IsolatedInstance> instance;

    QString program() const { return QCoreApplication::applicationDirPath() + "/vantiro"; }

    // The instance's visible windows with that title.
    QStringList windowsNamed(const QString& title) const
    {
        QStringList out;
        for (const QString& w : instance->visibleWindows())
            if (instance->run("xdotool", {"getwindowname", w}) == title)
                out << w;
        return out;
    }

private slots:
    void initTestCase()
    {
        for (const char* tool : {"Xvfb", "xdotool", "import"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QSKIP(qPrintable(QStringLiteral("needs %1").arg(tool)));
        if (!QFile::exists(program()))
            QSKIP("the host runner is not built");
        QVERIFY2(xvfb.start(), qPrintable(xvfb.error()));
        QVERIFY(home.isValid());
        instance = std::make_unique<testing::IsolatedInstance>(program(), home.path(), xvfb.display());
        instance->env.insert("LANG", "zh_CN.UTF-8");
        instance->env.remove("LC_ALL");
        instance->env.remove("LC_MESSAGES");
        QVERIFY(instance->start());
        QVERIFY2(!instance->waitForWindow().isEmpty(), instance->output().constData());
    }

    void folderChooserSpeaksChinese()
    {
        // What Qt's Chinese translation calls the folder chooser.
        QTranslator qtChinese;
        QVERIFY(qtChinese.load(QLocale(QStringLiteral("zh_CN")), QStringLiteral("qtbase"), QStringLiteral("_"), QLibraryInfo::location(QLibraryInfo::TranslationsPath)));
        const QString title = qtChinese.translate("QFileDialog", "Find Directory");
        QVERIFY(!title.isEmpty() && title != QStringLiteral("Find Directory"));

        // "高级设置", then the recording folder's "修改", until the chooser
        // is up (a click may come before the page is there).
        const auto opens = [&] {
            instance->click(110, 365);
            QTest::qWait(500);
            instance->click(621, 180);
            return waitUntil([&] { return !windowsNamed(title).isEmpty() || !windowsNamed(QStringLiteral("Find Directory")).isEmpty(); }, 5000);
        };
        QVERIFY2(waitUntil(opens, 60000), "no folder chooser");
        QVERIFY2(windowsNamed(QStringLiteral("Find Directory")).isEmpty(), "the folder chooser speaks English");
        const QString chooser = windowsNamed(title).value(0);
        QVERIFY(!chooser.isEmpty());
        instance->run("xdotool", {"key", "--window", chooser, "Escape"});
        QVERIFY2(waitUntil([&] { return windowsNamed(title).isEmpty(); }, 30000), "the folder chooser does not close");
    }

    void cleanupTestCase()
    {
        if (instance)
            instance->stop();
        xvfb.stop();
    }
};

QTEST_GUILESS_MAIN(TestE2eLanguage)
#include "test_e2e_language.moc"

#include <QTest>

#include "fake_timers.h"
#include "window_manager_wait.h"

#include <qcoro/qcorotask.h>

#include <memory>

// When a show of a window just hidden may run: scripts of what the window
// system says and what the window asks, on a clock the test moves.
class TestWindowManagerWait : public QObject {
    Q_OBJECT

private slots:
    void showsWaitForTheWindowManager_data()
    {
        // Steps, separated by blanks: "hide" (a window manager held the
        // window), "hide-free" (none did), "show:N" (a show that logs N),
        // "show-hides:N" (a show that logs N and hides the window again),
        // "letgo", "wait:MS", "=LOG" (what the shows logged so far).
        QTest::addColumn<QString>("script");
        QTest::newRow("a hide no window manager held") << "hide-free show:1 =1";
        QTest::newRow("held: the show waits for the letting go") << "hide show:1 wait:1999 = letgo =1";
        QTest::newRow("held, never let go: the bound") << "hide show:1 wait:1999 = wait:1 =1";
        QTest::newRow("the bound counts from the latest hide") << "hide wait:1500 hide show:1 wait:1999 = wait:1 =1";
        QTest::newRow("a letting go before the hide counts for nothing") << "letgo hide show:1 = letgo =1";
        QTest::newRow("a free hide keeps an earlier wait") << "hide hide-free show:1 = letgo =1";
        QTest::newRow("shows run in the order they came") << "hide show:1 show:2 show:3 letgo =123";
        QTest::newRow("once let go, a show runs at once") << "hide letgo show:1 =1";
        QTest::newRow("a late letting go changes nothing") << "hide wait:2000 show:1 =1 letgo show:2 =12";
        QTest::newRow("a show that hides again holds the ones after it")
            << "hide show-hides:1 show:2 letgo =1 show:3 =1 letgo =123";
    }

    void showsWaitForTheWindowManager()
    {
        QFETCH(QString, script);
        auto timers = std::make_shared<FakeTimers>();
        WindowManagerWait gate(timers);
        QString log;
        for (const QString& step : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString arg = step.section(QLatin1Char(':'), 1);
            if (step == QLatin1String("hide")) {
                gate.asked(true);
            } else if (step == QLatin1String("hide-free")) {
                gate.asked(false);
            } else if (step == QLatin1String("letgo")) {
                gate.answer();
            } else if (step.startsWith(QLatin1String("wait:"))) {
                timers->advance(arg.toInt());
            } else if (step.startsWith(QLatin1String("show:"))) {
                gate.whenFree([&log, arg] { log += arg; });
            } else if (step.startsWith(QLatin1String("show-hides:"))) {
                gate.whenFree([&log, &gate, arg] {
                    log += arg;
                    gate.asked(true);
                });
            } else if (step.startsWith(QLatin1Char('='))) {
                QVERIFY2(log == step.mid(1), qPrintable(QStringLiteral("at %1: logged \"%2\"").arg(step, log)));
            } else {
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
            }
        }
        // Nothing is left to wait for at the end of a script that let go.
        if (!gate.waiting())
            QCOMPARE(timers->running(), 0);
    }

    // The show of the window is a coroutine: it resumes once let go, and a
    // gate that goes leaves no timer behind.
    void aCoroutineResumesOnceLetGo()
    {
        auto timers = std::make_shared<FakeTimers>();
        auto gate = std::make_unique<WindowManagerWait>(timers);
        bool shown = false;
        const auto show = [&]() -> QCoro::Task<> {
            co_await gate->untilFree();
            shown = true;
        };
        QCoro::Task<> free = show();
        QVERIFY(shown);
        shown = false;
        gate->asked(true);
        QCoro::Task<> waiting = show();
        QVERIFY(!shown);
        gate->answer();
        QVERIFY(shown);

        gate->asked(true);
        QCOMPARE(timers->running(), 1);
        gate.reset();
        QCOMPARE(timers->running(), 0);
    }
};

QTEST_GUILESS_MAIN(TestWindowManagerWait)
#include "test_window_manager_wait.moc"

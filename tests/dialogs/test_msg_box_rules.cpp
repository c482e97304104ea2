/*
 * Table-driven checks of the pure message-box rules: which buttons a box gets and in what order,
 * whether Enter submits and Escape cancels, which icon asset a type maps to, how a text is cut
 * into translatable pieces, which jump links may be opened, and how a box's tag is built. Each
 * _data slot fills rows that its paired slot reads with QFETCH and compares against one free
 * function from msg_box_rules.h. No widget is created, which lets the test run under
 * QTEST_GUILESS_MAIN.
 */
#include <QTest>

#include "msg_box_rules.h"

// Lets QTest columns and QFETCH carry std::optional<bool>, so the hasCancel column can hold an
// unset value apart from true and false.
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {
// Renders the button list as one comma-joined string in list order, so a single QCOMPARE checks
// both which buttons appear and their order; {Reconnect, OK} becomes "Reconnect,OK". A value
// outside the five cases adds nothing.
QString names(const QList<MsgBoxButton>& bs)
{
    QStringList out;
    for (auto b : bs) {
        switch (b) {
        case MsgBoxButton::JumpLink:
            out << "JumpLink";
            break;
        case MsgBoxButton::Reconnect:
            out << "Reconnect";
            break;
        case MsgBoxButton::Close:
            out << "Close";
            break;
        case MsgBoxButton::Cancel:
            out << "Cancel";
            break;
        case MsgBoxButton::OK:
            out << "OK";
            break;
        }
    }
    return out.join(',');
}
} // namespace

class TestMsgBoxRules : public QObject {
    Q_OBJECT
private slots:
    // With hasCancel unset the type decides: connecting and success rows expect Cancel alone with
    // Escape cancelling, while error and restarting expect OK alone with Enter submitting.
    void buttons_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("link");
        QTest::addColumn<std::optional<bool>>("hasCancel");
        QTest::addColumn<bool>("reconnect");
        QTest::addColumn<QString>("buttons");
        QTest::addColumn<bool>("enterSubmits");
        QTest::addColumn<bool>("escapeCancels");

        const std::optional<bool> unset;
        QTest::newRow("connecting") << "connecting"
                                    << "Connecting..."
                                    << "" << unset << false << "Cancel" << false << true;
        QTest::newRow("success") << "success"
                                 << "Successful"
                                 << "" << unset << false << "Cancel" << false << true;
        QTest::newRow("error") << "error"
                               << "Error"
                               << "" << unset << false << "OK" << true << false;
        // An explicit true adds Cancel before OK on an error box, so Enter submits and Escape
        // cancels at once.
        QTest::newRow("error with hasCancel") << "error"
                                              << "Error"
                                              << "" << std::optional<bool>(true) << false << "Cancel,OK" << true << true;
        QTest::newRow("input-password") << "input-password"
                                        << "Password"
                                        << "" << unset << false << "Cancel,OK" << true << true;
        // This type yields Close alone, and neither Enter nor Escape is bound.
        QTest::newRow("nook nocancel hasclose") << "nook-nocancel-hasclose"
                                                << "T"
                                                << "" << unset << false << "Close" << false << false;
        QTest::newRow("restarting") << "restarting"
                                    << "Restarting"
                                    << "" << unset << false << "OK" << true << false;
        // An explicit false keeps an info box to OK only.
        QTest::newRow("hasCancel false") << "info"
                                         << "Info"
                                         << "" << std::optional<bool>(false) << false << "OK" << true << false;
        QTest::newRow("reconnect on connection error") << "error"
                                                       << "Connection Error"
                                                       << "" << unset << true << "Reconnect,OK" << true << false;
        // Reconnect needs both the flag and the Connection Error title: the same error type titled
        // Error with reconnect=true still gets OK alone.
        QTest::newRow("reconnect needs that title") << "error"
                                                    << "Error"
                                                    << "" << unset << true << "OK" << true << false;
        // Combines every trigger, the hasclose type, the Connection Error title with reconnect,
        // and a non-empty link, to pin the full order JumpLink, Reconnect, Close, Cancel, OK.
        QTest::newRow("all five") << "hasclose"
                                  << "Connection Error"
                                  << "https://x.example/help" << unset << true
                                  << "JumpLink,Reconnect,Close,Cancel,OK" << true << true;
    }

    void buttons()
    {
        QFETCH(QString, type);
        QFETCH(QString, title);
        QFETCH(QString, link);
        QFETCH(std::optional<bool>, hasCancel);
        QFETCH(bool, reconnect);
        QFETCH(QString, buttons);
        QFETCH(bool, enterSubmits);
        QFETCH(bool, escapeCancels);
        // The layout comes from the five inputs alone; the three checks are separate, so a failing
        // row names the exact property that differs.
        const MsgBoxLayout l = msgBoxLayout(type, title, link, hasCancel, reconnect);
        QCOMPARE(names(l.buttons), buttons);
        QCOMPARE(l.submitOnEnter, enterSubmits);
        QCOMPARE(l.cancelOnEscape, escapeCancels);
    }

    // Icons are chosen from the type text: success and error-success map to alert_v, custom-error
    // and re-input-password to alert_x, wait-uac and info to alert_icon, while input-password and
    // information expect an empty path.
    void icons_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("icon");
        QTest::newRow("success") << "success"
                                 << "assets/alert_v.png";
        QTest::newRow("error-success") << "error-success"
                                       << "assets/alert_v.png";
        QTest::newRow("error") << "custom-error"
                               << "assets/alert_x.png";
        QTest::newRow("re-input") << "re-input-password"
                                  << "assets/alert_x.png";
        QTest::newRow("wait-uac") << "wait-uac"
                                  << "assets/alert_icon.png";
        QTest::newRow("info") << "info"
                              << "assets/alert_icon.png";
        QTest::newRow("none") << "input-password"
                              << "";
        QTest::newRow("info-like") << "information"
                                   << "";
    }

    void icons()
    {
        QFETCH(QString, type);
        QFETCH(QString, icon);
        QCOMPARE(msgboxIconPath(type), icon);
    }

    // The rows show where a text is cut: the Failed row is split at each ": " with the separators
    // kept, a leading token ending in _tip is translated apart from the rest with the space kept,
    // and other texts are translated whole.
    void translateText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("failed pieces") << "Failed to connect: timeout: x"
                                       << "[Failed to connect]: [timeout]: [x]";
        QTest::newRow("tip key and rest") << "wait_accept_uac_tip please wait"
                                          << "[wait_accept_uac_tip] [please wait]";
        QTest::newRow("tip alone") << "a_tip"
                                   << "[a_tip]";
        QTest::newRow("plain") << "Connection reset"
                               << "[Connection reset]";
        QTest::newRow("failed without colon") << "Failed"
                                              << "[Failed]";
    }

    void translateText()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        // A translation of a different length must not shift the split.
        auto tr = [](const QString& s) { return "[" + s + "]"; };
        QCOMPARE(msgboxTranslateText(text, tr), shown);
    }

    void jumpLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://example.com/a?b=1" << true;
        QTest::newRow("http") << "http://example.com" << true;
        QTest::newRow("httpfoo scheme") << "httpfoo:run" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("no host") << "http://" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
    }

    void jumpLinks()
    {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        QCOMPARE(isOpenableJumpLink(link), opens);
    }

    // The tag joins the five arguments with '-' in order, and an empty last argument still leaves
    // its separator: u1, error, T, x and empty give u1-error-T-x-.
    void tag()
    {
        QCOMPARE(msgBoxTag("u1", "error", "T", "x", ""), QString("u1-error-T-x-"));
    }
};

QTEST_GUILESS_MAIN(TestMsgBoxRules)
#include "test_msg_box_rules.moc"

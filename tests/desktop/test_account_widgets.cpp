// The account dialogs and the peer selection as a user meets them: the
// login dialog's tabs, the sign-out confirmation, the Set Password dialog
// when the store fails, and the peer selection's one answer. With
// VANTIRO_SHOT_DIR set, each state is also saved as a picture there.
#include "account_api.h"
#include "account_context.h"
#include "await_task.h"
#include "custom_alert_dialog.h"
#include "dialog_port.h"
#include "fake_registry.h"
#include "fake_secret_store.h"
#include "file_fakes.h"
#include "input_panel.h"
#include "login_dialogs.h"
#include "login_panel.h"
#include "loopback_http_fixture.h"
#include "network_image.h"
#include "overlay_dialog_manager.h"
#include "plain_text.h"
#include "plugin_ui_manager.h"
#include "preferences_store.h"
#include "recording_account_ui.h"
#include "set_password_dialog.h"
#include "shared_registry.h"
#include "state_button.h"
#include "toast.h"
#include "user_instance.h"
#include "we_chat_code_panel.h"
#include "window_native_ui_port.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <QTextDocument>
#include <QtEndian>
#include <memory>
#include <zlib.h>

// Dialogs show on the test's window; texts stay as given.
class HostDialogPort : public DialogPort {
public:
    // host is not owned; it is the test's window and outlives the port.
    explicit HostDialogPort(QWidget* host) :
        host_(host) { }
    // Every dialog is put on the test's window, so the tests find dialog widgets with
    // host->findChild.
    QWidget* rootOverlay() override { return host_; }

private:
    QWidget* host_;
};

// One HTTP server, registry, preference store, secret store and account context are set up once
// for all slots. Each slot opens dialogs through the shared manager, and cleanup dismisses them
// again.
class TestAccountWidgets : public QObject {
    Q_OBJECT
    QWidget* host = nullptr;
    // Serves canned answers per route and records the requests, which loginDialogTabs counts.
    LoopbackHttpFixture server;
    FakeRegistry registry;
    QTemporaryDir dir;
    std::unique_ptr<PreferencesStore> prefs;
    FakeSecretStore secrets;
    AccountContext context;
    std::shared_ptr<OverlayDialogManager> dialogs;

    // Does nothing unless VANTIRO_SHOT_DIR is set. Otherwise it runs events for 300 ms, then saves
    // a grab of host there as name.png.
    void shot(const QString& name)
    {
        const QString where = qEnvironmentVariable("VANTIRO_SHOT_DIR");
        if (where.isEmpty())
            return;
        QTest::qWait(300);
        host->grab().save(where + "/" + name + ".png");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(server.listen());
        // The QR tab asks this route when its panel is made; the answer is a success with an
        // ewm_id.
        server.setRoute("/api/ewm", LoopbackHttpFixture::json(R"({"code":0,"msg":"","data":{"ewm_id":1}})"));
        // The token route answers with a non-zero code and no data.
        server.setRoute("/api/getToken", LoopbackHttpFixture::json(R"({"code":1,"msg":"","data":null})"));
        // Registry values for AccountApi, which is given this registry below.
        registry.keys["Software\\orlenga"]["guid"] = QStringLiteral("G");
        registry.keys["Software\\parvex_win"]["source"] = QStringLiteral("S");
        // The preference file lives in the temporary folder and is removed with it.
        prefs = std::make_unique<PreferencesStore>(dir.filePath("p.json"));
        context.api = std::make_shared<AccountApi>(AccountApiEndpoint(server.url()), registry);
        context.user = std::make_shared<UserInstance>(*prefs, secrets);
        context.ui = std::make_shared<RecordingAccountUi>();
        context.timers = std::make_shared<FakeTimers>();
        // Waits until the user instance has finished its pending checks before any test uses it.
        QTRY_COMPARE(context.user->pendingChecks(), 0);
        host = new QWidget;
        host->resize(820, 550);
        host->show();
        // Dialogs are opened only after the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(host));
        // Every dialog opened later lands on host through this port, which all the findChild
        // lookups rely on.
        rx::SharedRegistry::instance().put<DialogPort>(std::make_shared<HostDialogPort>(host));
        dialogs = std::make_shared<OverlayDialogManager>();
    }

    void cleanup()
    {
        // Runs after every slot: dismisses leftover dialogs, runs events for 50 ms, then flushes
        // deferred deletes. Without the flush the next slot's findChild could still find a closed
        // dialog's widgets.
        dialogs->dismissAll();
        QTest::qWait(50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void cleanupTestCase()
    {
        dialogs->dismissAll();
        // Deleting host also deletes any widget still parented to it.
        delete host;
    }

    void loginDialogTabs()
    {
        // Clears the recorded requests, so the counts below start from zero.
        server.clearRequests();
        QVERIFY(showLoginPanel(*dialogs, context));
        auto* panel = host->findChild<LoginPanel*>();
        QVERIFY(panel);
        auto* qrTab = panel->findChild<QPushButton*>("qrTab");
        auto* phoneTab = panel->findChild<QPushButton*>("phoneTab");
        // The selected tab carries the blue colour in its style sheet, and the other tab the grey
        // one.
        QVERIFY(qrTab->styleSheet().contains("#0070FF"));
        QVERIFY(phoneTab->styleSheet().contains("#B8B8B8"));
        QVERIFY(qobject_cast<WeChatCodePanel*>(panel->currentPanel()));
        // Opening the QR panel makes exactly one request to /api/ewm.
        QTRY_COMPARE(server.requestsTo("/api/ewm").size(), 1);
        shot("login_qr");

        QTest::mouseClick(phoneTab, Qt::LeftButton);
        auto* input = qobject_cast<InputPanel*>(panel->currentPanel());
        QVERIFY(input);
        QVERIFY(phoneTab->styleSheet().contains("#0070FF"));
        QCOMPARE(input->findChild<QPushButton*>("sendCodeButton")->text(), QStringLiteral("发送验证码"));
        // Ten digits, so the send-code click is refused with a toast recorded by
        // RecordingAccountUi instead of a request.
        input->findChild<QLineEdit*>("phoneField")->setText("1380000000");
        QTest::mouseClick(input->findChild<QPushButton*>("sendCodeButton"), Qt::LeftButton);
        QCOMPARE(static_cast<RecordingAccountUi*>(context.ui.get())->toasts.last(), QStringLiteral("请输入正确手机号"));
        shot("login_phone");
        // Pressing the selected tab keeps its panel; the other one is made anew.
        QTest::mouseClick(phoneTab, Qt::LeftButton);
        // Pressing the tab that is already selected keeps the same panel object.
        QCOMPARE(panel->currentPanel(), input);
        // Going back to the QR tab makes a new QR panel, which asks the server again, so the count
        // becomes 2.
        QTest::mouseClick(qrTab, Qt::LeftButton);
        QVERIFY(qobject_cast<WeChatCodePanel*>(panel->currentPanel()));
        QTRY_COMPARE(server.requestsTo("/api/ewm").size(), 2);
        // Escape does nothing here; the close button closes.
        QTest::keyClick(panel, Qt::Key_Escape);
        // After Escape the login dialog is still the only open tag.
        QCOMPARE(dialogs->tags().size(), 1);
        QTest::mouseClick(panel->findChild<QWidget*>("loginClose"), Qt::LeftButton);
        QTRY_VERIFY(dialogs->tags().isEmpty());
    }

    void signOutConfirmation()
    {
        QTest::qWait(50);
        // Caches a user so isLogin is true before the sign-out dialog opens.
        testingSignIn();
        QVERIFY(showLogoutPanel(*dialogs, context));
        QTRY_VERIFY(host->findChild<QPushButton*>("okButton"));
        shot("logout");
        // Escape dismisses the confirmation without signing out, as the next checks show.
        QTest::keyClick(host->findChild<CustomAlertDialog*>(), Qt::Key_Escape);
        QTRY_VERIFY(dialogs->tags().isEmpty());
        QVERIFY(context.user->isLogin());
        // The first dialog's okButton is deleted only on this flush; before it, findChild could
        // return the dead button instead of the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed dialog's buttons
        QVERIFY(showLogoutPanel(*dialogs, context));
        QPushButton* ok = nullptr;
        // The assignment is retried inside QTRY_VERIFY until the new dialog's button exists.
        QTRY_VERIFY((ok = host->findChild<QPushButton*>("okButton")));
        QTest::mouseClick(ok, Qt::LeftButton);
        QTRY_VERIFY(dialogs->tags().isEmpty());
        QTRY_VERIFY(!context.user->isLogin());
    }

    void failedStoreKeepsSetPasswordOpen()
    {
        int attempts = 0;
        // The store callback returns an error text to keep the dialog open, or nullopt for
        // success; here the first attempt fails and the second succeeds.
        showSetPasswordDialog(*dialogs, "old", [&attempts](QString) -> QCoro::Task<std::optional<QString>> {
            if (++attempts == 1)
                co_return QStringLiteral("Failed to set the password, please try again");
            co_return std::nullopt;
        });
        QLineEdit* entry = nullptr;
        QTRY_VERIFY((entry = host->findChild<QLineEdit*>("passwordEntry")));
        entry->setText("abcd1234");
        QTest::mouseClick(host->findChild<QPushButton*>("okButton"), Qt::LeftButton);
        // The error text returned by the store is shown in the passwordError label.
        QTRY_COMPARE(host->findChild<QLabel*>("passwordError")->text(), QStringLiteral("Failed to set the password, please try again"));
        QCOMPARE(dialogs->tags().size(), 1);
        // For the entered password, three rule labels are marked as met.
        QCOMPARE(host->findChildren<QLabel*>("ruleMet").size(), 3);
        shot("set_password_failed");
        // The second press calls the store again; nullopt closes the dialog, so attempts ends at
        // 2.
        QTest::mouseClick(host->findChild<QPushButton*>("okButton"), Qt::LeftButton);
        QTRY_VERIFY(dialogs->tags().isEmpty());
        QCOMPARE(attempts, 2);
    }

    // The entry has the focus as the dialog opens: the keys work at once.
    void setPasswordTakesTheKeysAtOnce_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("stores");
        QTest::newRow("Enter submits") << int(Qt::Key_Return) << 1;
        QTest::newRow("Escape cancels") << int(Qt::Key_Escape) << 0;
    }
    void setPasswordTakesTheKeysAtOnce()
    {
        QFETCH(int, key);
        QFETCH(int, stores);
        // The window must be active before any widget in it can hold the keyboard focus.
        host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(host));
        int stored = 0;
        showSetPasswordDialog(*dialogs, "abcd1234", [&stored](QString) -> QCoro::Task<std::optional<QString>> {
            ++stored;
            co_return std::nullopt;
        });
        QLineEdit* entry = nullptr;
        QTRY_VERIFY((entry = host->findChild<QLineEdit*>("passwordEntry")));
        // The entry must hold the focus without any click.
        QTRY_COMPARE(QApplication::focusWidget(), entry);
        // The key goes to whatever holds the focus, which was just checked to be the entry.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QTRY_VERIFY(dialogs->tags().isEmpty());
        // Return calls the store once; Escape closes the dialog without calling it.
        QCOMPARE(stored, stores);
    }

    // Names and messages from outside show as the text they are, in toasts
    // and in tooltips alike.
    void outsideTextStaysText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("bold") << "<b>bold</b>";
        QTest::newRow("picture") << "<img src=\"x.png\">";
        QTest::newRow("entities") << "a &amp; b < c";
    }
    void outsideTextStaysText()
    {
        QFETCH(QString, text);
        // Toasts are placed under the root view; it is cleared at the end so later slots start
        // without one.
        setInstanceRootView(host);
        showToast(text);
        auto* toast = host->findChild<QLabel*>("toast");
        QVERIFY(toast);
        // A plain-text label shows tags and entities as typed, so the text compares equal to the
        // input.
        QCOMPARE(toast->textFormat(), Qt::PlainText);
        QCOMPARE(toast->text(), text);
        // Deleted so the next row's findChild finds only its own toast.
        delete toast;

        StateButton button(20, 20, {}, text, new QLabel);
        // The tooltip is rich text, yet rendering it gives back the input exactly, so outside
        // markup reaches the tooltip escaped.
        QTextDocument shown;
        shown.setHtml(button.toolTip());
        QVERIFY(Qt::mightBeRichText(button.toolTip()));
        QCOMPARE(shown.toPlainText(), text);
        // An empty text gives an empty tooltip.
        QCOMPARE(PlainText::toolTip(QString()), QString());
        setInstanceRootView(nullptr);
    }

    // A picture from a server is measured before it is decoded; one that
    // claims 20000 x 20000 pixels is refused, the avatar stays empty.
    void picturesFromServers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("shown");
        // A real 64 x 64 PNG, encoded in memory, serves as the valid avatar.
        QImage small(64, 64, QImage::Format_RGB32);
        small.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        small.save(&buffer, "PNG");
        QTest::newRow("an avatar") << "/avatar.png" << png << true;
        // The same file claiming 20000 x 20000 in its head (with the head's
        // checksum made anew), as a reader sees it before decoding.
        QByteArray huge = png.left(16) + QByteArray::fromHex("00004e2000004e20") + png.mid(24, 5);
        char crc[4];
        // A PNG chunk checksum covers its type and data: 4 + 13 = 17 bytes from offset 12. It is
        // written big-endian.
        qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(huge.constData() + 12), 17)), crc);
        // The original header CRC spans bytes 29 to 32, so everything from byte 33 on (the image
        // data and end chunk) is kept unchanged.
        huge += QByteArray(crc, 4) + png.mid(33);
        QTest::newRow("20000 x 20000") << "/huge.png" << huge << false;
    }
    void picturesFromServers()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(bool, shown);
        // Serves the body on this route as image/png.
        server.setRoute(path, LoopbackHttpFixture::json(body, "image/png"));
        NetworkImage image(QSize(42, 42), true, host);
        image.setUrl(server.url(path));
        if (shown) {
            QTRY_VERIFY(image.hasImage());
        } else {
            // Waits until the picture has been requested, then 300 ms more, so a late decode would
            // have shown by the check below.
            QTRY_COMPARE(server.requestsTo(path).size(), 1);
            QTest::qWait(300); // nothing may come
            QVERIFY(!image.hasImage());
        }
    }

    void peerSelectionAnswersOnce()
    {
        WindowNativeUiPort port(dialogs, std::make_shared<PluginUiManager>());
        QStringList submitted;
        int closes = 0;
        // Two peers are offered; the callbacks record the submitted ids and count the closes.
        port.showPeerSelection(
            {{"111", "office", "Linux"}, {"222", "222", ""}},
            [&](const QStringList& ids) { submitted = ids; }, [&] { ++closes; });
        QListWidget* list = nullptr;
        QTRY_VERIFY((list = host->findChild<QListWidget*>("peerList")));
        QCOMPARE(list->count(), 2);
        // The second row is clicked before the first, and the submitted ids keep this click order:
        // "222" then "111".
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        shot("peer_selection");
        // Return submits the selection and closes the dialog.
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(dialogs->tags().isEmpty());
        QCOMPARE(submitted, (QStringList {"222", "111"}));
        QCOMPARE(closes, 1); // the close after a submit, which the handler ignores
    }

private:
    void testingSignIn()
    {
        // Caching a token with a user object is enough for isLogin to become true.
        testing::await(context.user->cacheUser(QStringLiteral("t"), QJsonObject {{QStringLiteral("nickname"), QStringLiteral("n")}}));
        QVERIFY(context.user->isLogin());
    }
};

QTEST_MAIN(TestAccountWidgets)
#include "test_account_widgets.moc"

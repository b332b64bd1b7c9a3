// The account card: where it takes the account from, the badge letter, and its boxes.

#include "accountfixture.h"
#include "account/userinfodialog.h"
#include "net/apiclient.h"

#include <QLabel>
#include <QSignalSpy>

using namespace accountstest;

class TestUserInfoDialog : public DialogTest<UserInfoDialog> {
    Q_OBJECT


    static QString nameLine(UserInfoDialog *dlg) { return child<QLabel>(dlg, "emailLabel")->text(); }
    static QString badge(UserInfoDialog *dlg) { return child<QLabel>(dlg, "avatarLabel")->text(); }

    void signInDemo()
    {
        QVERIFY(svc->auth->login(QStringLiteral("demo@example.com"), QStringLiteral("demo1234"), QString(), QString()));
        QVERIFY(testsupport::waitFor([&] { return svc->auth->isAuthenticated(); }));
    }

    void pointAt(ApiClient &api)
    {
        api.setBaseUrl(QString::fromStdString(svc->server.baseUrl()));
        api.setApiKey(QString::fromStdString(svc->server.demoUser().apiKey));
        api.setTimeout(30000);
    }

private slots:
    void init() { startService(); }
    void cleanup() { stopService(); }

    // With a session client the card shows its user and asks nobody.
    void takesTheSignedInUserFromTheSessionClient()
    {
        signInDemo();
        ApiClient api;
        pointAt(api);
        UserInfoDialog dlg;
        dlg.setApiClient(&api);
        dlg.setAuthManager(svc->auth.get());
        svc->server.clearRequests();
        dlg.loadUserInfo();
        QCOMPARE(nameLine(&dlg), QStringLiteral("demo@example.com"));
        QCOMPARE(badge(&dlg), QStringLiteral("D"));
        QTest::qWait(100);
        QCOMPARE(svc->count("/user/info"), 0);
        QVERIFY(answerer->seen().isEmpty());
    }

    // Without one it asks the news client, once per answer however often it was opened.
    void asksTheNewsClientWithoutASessionClient()
    {
        ApiClient api;
        pointAt(api);
        UserInfoDialog dlg;
        QSignalSpy answers(&api, &ApiClient::userInfoReceived);
        for (int i = 0; i < 3; ++i)
            dlg.setApiClient(&api);
        int shown = 0;
        connect(&api, &ApiClient::userInfoReceived, &dlg, [&] { ++shown; });
        dlg.loadUserInfo();
        QCOMPARE(nameLine(&dlg), QStringLiteral("--"));
        QVERIFY(testsupport::waitFor([&] { return answers.count() == 1; }));
        QCOMPARE(svc->count("/user/info"), 1);
        QCOMPARE(nameLine(&dlg), QStringLiteral("demo@example.com"));
        QCOMPARE(badge(&dlg), QStringLiteral("D"));

        // A null client ends the old one's connection: its answers no longer reach the card.
        dlg.setApiClient(nullptr);
        emit api.userInfoReceived(QJsonObject{{"username", "other"}, {"email", ""}});
        QCOMPARE(nameLine(&dlg), QStringLiteral("demo@example.com"));
    }

    void nameLineAndBadge_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("letter");
        QTest::newRow("e-mail first") << "abc" << "abc@example.com" << "abc@example.com" << "A";
        QTest::newRow("user name without e-mail") << "abc" << "" << "abc" << "A";
        // Server text: shown as typed, never as markup.
        QTest::newRow("markup") << "<i>x</i>" << "" << "<i>x</i>" << "<";
        QTest::newRow("nothing") << "" << "" << "" << "";
    }
    void nameLineAndBadge()
    {
        QFETCH(QString, username);
        QFETCH(QString, email);
        QFETCH(QString, line);
        QFETCH(QString, letter);
        UserInfoDialog dlg;
        dlg.onUserInfoReceived(QJsonObject{{"username", "zed"}, {"email", "zed@example.com"}});
        dlg.onUserInfoReceived(QJsonObject{{"username", username}, {"email", email}});
        QCOMPARE(nameLine(&dlg), line);
        QCOMPARE(child<QLabel>(&dlg, "emailLabel")->textFormat(), Qt::PlainText);
        // An account without a name must not keep the previous account's letter.
        QCOMPARE(badge(&dlg), letter);
    }

    // Boxes belong to the card: a box of its own would open behind the stay-on-top card.
    void boxesAreParentedToTheCard_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("text");
        QTest::newRow("no client at all") << 0 << "无法获取用户信息";
        QTest::newRow("no customer service") << 1 << "客服未设置";
        QTest::newRow("network failure") << 2 << "网络请求失败：<b>x</b>";
    }
    void boxesAreParentedToTheCard()
    {
        QFETCH(int, action);
        QFETCH(QString, text);
        UserInfoDialog dlg;
        QVERIFY(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(dlg.isModal());
        dlg.show();
        QWidget *parent = nullptr;
        Qt::TextFormat format = Qt::AutoText;
        answerer->setHandler([&](QWidget *w) {
            if (w == &dlg)
                return true; // the card itself is modal: leave it open
            parent = w->parentWidget();
            if (auto *box = qobject_cast<QMessageBox *>(w))
                format = box->textFormat();
            return false;
        });
        if (action == 0)
            dlg.loadUserInfo();
        else if (action == 1)
            dlg.onContactCustomerServiceClicked();
        else
            dlg.onNetworkError(QStringLiteral("<b>x</b>"));
        QCOMPARE(answerer->seen().last().title, QStringLiteral("错误"));
        QCOMPARE(answerer->seen().last().text, text);
        QCOMPARE(parent, &dlg);
        QCOMPARE(format, Qt::PlainText);
        QVERIFY(dlg.isVisible());
    }
};

VELARIX_TEST_MAIN(TestUserInfoDialog)
#include "tst_userinfodialog.moc"

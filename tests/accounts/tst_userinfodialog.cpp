// The account card: where it takes the account from, the round avatar, the letter badge
// without a picture, and its boxes.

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
    static QImage avatar(UserInfoDialog *dlg)
    {
        return child<QLabel>(dlg, "avatarLabel")->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32);
    }
    // A card whose avatar picture cannot be loaded.
    static QString missingPicture() { return QStringLiteral(":/images/no-such-avatar.png"); }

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
        QVERIFY(!avatar(&dlg).isNull());
        QTest::qWait(100);
        QCOMPARE(svc->count("/user/info"), 0);
        QVERIFY(answerer->seen().isEmpty());
    }

    // Without one it asks the news client, once per answer however often it was opened.
    void asksTheNewsClientWithoutASessionClient()
    {
        ApiClient api;
        pointAt(api);
        UserInfoDialog dlg(nullptr, missingPicture());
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
        QTest::newRow("lower-case z") << "zoe" << "" << "zoe" << "Z";
        QTest::newRow("digit first") << "9lives" << "" << "9lives" << "9";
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
        UserInfoDialog dlg(nullptr, missingPicture());
        dlg.onUserInfoReceived(QJsonObject{{"username", "yan"}, {"email", "yan@example.com"}});
        dlg.onUserInfoReceived(QJsonObject{{"username", username}, {"email", email}});
        QCOMPARE(nameLine(&dlg), line);
        QCOMPARE(child<QLabel>(&dlg, "emailLabel")->textFormat(), Qt::PlainText);
        // An account without a name must not keep the previous account's letter.
        QCOMPARE(badge(&dlg), letter);
        const QString style = child<QLabel>(&dlg, "avatarLabel")->styleSheet();
        QVERIFY(style.contains(QStringLiteral("background-color: #D2691E")));
        QCOMPARE(style.contains(QStringLiteral("color: white")), !letter.isEmpty());
        QVERIFY(avatar(&dlg).isNull());
    }

    // With its picture the card draws it as a 60 x 60 circle, for every account, named or not.
    void avatarIsTheRoundPicture_data()
    {
        QTest::addColumn<QString>("username");
        QTest::newRow("named") << "abc";
        QTest::newRow("no name") << "";
    }
    void avatarIsTheRoundPicture()
    {
        QFETCH(QString, username);
        UserInfoDialog dlg;
        const QImage picture = QImage(QStringLiteral(":/images/avatar.png")).convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!picture.isNull());
        QVERIFY(avatar(&dlg).isNull()); // an empty circle until an account is shown
        dlg.onUserInfoReceived(QJsonObject{{"username", username}, {"email", "abc@example.com"}});
        const QImage shown = avatar(&dlg);
        QCOMPARE(shown.size(), QSize(60, 60));
        QVERIFY(badge(&dlg).isEmpty());
        // Outside the circle nothing; inside it the picture: its corners stay clear.
        for (const QPoint corner : {QPoint(0, 0), QPoint(59, 0), QPoint(0, 59), QPoint(59, 59), QPoint(4, 4)})
            QCOMPARE(qAlpha(shown.pixel(corner)), 0);
        const QImage scaled = picture.scaled(60, 60, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        for (const QPoint inside : {QPoint(30, 30), QPoint(30, 8), QPoint(8, 30), QPoint(30, 52), QPoint(52, 30)}) {
            const QRgb want = scaled.pixel(inside);
            const QRgb got = shown.pixel(inside);
            QCOMPARE(qAlpha(got), 255);
            QVERIFY2(qAbs(qRed(got) - qRed(want)) <= 8 && qAbs(qGreen(got) - qGreen(want)) <= 8
                         && qAbs(qBlue(got) - qBlue(want)) <= 8,
                     qPrintable(QStringLiteral("at %1,%2: %3 instead of %4")
                                    .arg(inside.x()).arg(inside.y()).arg(got, 0, 16).arg(want, 0, 16)));
        }
        // The picture brings its own colours: the label keeps the ring and drops the badge's fill.
        const QString style = child<QLabel>(&dlg, "avatarLabel")->styleSheet();
        QVERIFY(style.contains(QStringLiteral("border: 2px solid #8B4513")));
        QVERIFY(!style.contains(QStringLiteral("background-color")));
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

// The stand-in service's "/auth/..." routes, spoken to over HTTP as both of our clients do:
// the sign-in client (Base64 passwords) and the news client's account slots (plain ones).

#include "devserver.h"
#include "net/apiclient.h"
#include "basetestsupport.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

struct Reply {
    int status = 0;
    QJsonObject json;
};

QString b64(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

} // namespace

class TestAuthRoutes : public QObject {
    Q_OBJECT
private:
    DevServer *server = nullptr;

    Reply post(const QString &path, const QJsonObject &body, const QMap<QByteArray, QByteArray> &headers = {})
    {
        QNetworkAccessManager nam;
        QNetworkRequest req(QUrl(QString::fromStdString(server->baseUrl()) + path.mid(1)));
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        req.setRawHeader("X-Device-ID", "dev-test");
        for (auto it = headers.constBegin(); it != headers.constEnd(); ++it)
            req.setRawHeader(it.key(), it.value());
        req.setTransferTimeout(3000);
        QNetworkReply *r = nam.post(req, QJsonDocument(body).toJson());
        QEventLoop loop;
        connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        Reply out{r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                  QJsonDocument::fromJson(r->readAll()).object()};
        r->deleteLater();
        return out;
    }

    // Asks for a code and reads it from the server log, as a developer would.
    QString codeFor(const QString &email, const QString &type)
    {
        const Reply r = post("/auth/send_verification_code", {{"email", email}, {"code_type", type}});
        if (r.status != 200 || !r.json.value("success").toBool())
            return {};
        const std::string marker = email.toLower().toStdString() + " (" + type.toStdString() + "): ";
        const std::vector<std::string> lines = server->logLines();
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
            const auto at = it->find(marker);
            if (at != std::string::npos)
                return QString::fromStdString(it->substr(at + marker.size()));
        }
        return {};
    }

    Reply login(const QString &user, const QString &password, const QByteArray &device = "dev-test")
    {
        return post("/auth/login", {{"username", user}, {"password", password}}, {{"X-Device-ID", device}});
    }

private slots:
    void init()
    {
        server = new DevServer;
        QVERIFY(server->start());
    }

    void cleanup()
    {
        delete server;
        server = nullptr;
    }

    void demoSignsIn_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("status");
        QTest::newRow("e-mail, Base64") << "demo@example.com" << b64("demo1234") << 200;
        QTest::newRow("user name, Base64") << "demo" << b64("demo1234") << 200;
        QTest::newRow("user name, plain (news client)") << "demo" << "demo1234" << 200;
        QTest::newRow("e-mail in capitals") << "DEMO@example.com" << "demo1234" << 200;
        QTest::newRow("wrong password") << "demo" << b64("demo12345") << 401;
        QTest::newRow("Base64 of the Base64 is not the password") << "demo" << b64(b64("demo1234")) << 401;
        QTest::newRow("unknown user") << "nobody" << "demo1234" << 401;
        QTest::newRow("empty password") << "demo" << "" << 401;
    }

    void demoSignsIn()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, status);
        const Reply r = login(user, password);
        QCOMPARE(r.status, status);
        QCOMPARE(r.json.value("success").toBool(), status == 200);
        if (status != 200) {
            QVERIFY(!r.json.value("error").toString().isEmpty());
            return;
        }
        const QJsonObject d = r.json.value("data").toObject();
        const DevUser &demo = server->demoUser();
        QCOMPARE(d.value("user_id").toInt(), demo.id);
        QCOMPARE(d.value("username").toString(), QString("demo"));
        QCOMPARE(d.value("api_key").toString(), QString::fromStdString(demo.apiKey));
        QCOMPARE(d.value("device_id").toString(), QString("dev-test"));
        QCOMPARE(d.value("max_devices").toInt(), 2);
        QCOMPARE(d.value("device_limit_enabled").toBool(), true);
        QCOMPARE(server->userByToken(d.value("session_token").toString().toStdString())->id, demo.id);
    }

    void accessKeyReplyIsFlat()
    {
        const DevUser &demo = server->demoUser();
        const QString key = QString::fromStdString(demo.apiKey);
        Reply r = post("/auth/verify_apikey", {{"api_key", key}}, {{"X-API-Key", key.toUtf8()}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value("api_key").toString(), key);
        QCOMPARE(r.json.value("user_id").toInt(), demo.id);
        QCOMPARE(r.json.value("email").toString(), QString("demo@example.com"));
        QCOMPARE(r.json.value("device_id").toString(), QString("dev-test"));
        QVERIFY(server->userByToken(r.json.value("session_token").toString().toStdString()));
        QVERIFY(!r.json.contains("data"));

        r = post("/auth/verify_apikey", {{"api_key", "vk_nope"}});
        QCOMPARE(r.status, 401);
        QCOMPARE(r.json.value("success").toBool(), false);
    }

    void deviceLimit()
    {
        DevUser user = server->addUser("lim", "lim@example.com", "pw123456");
        QCOMPARE(login("lim", "pw123456", "A").status, 200);
        QCOMPARE(login("lim", "pw123456", "B").status, 200);
        const Reply third = login("lim", "pw123456", "C");
        QCOMPARE(third.status, 403);
        QVERIFY(third.json.value("error").toString().contains("设备数量已达上限"));
        QCOMPARE(third.json.value("max_devices").toInt(), 2);
        QCOMPARE(login("lim", "pw123456", "A").status, 200); // a known device is no new one

        user.enforceDeviceLimit = false;
        server->updateUser(user);
        QCOMPARE(login("lim", "pw123456", "C").status, 200);
    }

    void codesAreKeptPerE_mailAndType()
    {
        const QString code = codeFor("new@example.com", "register");
        QCOMPARE(code.size(), 6);
        auto verify = [&](const QString &email, const QString &c, const QString &type) {
            return post("/auth/verify_email_code", {{"email", email}, {"code", c}, {"code_type", type}}).status;
        };
        QCOMPARE(verify("new@example.com", code, "register"), 200);
        QCOMPARE(verify("new@example.com", code, "register"), 200); // checking does not use it up
        QCOMPARE(verify("new@example.com", code, "login"), 400);
        QCOMPARE(verify("other@example.com", code, "register"), 400);
        QCOMPARE(verify("new@example.com", code == "000000" ? "111111" : "000000", "register"), 400);

        // A new code replaces the old one.
        const QString second = codeFor("new@example.com", "register");
        if (second != code)
            QCOMPARE(verify("new@example.com", code, "register"), 400);
        QCOMPARE(verify("new@example.com", second, "register"), 200);
    }

    void codeRequestsAreChecked_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("status");
        QTest::newRow("register a known address") << "demo@example.com" << "register" << 400;
        QTest::newRow("reset an unknown address") << "ghost@example.com" << "reset_password" << 404;
        QTest::newRow("login code for an unknown address") << "ghost@example.com" << "login" << 404;
        QTest::newRow("not an address") << "demo" << "login" << 400;
        QTest::newRow("unknown type") << "demo@example.com" << "wechat" << 400;
        QTest::newRow("reset a known address") << "demo@example.com" << "reset_password" << 200;
    }

    void codeRequestsAreChecked()
    {
        QFETCH(QString, email);
        QFETCH(QString, type);
        QFETCH(int, status);
        const Reply r = post("/auth/send_verification_code", {{"email", email}, {"code_type", type}});
        QCOMPARE(r.status, status);
        QCOMPARE(r.json.value("success").toBool(), status == 200);
        int codesLogged = 0;
        for (const std::string &line : server->logLines())
            codesLogged += line.find("verification code for") != std::string::npos;
        QCOMPARE(codesLogged, status == 200 ? 1 : 0);
    }

    void registrationUsesUpItsCode()
    {
        const QString code = codeFor("zh@example.com", "register");
        const QJsonObject body{{"username", "张三"}, {"email", "zh@example.com"}, {"password", b64("密码Ab12")},
                               {"verification_code", code}};
        Reply r = post("/auth/register", body);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value("data").toObject().value("username").toString(), QString("张三"));
        QVERIFY(r.json.value("data").toObject().value("user_id").toInt() > server->demoUser().id);
        QCOMPARE(login("zh@example.com", b64("密码Ab12")).status, 200);
        QCOMPARE(login("张三", "密码Ab12").status, 200);

        r = post("/auth/register", body);
        QCOMPARE(r.status, 409);
        QJsonObject other = body;
        other["username"] = "李四";
        other["email"] = "li@example.com";
        QCOMPARE(post("/auth/register", other).status, 400); // no code for this address
    }

    void passwordReset_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::newRow("Base64 (sign-in dialogs)") << b64("Neu2026!");
        QTest::newRow("plain (news client)") << "Neu2026!";
    }

    void passwordReset()
    {
        QFETCH(QString, sent);
        QCOMPARE(post("/auth/reset_password", {{"email", "demo@example.com"}, {"verification_code", "123456"},
                                               {"new_password", sent}})
                     .status,
                 400);
        const QString code = codeFor("demo@example.com", "reset_password");
        const Reply r = post("/auth/reset_password",
                             {{"email", "demo@example.com"}, {"verification_code", code}, {"new_password", sent}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value("success").toBool(), true);
        QCOMPARE(login("demo", b64("demo1234")).status, 401);
        QCOMPARE(login("demo", b64("Neu2026!")).status, 200);
        // The code is used up.
        QCOMPARE(post("/auth/reset_password",
                      {{"email", "demo@example.com"}, {"verification_code", code}, {"new_password", sent}})
                     .status,
                 400);
    }

    void signInByE_mailCode()
    {
        const QString code = codeFor("demo@example.com", "login");
        const QJsonObject body{{"username", "demo"}, {"password", ""}, {"email", "demo@example.com"},
                               {"verification_code", code}};
        QCOMPARE(post("/auth/login", body).status, 200);
        QCOMPARE(post("/auth/login", body).status, 400); // used up
    }

    void sessionValidationRotates()
    {
        const std::string token = server->issueToken(server->demoUser().id);
        Reply r = post("/auth/session/validate", {{"session_token", QString::fromStdString(token)}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value("success").toBool(), true);
        QCOMPARE(r.json.value("data").toObject().value("user_id").toInt(), server->demoUser().id);
        const QString rotated = r.json.value("session_token").toString();
        QVERIFY(!rotated.isEmpty() && rotated.toStdString() != token);
        QVERIFY(server->userByToken(rotated.toStdString()));
        QVERIFY(server->userByToken(token)); // requests already on their way with the old one still pass

        r = post("/auth/session/validate", {}, {{"X-Session-Token", rotated.toUtf8()}});
        QCOMPARE(r.json.value("success").toBool(), true);
        r = post("/auth/session/validate", {{"session_token", "st_unknown"}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value("success").toBool(), false);
        QCOMPARE(post("/auth/session/validate", {}).status, 400);
    }

    void newsClientAccountSlots()
    {
        ApiClient api;
        api.setBaseUrl(QString::fromStdString(server->baseUrl()));
        QSignalSpy loggedIn(&api, &ApiClient::userLoggedIn);
        QSignalSpy token(&api, &ApiClient::sessionTokenUpdated);
        QVERIFY(QMetaObject::invokeMethod(&api, "loginUser", Q_ARG(QString, "demo"), Q_ARG(QString, "demo1234")));
        QVERIFY(loggedIn.wait(3000));
        QCOMPARE(loggedIn.at(0).at(0).toBool(), true);
        QCOMPARE(token.count(), 1);
        QVERIFY(server->userByToken(token.at(0).at(0).toString().toStdString()));

        const QString code = codeFor("demo@example.com", "register");
        QVERIFY(code.isEmpty()); // known address: no registration code
        const QString resetCode = codeFor("demo@example.com", "reset_password");
        QSignalSpy verified(&api, &ApiClient::emailCodeVerified);
        QVERIFY(QMetaObject::invokeMethod(&api, "verifyEmailCode", Q_ARG(QString, "demo@example.com"),
                                          Q_ARG(QString, resetCode), Q_ARG(QString, "reset_password")));
        QVERIFY(verified.wait(3000));
        QCOMPARE(verified.at(0).at(0).toBool(), true);
    }
};

VELARIX_BASE_TEST_MAIN(TestAuthRoutes)
#include "tst_authroutes.moc"

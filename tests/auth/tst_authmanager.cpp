// AuthManager against the in-process stand-in service: request shapes, the outcome of every
// operation, the automatic sign-in and the stored sign-in data.

#include "app/clock.h"
#include "app/configmanager.h"
#include "app/deviceinfo.h"
#include "devserver.h"
#include "net/authmanager.h"
#include "platform/credentialstore.h"
#include "basetestsupport.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QJsonDocument>
#include <QTcpServer>

namespace {

// Every signal of one AuthManager, in order, as text.
class SignalLog : public QObject {
public:
    explicit SignalLog(AuthManager *am)
    {
        auto pair = [this](const char *name) {
            return [this, name](bool ok, const QString &text) {
                lines << QStringLiteral("%1(%2,%3)").arg(QLatin1String(name)).arg(int(ok)).arg(text);
            };
        };
        connect(am, &AuthManager::loginFinished, this, pair("loginFinished"));
        connect(am, &AuthManager::registrationFinished, this, pair("registrationFinished"));
        connect(am, &AuthManager::verificationCodeSent, this, pair("verificationCodeSent"));
        connect(am, &AuthManager::passwordResetFinished, this, pair("passwordResetFinished"));
        connect(am, &AuthManager::sessionExpired, this, [this] { lines << QStringLiteral("sessionExpired()"); });
        connect(am, &AuthManager::authStatusChanged, this,
                [this](AuthStatus s) { lines << QStringLiteral("authStatusChanged(%1)").arg(int(s)); });
        connect(am, &AuthManager::sessionTokenUpdated, this,
                [this](const QString &) { lines << QStringLiteral("sessionTokenUpdated()"); });
    }
    // Waits for the first signal, then a little longer so that a second one would show.
    QStringList settle(int timeoutMs = 3000)
    {
        testsupport::waitFor([this] { return !lines.isEmpty(); }, timeoutMs);
        QTest::qWait(30);
        return lines;
    }
    QStringList lines;
};

// "name(0,text*)" matches any line that starts with "name(0,text".
bool linesMatch(const QStringList &actual, const QStringList &expected)
{
    if (actual.size() != expected.size())
        return false;
    for (int i = 0; i < actual.size(); ++i) {
        const QString &e = expected.at(i);
        if (e.endsWith(QLatin1String("*)")) ? !actual.at(i).startsWith(e.chopped(2)) : actual.at(i) != e)
            return false;
    }
    return true;
}

QJsonObject bodyOf(const RecordedRequest &r)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object();
}

QString b64(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// Remembers the URL of every request it is asked to make.
class RecordingNam : public QNetworkAccessManager {
public:
    QList<QUrl> urls;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override
    {
        urls << request.url();
        return QNetworkAccessManager::createRequest(op, request, data);
    }
};

// Calls one request operation by name with its arguments in the operation's own order;
// without arguments it uses sample values.
bool runOperation(AuthManager *am, const QString &operation, QStringList args = {})
{
    if (args.isEmpty()) {
        static const QMap<QString, QStringList> samples{
            {"login", {"u", "p", "", ""}},
            {"verifyApiKey", {"vk_try"}},
            {"registerUser", {"n", "n@example.com", "p", "1"}},
            {"sendVerificationCode", {"n@example.com", "register"}},
            {"resetPassword", {"n@example.com", "1", "p"}},
        };
        args = samples.value(operation);
    }
    if (operation == "login")
        return am->login(args[0], args[1], args[2], args[3]);
    if (operation == "verifyApiKey")
        return am->verifyApiKey(args[0]);
    if (operation == "registerUser")
        return am->registerUser(args[0], args[1], args[2], args[3]);
    if (operation == "sendVerificationCode")
        return am->sendVerificationCode(args[0], args[1]);
    if (operation == "resetPassword")
        return am->resetPassword(args[0], args[1], args[2]);
    return am->validateSession();
}

int freeClosedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

class TestAuthManager : public QObject {
    Q_OBJECT
private:
    DevServer *server = nullptr;
    QString serverUrl; // with the trailing "/" of baseUrl on purpose
    QDateTime fakeNow;

    ConfigManager *cm() { return ConfigManager::instance(); }

    void storeCredentials(int method, const QString &email, const QString &password, const QString &apiKey,
                          const QString &token, bool autoLogin = true)
    {
        cm()->setLoginMethod(method);
        cm()->setEmail(email);
        cm()->setPassword(password);
        cm()->setApiKey(apiKey);
        cm()->setSessionToken(token);
        cm()->setAutoLogin(autoLogin);
        cm()->sync();
    }

    // Only the time-out tests want a short time-out: a busy machine may take longer than
    // a fraction of a second to answer.
    std::unique_ptr<AuthManager> makeManager(int timeoutMs = 5000)
    {
        auto am = std::make_unique<AuthManager>();
        am->loadAuthConfig();
        am->setRequestTimeoutMs(timeoutMs);
        am->setPauseFunction([](int) {});
        return am;
    }

    QString demoToken() { return QString::fromStdString(server->issueToken(server->demoUser().id)); }

    // The reply for an HTTP status, or for what the outcome tables write as a negative one:
    // -1 a closed port, -2 no answer, -3 and -4 a body over the bound, with and without its length.
    ScriptedReply scriptedReply(int status, const QString &reply)
    {
        if (status == -1)
            cm()->setServerUrl(QStringLiteral("http://127.0.0.1:%1").arg(freeClosedPort()));
        ScriptedReply scripted;
        scripted.status = status < 0 ? 200 : status;
        scripted.body = reply.toStdString();
        scripted.noAnswer = status == -2;
        if (status == -3 || status == -4) {
            scripted.body = "{\"success\":true,\"message\":\"" + std::string(100 * 1024, 'x') + "\"}";
            scripted.chunked = status == -4;
        }
        return scripted;
    }

private slots:
    void initTestCase()
    {
        fakeNow = QDateTime(QDate(2026, 3, 2), QTime(9, 30));
        Clock::setSource([this] { return fakeNow; });
    }

    void init()
    {
        server = new DevServer;
        QVERIFY(server->start());
        serverUrl = QString::fromStdString(server->baseUrl());
        storeCredentials(0, QString(), QString(), QString(), QString());
        cm()->setUsername(QString());
        cm()->setDeviceId(QString());
        cm()->setLastLoginTime(QDateTime());
        cm()->setServerUrl(serverUrl);
        cm()->sync();
    }

    void cleanup()
    {
        delete server;
        server = nullptr;
    }

    void requestShapes_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body"); // expected JSON of the fields that are not device fields
        QTest::addColumn<QString>("keyHeader");

        const QString pw = QStringLiteral("密码Ab1");
        QTest::newRow("login, Chinese password, no code")
            << "login" << QStringList{"demo", pw, "", ""} << "/auth/login"
            << QStringLiteral(R"({"username":"demo","password":"%1"})").arg(b64(pw)) << "";
        QTest::newRow("login with e-mail and code")
            << "login" << QStringList{"demo", "x", "demo@example.com", "123456"} << "/auth/login"
            << QStringLiteral(R"({"username":"demo","password":"%1","email":"demo@example.com","verification_code":"123456"})")
                   .arg(b64("x"))
            << "";
        QTest::newRow("login with e-mail but no code sends neither")
            << "login" << QStringList{"demo", "x", "demo@example.com", ""} << "/auth/login"
            << QStringLiteral(R"({"username":"demo","password":"%1"})").arg(b64("x")) << "";
        QTest::newRow("login with code but no e-mail sends neither")
            << "login" << QStringList{"demo", "x", "", "123456"} << "/auth/login"
            << QStringLiteral(R"({"username":"demo","password":"%1"})").arg(b64("x")) << "";
        QTest::newRow("access key") << "verifyApiKey" << QStringList{"vk_1"} << "/auth/verify_apikey"
                                    << R"({"api_key":"vk_1"})" << "X-API-Key=vk_1";
        QTest::newRow("register") << "registerUser" << QStringList{"neu", "n@example.com", pw, "654321"}
                                  << "/auth/register"
                                  << QStringLiteral(R"({"username":"neu","email":"n@example.com","password":"%1","verification_code":"654321"})")
                                         .arg(b64(pw))
                                  << "";
        QTest::newRow("code") << "sendVerificationCode" << QStringList{" a@example.com", "login"}
                              << "/auth/send_verification_code" << R"({"email":" a@example.com","code_type":"login"})"
                              << "";
        QTest::newRow("reset sends the new password unchanged")
            << "resetPassword" << QStringList{"a@example.com", "111111", "bmV3"} << "/auth/reset_password"
            << R"({"email":"a@example.com","verification_code":"111111","new_password":"bmV3"})" << "";
        QTest::newRow("validation with the stored token")
            << "validateSession" << QStringList{} << "/auth/session/validate" << R"({"session_token":"st_stored"})"
            << "X-Session-Token=st_stored";
    }

    void requestShapes()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, args);
        QFETCH(QString, path);
        QFETCH(QString, body);
        QFETCH(QString, keyHeader);

        storeCredentials(0, QString(), QString(), QStringLiteral("vk_stored"), QStringLiteral("st_stored"));
        auto am = makeManager();
        RecordingNam nam;
        am->setNetworkAccessManager(&nam);
        SignalLog log(am.get());
        const bool sent = runOperation(am.get(), operation, args);
        QVERIFY(sent);
        QVERIFY(!log.settle().isEmpty()); // the log has the body once the route answered

        // The stored address ends with "/": nothing may go to "//auth/...".
        QCOMPARE(nam.urls.size(), 1);
        QCOMPARE(nam.urls.at(0).path(), path);
        const RecordedRequest r = *server->lastRequestTo(path.toStdString());
        QCOMPARE(r.method, std::string("POST"));
        QCOMPARE(QString::fromStdString(r.header("Content-Type")), QString("application/json"));
        QCOMPARE(QString::fromStdString(r.header("X-Device-ID")), DeviceInfo::generateDeviceId());
        QCOMPARE(QString::fromStdString(r.header("X-Device-Type")), QString("desktop"));
        QCOMPARE(QString::fromStdString(r.header("X-App-Version")), QString("2.0.1"));
        QCOMPARE(QString::fromStdString(r.header("X-OS-Info")), DeviceInfo::getOsInfo());
        QCOMPARE(QString::fromStdString(r.header("X-Device-Name")), DeviceInfo::getDeviceName());
        for (const char *name : {"X-API-Key", "X-Session-Token"}) {
            const bool expected = keyHeader.startsWith(QLatin1String(name) + '=');
            QCOMPARE(r.hasHeader(name), expected);
            if (expected)
                QCOMPARE(QString::fromStdString(r.header(name)), keyHeader.section('=', 1));
        }

        QJsonObject sentBody = bodyOf(r);
        if (operation == "login") {
            QCOMPARE(sentBody.take("device_name").toString(), DeviceInfo::getDeviceName());
            QCOMPARE(sentBody.take("device_type").toString(), QString("desktop"));
            QCOMPARE(sentBody.take("os_info").toString(), DeviceInfo::getOsInfo());
            QCOMPARE(sentBody.take("app_version").toString(), QString("2.0.1"));
        }
        QCOMPARE(sentBody, QJsonDocument::fromJson(body.toUtf8()).object());
    }

    void outcomes_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("status"); // -1 refused port, -2 no answer, -3/-4 too large with/without a length
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("expected");

        struct Op {
            const char *name;
            const char *signal;
            const char *successReply;
            QStringList successSignals;
        };
        const QString userData = R"({"success":true,"message":"m","data":{"user_id":7,"username":"u","email":"u@example.com","api_key":"vk_u","session_token":"st_u"}})";
        const Op ops[] = {
            {"login", "loginFinished", nullptr, {"authStatusChanged(1)", "loginFinished(1,登录成功)"}},
            {"verifyApiKey", "loginFinished", R"({"success":true,"api_key":"vk_u","session_token":"st_u","user_id":7})",
             {"authStatusChanged(1)", "loginFinished(1,API Key登录成功)"}},
            {"registerUser", "registrationFinished", R"({"success":true,"message":"m","data":{"user_id":8,"username":"n","api_key":"vk_n"}})",
             {"registrationFinished(1,注册成功，请登录)"}},
            {"sendVerificationCode", "verificationCodeSent", R"({"success":true,"message":"已发送"})",
             {"verificationCodeSent(1,已发送)"}},
            {"resetPassword", "passwordResetFinished", R"({"success":true,"message":"已重置"})",
             {"passwordResetFinished(1,已重置)"}},
            {"validateSession", nullptr, R"({"success":true,"data":{"user_id":7,"username":"u"}})",
             {"authStatusChanged(1)"}},
        };
        for (const Op &op : ops) {
            const QString name = QString::fromLatin1(op.name);
            auto fail = [&](const QString &text) {
                return QStringList{op.signal ? QStringLiteral("%1(0,%2)").arg(QLatin1String(op.signal), text)
                                             : QStringLiteral("sessionExpired()")};
            };
            const QString success = op.successReply ? QString::fromUtf8(op.successReply) : userData;
            auto row = [&](const char *tag) -> QTestData & { return QTest::newRow(qPrintable(name + ": " + tag)) << name; };
            row("success") << 200 << success << op.successSignals;
            row("refused") << 200 << R"({"success":false,"error":"不行","message":"别的"})"
                           << (op.signal ? fail("不行") : QStringList{"sessionExpired()"});
            row("4xx with error") << 401 << R"({"error":"x"})" << fail("x");
            row("4xx with message only") << 403 << R"({"error":"","message":"y"})" << fail("y");
            row("4xx empty") << 400 << "" << fail("网络错误: *");
            row("4xx not JSON") << 404 << "<html>nope</html>" << fail("网络错误: *");
            row("5xx with error") << 500 << R"({"error":"boom"})" << fail("boom");
            row("5xx empty") << 503 << "" << fail("网络错误: *");
            row("refused port") << -1 << "" << fail("网络错误: *");
            row("no answer") << -2 << "" << fail("网络错误: 请求超时");
            // A good answer made huge: refused while it downloads, never read.
            const QString bound = QStringLiteral("网络错误: 服务器回复过大 (超过 64 KB)，已拒绝");
            row("over the bound, length announced") << -3 << "" << fail(bound);
            row("over the bound, no length") << -4 << "" << fail(bound);
        }
        QTest::newRow("login: success without the user's data")
            << "login" << 200 << R"({"success":true})" << QStringList{"loginFinished(0,登录失败：服务器未返回用户信息)"};
        QTest::newRow("login: empty 200 body") << "login" << 200 << "" << QStringList{"loginFinished(0,)"};
        QTest::newRow("access key: success without a key")
            << "verifyApiKey" << 200 << R"({"success":true,"api_key":""})" << QStringList{"loginFinished(0,未获取到API Key)"};
        QTest::newRow("access key: key inside data")
            << "verifyApiKey" << 200 << R"({"success":true,"api_key":"","data":{"api_key":"vk_in"}})"
            << QStringList{"authStatusChanged(1)", "loginFinished(1,API Key登录成功)"};
        QTest::newRow("access key: refusal with message only")
            << "verifyApiKey" << 200 << R"({"success":false,"message":"过期"})" << QStringList{"loginFinished(0,过期)"};
        QTest::newRow("validation: rotated token")
            << "validateSession" << 200 << R"({"success":true,"session_token":"st_new","data":{"user_id":7}})"
            << QStringList{"sessionTokenUpdated()", "authStatusChanged(1)"};
    }

    void outcomes()
    {
        QFETCH(QString, operation);
        QFETCH(int, status);
        QFETCH(QString, reply);
        QFETCH(QStringList, expected);

        const QMap<QString, std::string> paths{
            {"login", "/auth/login"},
            {"verifyApiKey", "/auth/verify_apikey"},
            {"registerUser", "/auth/register"},
            {"sendVerificationCode", "/auth/send_verification_code"},
            {"resetPassword", "/auth/reset_password"},
            {"validateSession", "/auth/session/validate"},
        };
        server->scriptReply("POST", paths.value(operation), scriptedReply(status, reply));
        storeCredentials(0, QString(), QString(), QString(), QStringLiteral("st_stored"));

        auto am = makeManager(300);
        SignalLog log(am.get());
        const bool sent = runOperation(am.get(), operation);
        QVERIFY(sent);
        const QStringList got = log.settle();
        QVERIFY2(linesMatch(got, expected), qPrintable(got.join(" | ") + "  expected  " + expected.join(" | ")));
    }

    // A failed sign-in tells the service's refusal from a service out of reach: only the first
    // is a reason to ask the user for other credentials.
    void refusalOrOutOfReach_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("refused");
        QTest::newRow("answer saying no") << 200 << R"({"success":false,"error":"密钥无效"})" << true;
        QTest::newRow("answer without a key") << 200 << R"({"success":true,"api_key":""})" << true;
        QTest::newRow("401") << 401 << R"({"error":"密钥无效"})" << true;
        QTest::newRow("403, no body") << 403 << "" << true;
        QTest::newRow("429") << 429 << R"({"error":"请求过于频繁"})" << false;
        QTest::newRow("408") << 408 << "" << false;
        QTest::newRow("500 with a text") << 500 << R"({"error":"服务器维护中"})" << false;
        QTest::newRow("refused port") << -1 << "" << false;
        QTest::newRow("no answer") << -2 << "" << false;
    }
    void refusalOrOutOfReach()
    {
        QFETCH(int, status);
        QFETCH(QString, reply);
        QFETCH(bool, refused);
        server->scriptReply("POST", "/auth/verify_apikey", scriptedReply(status, reply));
        auto am = makeManager(status == -2 ? 300 : 5000);
        QSignalSpy finished(am.get(), &AuthManager::loginFinished);
        QVERIFY(am->verifyApiKey(QStringLiteral("vk_x")));
        QVERIFY(finished.wait(3000));
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(am->lastFailureRefused(), refused);
    }

    void noRequestPossible_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("login") << "login" << QStringList{"loginFinished(0,网络请求失败)"};
        QTest::newRow("access key") << "verifyApiKey" << QStringList{"loginFinished(0,网络请求失败)"};
        QTest::newRow("register") << "registerUser" << QStringList{"registrationFinished(0,网络请求失败)"};
        QTest::newRow("code") << "sendVerificationCode" << QStringList{"verificationCodeSent(0,网络请求失败)"};
        QTest::newRow("reset") << "resetPassword" << QStringList{"passwordResetFinished(0,网络请求失败)"};
        QTest::newRow("validation") << "validateSession" << QStringList{};
    }

    void noRequestPossible()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, expected);
        storeCredentials(0, QString(), QString(), QString(), QStringLiteral("st_stored"));
        auto am = makeManager();
        am->setNetworkAccessManager(nullptr);
        SignalLog log(am.get());
        const bool sent = runOperation(am.get(), operation);
        QVERIFY(!sent);
        QCOMPARE(log.lines, expected);
        QCOMPARE(am->getAuthConfig().apiKey, QString());
    }

    void requestTimeoutComesFromTheSettings()
    {
        cm()->setTimeout(7);
        AuthManager am;
        QCOMPARE(am.requestTimeoutMs(), 7000);
        am.setRequestTimeoutMs(250);
        QCOMPARE(am.requestTimeoutMs(), 250);
        cm()->setTimeout(10);
    }

    void autoLoginDecision_data()
    {
        QTest::addColumn<bool>("autoLogin");
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("email");
        QTest::addColumn<bool>("password");
        QTest::addColumn<bool>("apiKey");
        QTest::addColumn<bool>("token");
        QTest::addColumn<QString>("path"); // the one request expected, or empty
        QTest::addColumn<QStringList>("expected");

        const QStringList passwordOk{"authStatusChanged(1)", "loginFinished(1,登录成功)"};
        const QStringList keyOk{"authStatusChanged(1)", "loginFinished(1,API Key登录成功)"};
        const QStringList sessionOk{"sessionTokenUpdated()", "authStatusChanged(1)"};
        const QStringList nothing{"authStatusChanged(0)"};
        QTest::newRow("switched off, everything stored") << false << 0 << true << true << true << true << "" << nothing;
        QTest::newRow("password stage") << true << 0 << true << true << true << true << "/auth/login" << passwordOk;
        QTest::newRow("e-mail without password: session stage")
            << true << 0 << true << false << true << true << "/auth/session/validate" << sessionOk;
        QTest::newRow("method 0 with only a key: session stage")
            << true << 0 << false << false << true << true << "/auth/session/validate" << sessionOk;
        QTest::newRow("access-key stage") << true << 1 << true << true << true << true << "/auth/verify_apikey" << keyOk;
        QTest::newRow("method 1 without key: session stage")
            << true << 1 << true << true << false << true << "/auth/session/validate" << sessionOk;
        QTest::newRow("method 1, no key, no token") << true << 1 << true << true << false << false << "" << nothing;
        QTest::newRow("nothing stored") << true << 0 << false << false << false << false << "" << nothing;
    }

    void autoLoginDecision()
    {
        QFETCH(bool, autoLogin);
        QFETCH(int, method);
        QFETCH(bool, email);
        QFETCH(bool, password);
        QFETCH(bool, apiKey);
        QFETCH(bool, token);
        QFETCH(QString, path);
        QFETCH(QStringList, expected);

        const DevUser &demo = server->demoUser();
        storeCredentials(method, email ? QString::fromStdString(demo.email) : QString(),
                         password ? QString::fromStdString(demo.password) : QString(),
                         apiKey ? QString::fromStdString(demo.apiKey) : QString(), token ? demoToken() : QString(),
                         autoLogin);
        auto am = makeManager();
        SignalLog log(am.get());
        QCOMPARE(am->autoLogin(), !path.isEmpty());
        const QStringList got = path.isEmpty() ? log.lines : log.settle();
        QCOMPARE(got, expected);

        std::vector<RecordedRequest> sent = server->requests();
        QCOMPARE(int(sent.size()), path.isEmpty() ? 0 : 1);
        if (!path.isEmpty())
            QCOMPARE(QString::fromStdString(sent.front().path), path);
    }

    void autoLoginRetries_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QList<int>>("pauses");
        QTest::addColumn<QStringList>("expected");
        const QString summary = QStringLiteral("loginFinished(0,网络连接失败，已重试2次。\n错误：网络请求失败\n请检查网络连接后重试。)");
        QTest::newRow("password stage repeats, then gives up")
            << 0 << QList<int>{100, 1000, 100, 1000, 100}
            << QStringList{"loginFinished(0,网络请求失败)", "loginFinished(0,网络请求失败)",
                           "loginFinished(0,网络请求失败)", summary, "authStatusChanged(0)"};
        // The access-key stage has no network-like text to go on: it falls through to the session
        // stage, which cannot send either.
        QTest::newRow("access-key stage goes on at once")
            << 1 << QList<int>{100, 100} << QStringList{"loginFinished(0,网络请求失败)", "authStatusChanged(0)"};
    }

    void autoLoginRetries()
    {
        QFETCH(int, method);
        QFETCH(QList<int>, pauses);
        QFETCH(QStringList, expected);
        storeCredentials(method, "demo@example.com", "demo1234", "vk_x", "st_x");
        auto am = makeManager();
        am->setNetworkAccessManager(nullptr);
        QList<int> paused;
        am->setPauseFunction([&paused](int ms) { paused << ms; });
        SignalLog log(am.get());
        QVERIFY(!am->autoLogin());
        QCOMPARE(paused, pauses);
        QCOMPARE(log.lines, expected);
    }

    void passwordSignInStoresTheAccountAndSurvivesARestart()
    {
        const DevUser demo = server->demoUser();
        auto am = makeManager();
        SignalLog log(am.get());
        QVERIFY(am->login("demo@example.com", "demo1234", "", ""));
        QCOMPARE(log.settle(), (QStringList{"authStatusChanged(1)", "loginFinished(1,登录成功)"}));

        const UserInfo user = am->getCurrentUser();
        QCOMPARE(user.userId, demo.id);
        QCOMPARE(user.username, QString("demo"));
        QCOMPARE(user.apiKey, QString::fromStdString(demo.apiKey));
        QVERIFY(server->userByToken(user.sessionToken.toStdString()).has_value());
        QCOMPARE(user.maxDevices, demo.maxDevices);
        QVERIFY(am->isAuthenticated());
        auto *timer = am->findChild<QTimer *>("sessionTimer");
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), 30 * 60 * 1000);

        QVERIFY(am->isSessionValid());
        fakeNow = fakeNow.addSecs(23 * 3600);
        QVERIFY(am->isSessionValid());
        fakeNow = fakeNow.addSecs(2 * 3600);
        QVERIFY(!am->isSessionValid());
        fakeNow = fakeNow.addSecs(-25 * 3600);

        QCOMPARE(cm()->getLoginMethod(), 0);
        QCOMPARE(cm()->getUsername(), QString("demo"));
        QCOMPARE(cm()->getEmail(), QString("demo@example.com"));
        QCOMPARE(cm()->getPassword(), QString("demo1234"));
        QCOMPARE(cm()->getApiKey(), QString::fromStdString(demo.apiKey));
        QCOMPARE(cm()->getSessionToken(), user.sessionToken);
        QCOMPARE(cm()->getLastLoginTime(), fakeNow);
        QCOMPARE(cm()->getDeviceId(), DeviceInfo::generateDeviceId());

        // No secret in the settings file.
        QFile ini(cm()->fileName());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray text = ini.readAll();
        QVERIFY(text.contains("demo@example.com"));
        for (const std::string &secret : {std::string("demo1234"), demo.apiKey, user.sessionToken.toStdString()})
            QVERIFY2(!text.contains(QByteArray::fromStdString(secret)), secret.c_str());

        // What a new process would find: the secrets are in the OS credential store.
        if (cm()->secretsPersistent()) {
            QVERIFY(cm()->waitForSecretWrites(3000));
            ConfigManager restarted(cm()->fileName(), std::make_unique<KeychainCredentialStore>());
            QCOMPARE(restarted.getPassword(), QString("demo1234"));
            QCOMPARE(restarted.getApiKey(), QString::fromStdString(demo.apiKey));
            QCOMPARE(restarted.getSessionToken(), user.sessionToken);
            QCOMPARE(restarted.getEmail(), QString("demo@example.com"));
        }

        // The next start signs in by itself.
        am.reset();
        server->clearRequests();
        auto next = makeManager();
        SignalLog nextLog(next.get());
        QVERIFY(next->autoLogin());
        QCOMPARE(nextLog.settle(), (QStringList{"authStatusChanged(1)", "loginFinished(1,登录成功)"}));
        QCOMPARE(bodyOf(*server->lastRequestTo("/auth/login")).value("username").toString(), QString("demo@example.com"));
    }

    void accessKeySignInStoresMethodOne()
    {
        const DevUser demo = server->demoUser();
        storeCredentials(0, "demo@example.com", "demo1234", QString(), QString());
        auto am = makeManager();
        SignalLog log(am.get());
        QVERIFY(am->verifyApiKey(QString::fromStdString(demo.apiKey)));
        QCOMPARE(log.settle(), (QStringList{"authStatusChanged(1)", "loginFinished(1,API Key登录成功)"}));
        const UserInfo user = am->getCurrentUser();
        QCOMPARE(user.userId, demo.id);
        QCOMPARE(user.email, QString("demo@example.com"));
        QCOMPARE(user.deviceId, DeviceInfo::generateDeviceId());
        QVERIFY(am->isAuthenticated());
        QCOMPARE(cm()->getLoginMethod(), 1);
        QCOMPARE(cm()->getApiKey(), QString::fromStdString(demo.apiKey));
        QCOMPARE(cm()->getSessionToken(), user.sessionToken);
        QCOMPARE(cm()->getPassword(), QString("demo1234"));
        QVERIFY(am->findChild<QTimer *>("sessionTimer")->isActive());
    }

    void refusedKeyKeepsTheStoredOne()
    {
        const QString good = QString::fromStdString(server->demoUser().apiKey);
        storeCredentials(1, QString(), QString(), good, QString());
        auto am = makeManager();
        SignalLog log(am.get());
        QVERIFY(am->verifyApiKey("vk_wrong"));
        QCOMPARE(log.settle(), QStringList{"loginFinished(0,API Key无效)"});
        QCOMPARE(am->getAuthConfig().apiKey, good);
        am->logout(); // saves
        QCOMPARE(cm()->getApiKey(), good);
        QCOMPARE(am->getAuthConfig().loginMethod, 1);
    }

    void successWithoutUserDataChangesNothing()
    {
        storeCredentials(0, "demo@example.com", "demo1234", "vk_keep", "st_keep");
        cm()->setUsername("demo");
        auto am = makeManager();
        server->scriptReply("POST", "/auth/login", {200, R"({"success":true,"data":{}})"});
        SignalLog log(am.get());
        QVERIFY(am->login("demo@example.com", "other", "", ""));
        QCOMPARE(log.settle(), QStringList{"loginFinished(0,登录失败：服务器未返回用户信息)"});
        QVERIFY(!am->isAuthenticated());
        QCOMPARE(cm()->getPassword(), QString("demo1234"));
        QCOMPARE(cm()->getApiKey(), QString("vk_keep"));
        QCOMPARE(cm()->getSessionToken(), QString("st_keep"));
        QCOMPARE(cm()->getUsername(), QString("demo"));
        QVERIFY(!am->findChild<QTimer *>("sessionTimer")->isActive());
    }

    void validationRotatesTheTokenForEveryHolder()
    {
        auto am = makeManager();
        QSignalSpy done(am.get(), &AuthManager::loginFinished);
        QVERIFY(am->login("demo", "demo1234", "", ""));
        QVERIFY(done.wait(3000));
        const QString oldToken = am->getCurrentUser().sessionToken;

        QSignalSpy rotated(am.get(), &AuthManager::sessionTokenUpdated);
        QSignalSpy status(am.get(), &AuthManager::authStatusChanged);
        // The periodic validation is what the timer starts.
        QVERIFY(QMetaObject::invokeMethod(am->findChild<QTimer *>("sessionTimer"), "timeout"));
        QVERIFY(rotated.wait(3000));
        const QString newToken = rotated.at(0).at(0).toString();
        QVERIFY(!newToken.isEmpty() && newToken != oldToken);
        QCOMPARE(QString::fromStdString(server->lastRequestTo("/auth/session/validate")->header("X-Session-Token")), oldToken);
        QCOMPARE(am->getCurrentUser().sessionToken, newToken);
        QCOMPARE(am->getAuthConfig().sessionToken, newToken);
        QCOMPARE(cm()->getSessionToken(), newToken);
        QVERIFY(testsupport::waitFor([&] { return status.count() == 1; }, 1000));
        QCOMPARE(status.at(0).at(0).value<AuthStatus>(), Authenticated);
        QVERIFY(am->isAuthenticated());
    }

    void refusedValidationExpiresTheSession()
    {
        storeCredentials(0, QString(), QString(), QString(), QStringLiteral("st_unknown"));
        auto am = makeManager();
        SignalLog log(am.get());
        QVERIFY(am->validateSession());
        QCOMPARE(log.settle(), QStringList{"sessionExpired()"});
        QVERIFY(!am->isAuthenticated());
        // A later sign-in still works from the expired state.
        QVERIFY(am->login("demo", "demo1234", "", ""));
        QVERIFY(testsupport::waitFor([&] { return am->isAuthenticated(); }, 3000));
    }

    void networkFailureKeepsASignedInUser()
    {
        auto am = makeManager();
        QSignalSpy done(am.get(), &AuthManager::loginFinished);
        QVERIFY(am->login("demo", "demo1234", "", ""));
        QVERIFY(done.wait(3000));
        server->scriptReply("POST", "/auth/session/validate", {502, ""});
        QSignalSpy expired(am.get(), &AuthManager::sessionExpired);
        QVERIFY(am->validateSession());
        QVERIFY(expired.wait(3000));
        QVERIFY(am->isAuthenticated());
    }

    // The settings dialog moves the server while the program runs: sign-in and validation follow.
    void requestsGoToTheServerNowInTheSettings()
    {
        DevServer moved; // outlives the client, whose open connection would hold its stop
        QVERIFY(moved.start());
        auto am = makeManager();
        cm()->setServerUrl(QString::fromStdString(moved.baseUrl()));
        QSignalSpy done(am.get(), &AuthManager::loginFinished);
        QVERIFY(am->login("demo", "demo1234", "", ""));
        QVERIFY(done.wait(3000));
        QCOMPARE(done.at(0).at(0).toBool(), true);
        QVERIFY(moved.lastRequestTo("/auth/login").has_value());
        QVERIFY(!server->lastRequestTo("/auth/login").has_value());

        QSignalSpy status(am.get(), &AuthManager::authStatusChanged);
        QVERIFY(am->validateSession());
        QVERIFY(status.wait(3000));
        QCOMPARE(status.at(0).at(0).value<AuthStatus>(), Authenticated);
        QVERIFY(moved.lastRequestTo("/auth/session/validate").has_value());
        QVERIFY(!server->lastRequestTo("/auth/session/validate").has_value());
    }

    void lateValidationAfterLogoutChangesNothing()
    {
        auto am = makeManager();
        QSignalSpy done(am.get(), &AuthManager::loginFinished);
        QVERIFY(am->login("demo", "demo1234", "", ""));
        QVERIFY(done.wait(3000));
        server->scriptReply("POST", "/auth/session/validate",
                            {200, R"({"success":true,"session_token":"st_late","data":{"user_id":1}})",
                             "application/json", 150});
        QVERIFY(am->validateSession());
        QVERIFY(testsupport::waitFor([&] { return server->lastRequestTo("/auth/session/validate").has_value(); }, 3000));
        am->logout();

        SignalLog log(am.get());
        QTest::qWait(400);
        QCOMPARE(log.lines, QStringList());
        QVERIFY(!am->isAuthenticated());
        QCOMPARE(am->getCurrentUser().sessionToken, QString());
        QCOMPARE(cm()->getSessionToken(), QString());
    }

    void onlyChangedFieldsAreWrittenBack()
    {
        const QString key = QString::fromStdString(server->demoUser().apiKey);
        auto am = makeManager();
        QSignalSpy done(am.get(), &AuthManager::loginFinished);
        QVERIFY(am->verifyApiKey(key));
        QVERIFY(done.wait(3000));

        // The settings dialog stores another key; a validation that saves must keep it.
        cm()->setApiKey("vk_edited_in_settings");
        QSignalSpy rotated(am.get(), &AuthManager::sessionTokenUpdated);
        QVERIFY(am->validateSession());
        QVERIFY(rotated.wait(3000));
        QCOMPARE(cm()->getApiKey(), QString("vk_edited_in_settings"));

        // The news client rotates the token; a registration that saves must keep it.
        cm()->setSessionToken("st_rotated_by_news_client");
        server->scriptReply("POST", "/auth/register", {200, R"({"success":true,"data":{"user_id":9,"username":"n","api_key":"vk_n"}})"});
        QSignalSpy registered(am.get(), &AuthManager::registrationFinished);
        QVERIFY(am->registerUser("n", "n@example.com", "p", "1"));
        QVERIFY(registered.wait(3000));
        QCOMPARE(cm()->getSessionToken(), QString("st_rotated_by_news_client"));
        QCOMPARE(cm()->getApiKey(), QString("vk_n"));
    }

    void adoptedTokenIsUsedAndStored()
    {
        auto am = makeManager();
        QSignalSpy done(am.get(), &AuthManager::loginFinished);
        QVERIFY(am->login("demo", "demo1234", "", ""));
        QVERIFY(done.wait(3000));
        const QString fresh = demoToken();
        am->adoptSessionToken(fresh);
        QCOMPARE(am->getCurrentUser().sessionToken, fresh);
        QCOMPARE(cm()->getSessionToken(), fresh);
        QSignalSpy status(am.get(), &AuthManager::authStatusChanged);
        QVERIFY(am->validateSession());
        QVERIFY(status.wait(3000));
        QCOMPARE(bodyOf(*server->lastRequestTo("/auth/session/validate")).value("session_token").toString(), fresh);
    }

    void logoutKeepsE_mailAndKeyOnly_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QStringList>("nextStart");
        QTest::newRow("password user has nothing to try") << 0 << QStringList{"authStatusChanged(0)"};
        QTest::newRow("key user signs in with the key")
            << 1 << QStringList{"authStatusChanged(1)", "loginFinished(1,API Key登录成功)"};
    }

    void logoutKeepsE_mailAndKeyOnly()
    {
        QFETCH(int, method);
        QFETCH(QStringList, nextStart);
        const DevUser demo = server->demoUser();
        auto am = makeManager();
        QSignalSpy done(am.get(), &AuthManager::loginFinished);
        if (method == 0)
            QVERIFY(am->login("demo@example.com", "demo1234", "", ""));
        else
            QVERIFY(am->verifyApiKey(QString::fromStdString(demo.apiKey)));
        QVERIFY(done.wait(3000));
        QCOMPARE(done.at(0).at(0).toBool(), true);

        SignalLog log(am.get());
        am->logout();
        QCOMPARE(log.lines, QStringList{"authStatusChanged(0)"});
        QVERIFY(!am->isAuthenticated());
        QVERIFY(!am->isSessionValid());
        QCOMPARE(am->getCurrentUser().userId, 0);
        QVERIFY(!am->findChild<QTimer *>("sessionTimer")->isActive());
        QCOMPARE(cm()->getPassword(), QString());
        QCOMPARE(cm()->getSessionToken(), QString());
        QVERIFY(!cm()->getLastLoginTime().isValid());
        QCOMPARE(cm()->getApiKey(), QString::fromStdString(demo.apiKey));
        QCOMPARE(cm()->getLoginMethod(), method);
        if (method == 0)
            QCOMPARE(cm()->getEmail(), QString("demo@example.com"));

        am.reset();
        auto next = makeManager();
        SignalLog nextLog(next.get());
        QCOMPARE(next->autoLogin(), method == 1);
        QCOMPARE(method == 1 ? nextLog.settle() : nextLog.lines, nextStart);
    }

    void firstRunStoresTheDeviceId()
    {
        AuthManager am;
        am.loadAuthConfig();
        QCOMPARE(cm()->getDeviceId(), DeviceInfo::generateDeviceId());
        QCOMPARE(am.getAuthConfig().deviceId, DeviceInfo::generateDeviceId());
        QVERIFY(am.getAuthConfig().autoLogin);
    }

    void registrationStoresOneAccount_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::newRow("reply names the e-mail")
            << R"({"success":true,"data":{"user_id":9,"username":"neu","email":"neu@example.com","api_key":"vk_n"}})";
        QTest::newRow("reply without e-mail")
            << R"({"success":true,"data":{"user_id":9,"username":"neu","api_key":"vk_n"}})";
    }

    // Signed in as one account, the user registers another: what is stored is the new one.
    void registrationStoresOneAccount()
    {
        QFETCH(QString, reply);
        auto am = makeManager();
        QSignalSpy login(am.get(), &AuthManager::loginFinished);
        QVERIFY(am->login("demo@example.com", "demo1234", "", ""));
        QVERIFY(login.wait(3000));
        QCOMPARE(cm()->getEmail(), QString("demo@example.com"));
        QCOMPARE(cm()->getPassword(), QString("demo1234"));

        server->scriptReply("POST", "/auth/register", {200, reply.toStdString()});
        QSignalSpy registered(am.get(), &AuthManager::registrationFinished);
        QVERIFY(am->registerUser("neu", "neu@example.com", "pw", "1"));
        QVERIFY(registered.wait(3000));
        QCOMPARE(cm()->getUsername(), QString("neu"));
        QCOMPARE(cm()->getEmail(), QString("neu@example.com"));
        QCOMPARE(cm()->getApiKey(), QString("vk_n"));
        QCOMPARE(cm()->getPassword(), QString()); // the other account's
        QCOMPARE(am->getAuthConfig().email, QString("neu@example.com"));
    }

    void registrationFlowThroughTheServer()
    {
        const QString email = QStringLiteral("neu@example.com");
        const QString password = QStringLiteral("新密码Ab12");
        auto am = makeManager();
        QSignalSpy code(am.get(), &AuthManager::verificationCodeSent);
        QVERIFY(am->sendVerificationCode(email, "register"));
        QVERIFY(code.wait(3000));
        QCOMPARE(code.at(0).at(0).toBool(), true);
        QString sentCode;
        for (const std::string &line : server->logLines())
            if (line.find("neu@example.com (register)") != std::string::npos)
                sentCode = QString::fromStdString(line.substr(line.size() - 6));
        QCOMPARE(sentCode.size(), 6);

        QSignalSpy registered(am.get(), &AuthManager::registrationFinished);
        QVERIFY(am->registerUser("neu", email, password, sentCode));
        QVERIFY(registered.wait(3000));
        QCOMPARE(registered.at(0).at(1).toString(), QString("注册成功，请登录"));
        QVERIFY(!am->isAuthenticated());
        QCOMPARE(cm()->getUsername(), QString("neu"));

        QSignalSpy login(am.get(), &AuthManager::loginFinished);
        QVERIFY(am->login(email, password, "", ""));
        QVERIFY(login.wait(3000));
        QCOMPARE(login.at(0).at(0).toBool(), true);
        QCOMPARE(am->getCurrentUser().username, QString("neu"));
    }
};

VELARIX_BASE_TEST_MAIN(TestAuthManager)
#include "tst_authmanager.moc"

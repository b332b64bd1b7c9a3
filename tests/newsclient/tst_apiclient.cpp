#include "newsclienttest.h"

#include "app/configmanager.h"
#include "loopprobe.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>

using namespace newsclienttest;

namespace {

using Action = std::function<void(ApiClient &)>;

// Requests by name, so tables can name them.
Action action(const QString &name)
{
    static const QMap<QString, Action> actions{
        {"getNews", [](ApiClient &c) { c.getNews(1, 200); }},
        {"getNewsAfterId", [](ApiClient &c) { c.getNewsAfterId("100250", 50); }},
        {"getNewsAfterTime", [](ApiClient &c) { c.getNewsAfterTime(QDateTime::fromSecsSinceEpoch(1714979289), 50); }},
        {"getSelectedNews", [](ApiClient &c) { c.getSelectedNews(1, 100); }},
        {"getInteractivePlatformNews", [](ApiClient &c) { c.getInteractivePlatformNews(1, 100); }},
        {"searchNews", [](ApiClient &c) { c.searchNews("涨停"); }},
        {"getKeywords", [](ApiClient &c) { c.getKeywords(); }},
        {"addKeyword", [](ApiClient &c) { c.addKeyword("芯片", true, false); }},
        {"updateKeyword", [](ApiClient &c) { c.updateKeyword(42, "芯片", false, true); }},
        {"deleteKeyword", [](ApiClient &c) { c.deleteKeyword(42); }},
        {"healthCheck", [](ApiClient &c) { c.healthCheck(); }},
        {"getUserInfo", [](ApiClient &c) { c.getUserInfo(); }},
        {"bindEmail", [](ApiClient &c) { c.bindEmail("a@example.com"); }},
        {"generateWechatQr", [](ApiClient &c) { c.generateWechatQr("wx1"); }},
        {"sendEmailVerification", [](ApiClient &c) { c.sendEmailVerification("a@example.com"); }},
        {"registerUser", [](ApiClient &c) { c.registerUser("u", "a@example.com", "123456", "pw"); }},
        {"loginUser", [](ApiClient &c) { c.loginUser("u", "pw"); }},
        {"resetPassword", [](ApiClient &c) { c.resetPassword("a@example.com", "123456", "pw2"); }},
    };
    return actions.value(name);
}

// The route each named request goes to: method and path.
QPair<std::string, std::string> route(const QString &name)
{
    static const QMap<QString, QPair<std::string, std::string>> routes{
        {"getKeywords", {"GET", "/newsapi/keywords"}},
        {"addKeyword", {"POST", "/newsapi/keywords"}},
        {"updateKeyword", {"PUT", "/newsapi/keywords/42"}},
        {"deleteKeyword", {"DELETE", "/newsapi/keywords/42"}},
        {"healthCheck", {"GET", "/newsapi/health"}},
        {"getUserInfo", {"GET", "/user/info"}},
        {"bindEmail", {"POST", "/user/bind_email"}},
        {"generateWechatQr", {"POST", "/user/generate_wechat_qr"}},
        {"sendEmailVerification", {"POST", "/auth/send_verification_code"}},
        {"registerUser", {"POST", "/auth/register"}},
        {"loginUser", {"POST", "/auth/login"}},
        {"resetPassword", {"POST", "/auth/reset_password"}},
    };
    return routes.value(name, {"GET", "/newsapi/news"});
}

const char *const kNewsA = "{'data':{'news':[{'id':'A1'},{'id':'A2'}],'pagination':{'total':7}}}";
const char *const kNewsB = "{'data':{'news':[{'id':'B1'}],'pagination':{'total':1}}}";

} // namespace

class TestApiClient : public QObject {
    Q_OBJECT
private:
    DevServer m_server;
    QString m_base;

    std::unique_ptr<ApiClient> client()
    {
        auto c = std::make_unique<ApiClient>();
        c->setBaseUrl(m_base);
        c->setApiKey(s(m_server.demoUser().apiKey));
        return c;
    }

    // Sends through the client and waits for the request to reach the server.
    RecordedRequest sent(ApiClient &c, const Action &act, const std::string &path)
    {
        m_server.clearRequests();
        act(c);
        // The record is complete (body included) once the reply is in.
        testsupport::waitFor([&] { return c.pendingRequestCount() == 0; }, 3000);
        const auto r = m_server.lastRequestTo(path);
        return r ? *r : RecordedRequest();
    }

    // The signals a request emits when the server answers it with status and body.
    QStringList signalsForReply(const QString &request, int status, const QByteArray &body, int expectedCount)
    {
        const auto r = route(request);
        m_server.scriptReply(r.first, r.second, {status, body.toStdString()});
        auto c = client();
        QStringList log;
        recordSignals(c.get(), &log);
        action(request)(*c);
        waitForSignals(log, expectedCount);
        if (c->pendingRequestCount() != 0)
            log << "still pending";
        return log;
    }

private slots:
    void initTestCase()
    {
        // Local time east of UTC, so a local date-time differs from its UTC reading.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
        registerNewsMetaTypes();
        QVERIFY(m_server.start());
        m_base = s(m_server.baseUrl());
        holdGenerator(m_server);
    }

    // A wait on the request log counts only what the test function itself sent.
    void cleanup()
    {
        m_server.clearScripts();
        m_server.clearRequests();
    }

    void baseUrlGetsOneTrailingSlash_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("stored");
        QTest::newRow("without") << "http://127.0.0.1:8888" << "http://127.0.0.1:8888/";
        QTest::newRow("with") << "http://127.0.0.1:8888/" << "http://127.0.0.1:8888/";
        QTest::newRow("empty") << "" << "/";
        QTest::newRow("with path") << "http://h:1/api" << "http://h:1/api/";
    }
    void baseUrlGetsOneTrailingSlash()
    {
        QFETCH(QString, given);
        QFETCH(QString, stored);
        ApiClient c;
        c.setBaseUrl(given);
        QCOMPARE(c.baseUrl(), stored);
    }

    void headerPrecedence_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<QStringList>("expected"); // "name=value" of every identity header sent
        const QStringList device{"X-Device-ID=dev1", "X-Device-Name=主机 (Debian 12)", "X-Device-Type=desktop",
                                 "X-OS-Info=Debian 12", "X-App-Version=2.0.1"};
        QTest::newRow("token wins over all") << "tok" << "key" << "dev1" << QStringList{"X-Session-Token=tok"};
        QTest::newRow("token alone") << "tok" << "" << "" << QStringList{"X-Session-Token=tok"};
        QTest::newRow("key and device") << "" << "key" << "dev1" << (QStringList{"X-API-Key=key"} + device);
        QTest::newRow("key alone") << "" << "key" << "" << QStringList{"X-API-Key=key"};
        QTest::newRow("device alone") << "" << "" << "dev1" << device;
        QTest::newRow("nothing") << "" << "" << "" << QStringList();
        QTest::newRow("utf-8 token") << "令牌" << "" << "" << QStringList{"X-Session-Token=令牌"};
    }
    void headerPrecedence()
    {
        QFETCH(QString, token);
        QFETCH(QString, key);
        QFETCH(QString, deviceId);
        QFETCH(QStringList, expected);
        ApiClient c;
        c.setBaseUrl(m_base);
        c.setDeviceInfo(deviceId, "主机 (Debian 12)", "desktop", "Debian 12", "2.0.1");
        c.setApiKey(key);
        c.setSessionToken(token);
        const RecordedRequest r = sent(c, action("healthCheck"), "/newsapi/health");
        QStringList got;
        for (const char *name : {"X-Session-Token", "X-API-Key", "X-Device-ID", "X-Device-Name", "X-Device-Type",
                                 "X-OS-Info", "X-App-Version"})
            if (r.hasHeader(name))
                got << QString::fromLatin1(name) + "=" + QString::fromUtf8(r.header(name).c_str());
        QCOMPARE(got, expected);
        QCOMPARE(s(r.header("User-Agent")), QString("VelarixApp/2.0"));
        QCOMPARE(s(r.header("Content-Type")), QString("application/json"));
    }

    // Only the device id decides; an empty name or OS text goes out as an empty header.
    // (The stand-in service drops empty headers, so this reads the request off the wire.)
    void emptyDeviceFieldsAreStillSent()
    {
        QTcpServer wire;
        QVERIFY(wire.listen(QHostAddress::LocalHost));
        QByteArray raw;
        connect(&wire, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *sock = wire.nextPendingConnection();
            connect(sock, &QTcpSocket::readyRead, sock, [&raw, sock] {
                raw += sock->readAll();
                if (raw.contains("\r\n\r\n"))
                    sock->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
            });
        });
        ApiClient c;
        c.setBaseUrl(QString("http://127.0.0.1:%1").arg(wire.serverPort()));
        c.setDeviceInfo("dev1", "", "desktop", "", "2.0.1");
        c.healthCheck();
        QVERIFY(testsupport::waitFor([&] { return c.pendingRequestCount() == 0; }, 3000));
        QVERIFY2(raw.contains("\r\nX-Device-Name: \r\n"), raw.constData());
        QVERIFY(raw.contains("\r\nX-OS-Info: \r\n"));
        QVERIFY(raw.contains("\r\nX-Device-ID: dev1\r\n"));
    }

    void emptyTokenTurnsKeyHeadersBackOn()
    {
        ApiClient c;
        c.setBaseUrl(m_base);
        c.setApiKey("key");
        c.setSessionToken("tok");
        c.setSessionToken("");
        const RecordedRequest r = sent(c, action("healthCheck"), "/newsapi/health");
        QVERIFY(!r.hasHeader("X-Session-Token"));
        QCOMPARE(s(r.header("X-API-Key")), QString("key"));
    }

    void newsQueries_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("target");
        QTest::newRow("full load") << "getNews" << "/newsapi/news?page=1&limit=200";
        QTest::newRow("after id") << "getNewsAfterId" << "/newsapi/news?limit=50&since_id=100250";
        QTest::newRow("after time") << "getNewsAfterTime" << "/newsapi/news?limit=50&since_timestamp=1714979289";
        QTest::newRow("selected") << "getSelectedNews" << "/newsapi/news?page=1&limit=100&selected_only=true";
        QTest::newRow("interactive") << "getInteractivePlatformNews"
                                     << "/newsapi/news?page=1&limit=100&interactive_platform_only=true";
        QTest::newRow("search") << "searchNews" << "/newsapi/news?keyword=%E6%B6%A8%E5%81%9C&limit=100";
        QTest::newRow("keywords") << "getKeywords" << "/newsapi/keywords";
    }
    void newsQueries()
    {
        QFETCH(QString, request);
        QFETCH(QString, target);
        auto c = client();
        const RecordedRequest r = sent(*c, action(request), route(request).second);
        QCOMPARE(s(r.method), QString("GET"));
        QCOMPARE(s(r.target), target);
        QVERIFY(r.body.empty());
    }

    void fullLoadWithKeywordPutsItThird()
    {
        auto c = client();
        const RecordedRequest r = sent(*c, [](ApiClient &a) { a.getNews(2, 20, "芯片"); }, "/newsapi/news");
        QCOMPARE(s(r.target), QString("/newsapi/news?page=2&limit=20&keyword=%E8%8A%AF%E7%89%87"));
    }

    void queryValuesArriveUnchanged_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::newRow("plus") << "A+B";
        QTest::newRow("ampersand and equals") << "x&limit=1";
        QTest::newRow("hash") << "#热点";
        QTest::newRow("percent") << "100%";
        QTest::newRow("encoded-looking") << "%E6%B6%A8";
        QTest::newRow("chinese and space") << "人工 智能";
        QTest::newRow("slash and question mark") << "a/b?c";
    }
    void queryValuesArriveUnchanged()
    {
        QFETCH(QString, keyword);
        auto c = client();
        const RecordedRequest r = sent(*c, [&](ApiClient &a) { a.searchNews(keyword); }, "/newsapi/news");
        QCOMPARE(int(r.query.count("keyword")), 1);
        QCOMPARE(QString::fromUtf8(r.queryValue("keyword").c_str()), keyword);
        QCOMPARE(s(r.queryValue("limit")), QString("100"));
        QCOMPARE(int(r.query.size()), 2);
    }

    void sinceTimestampIsUtcSeconds_data()
    {
        QTest::addColumn<QDateTime>("since");
        // One instant, 2024-05-06 07:08:09 UTC, in three forms.
        QTest::newRow("local") << QDateTime(QDate(2024, 5, 6), QTime(15, 8, 9), Qt::LocalTime);
        QTest::newRow("utc") << QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);
        QTest::newRow("+08:00") << QDateTime(QDate(2024, 5, 6), QTime(15, 8, 9), Qt::OffsetFromUTC, 8 * 3600);
        QTest::newRow("-05:00 with ms")
            << QDateTime(QDate(2024, 5, 6), QTime(2, 8, 9, 999), Qt::OffsetFromUTC, -5 * 3600);
    }
    void sinceTimestampIsUtcSeconds()
    {
        QFETCH(QDateTime, since);
        auto c = client();
        const RecordedRequest r =
            sent(*c, [&](ApiClient &a) { a.getNewsAfterTime(since, 50); }, "/newsapi/news");
        QCOMPARE(s(r.queryValue("since_timestamp")), QString("1714979289"));
    }

    void keywordBodies()
    {
        auto c = client();
        RecordedRequest r = sent(*c, action("addKeyword"), "/newsapi/keywords");
        QCOMPARE(s(r.method), QString("POST"));
        QCOMPARE(QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object(),
                 jsObject("{'keyword':'芯片','is_active':true,'is_selected':false}"));
        r = sent(*c, action("updateKeyword"), "/newsapi/keywords/42");
        QCOMPARE(s(r.method), QString("PUT"));
        QCOMPARE(QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object(),
                 jsObject("{'keyword':'芯片','is_active':false,'is_selected':true}"));
        r = sent(*c, action("deleteKeyword"), "/newsapi/keywords/42");
        QCOMPARE(s(r.method), QString("DELETE"));
        QVERIFY(r.body.empty());
    }

    // The account dialogs call these by name, often with the short forms.
    void accountBodiesByName_data()
    {
        QTest::addColumn<QString>("call"); // slot name and arguments, '|' separated
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("code, default type") << "sendEmailVerification|a@example.com" << "/auth/send_verification_code"
                                            << js("{'email':'a@example.com','code_type':'register'}");
        QTest::newRow("code for reset") << "sendEmailVerificationForReset|a@example.com"
                                        << "/auth/send_verification_code"
                                        << js("{'email':'a@example.com','code_type':'reset_password'}");
        QTest::newRow("code, login type") << "sendEmailVerification|a@example.com|login"
                                          << "/auth/send_verification_code"
                                          << js("{'email':'a@example.com','code_type':'login'}");
        QTest::newRow("verify, default type") << "verifyEmailCode|a@example.com|123456" << "/auth/verify_email_code"
                                              << js("{'email':'a@example.com','code':'123456','code_type':'register'}");
        QTest::newRow("login, two arguments")
            << "loginUser|demo|p&w+1" << "/auth/login"
            << js("{'username':'demo','password':'p&w+1','device_name':'','device_type':'desktop','os_info':'',"
                  "'app_version':'2.0.1'}");
        QTest::newRow("login, four arguments")
            << "loginUser|demo|pw|PC|laptop" << "/auth/login"
            << js("{'username':'demo','password':'pw','device_name':'PC','device_type':'laptop','os_info':'',"
                  "'app_version':'2.0.1'}");
        QTest::newRow("register") << "registerUser|新用户|n@example.com|654321|secret" << "/auth/register"
                                  << js("{'username':'新用户','email':'n@example.com','verification_code':'654321',"
                                        "'password':'secret'}");
        QTest::newRow("reset") << "resetPassword|n@example.com|654321|new" << "/auth/reset_password"
                               << js("{'email':'n@example.com','verification_code':'654321','new_password':'new'}");
        QTest::newRow("bind wechat") << "bindWechat|wx_1" << "/user/bind_wechat" << js("{'wechat_id':'wx_1'}");
        QTest::newRow("bind email") << "bindEmail|b@example.com" << "/user/bind_email"
                                    << js("{'email':'b@example.com'}");
        QTest::newRow("qr") << "generateWechatQr|wx_1" << "/user/generate_wechat_qr" << js("{'wechat_id':'wx_1'}");
        QTest::newRow("verify qr") << "verifyWechatQr|qr_1" << "/user/verify_wechat_qr" << js("{'qr_token':'qr_1'}");
        QTest::newRow("user info") << "getUserInfo" << "/user/info" << QByteArray();
    }
    void accountBodiesByName()
    {
        QFETCH(QString, call);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QStringList parts = call.split('|');
        const QByteArray slot = parts.takeFirst().toLatin1();
        m_server.scriptReply("*", path.toStdString(), {200, "{\"success\":true}"});
        auto c = client();
        const RecordedRequest r = sent(*c, [&](ApiClient &a) {
            bool invoked = false;
            switch (parts.size()) {
            case 0: invoked = QMetaObject::invokeMethod(&a, slot.constData()); break;
            case 1: invoked = QMetaObject::invokeMethod(&a, slot.constData(), Q_ARG(QString, parts[0])); break;
            case 2:
                invoked = QMetaObject::invokeMethod(&a, slot.constData(), Q_ARG(QString, parts[0]),
                                                    Q_ARG(QString, parts[1]));
                break;
            case 3:
                invoked = QMetaObject::invokeMethod(&a, slot.constData(), Q_ARG(QString, parts[0]),
                                                    Q_ARG(QString, parts[1]), Q_ARG(QString, parts[2]));
                break;
            default:
                invoked = QMetaObject::invokeMethod(&a, slot.constData(), Q_ARG(QString, parts[0]),
                                                    Q_ARG(QString, parts[1]), Q_ARG(QString, parts[2]),
                                                    Q_ARG(QString, parts[3]));
            }
            QVERIFY(invoked);
        }, path.toStdString());
        QCOMPARE(s(r.method), body.isEmpty() ? QString("GET") : QString("POST"));
        if (!body.isEmpty())
            QCOMPARE(QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object(),
                     QJsonDocument::fromJson(body).object());
    }

    void replyTable_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("429 with error") << "getNews" << 429 << js("{'error':'慢一点'}")
                                        << QStringList{"networkError(慢一点)"};
        QTest::newRow("429 plain") << "getNews" << 429 << QByteArray()
                                   << QStringList{"networkError(请求过于频繁，请稍后再试)"};
        // Sign-in and account replies have a bound of their own, far below a news page's.
        const QByteArray huge = "{\"success\":true,\"message\":\"" + QByteArray(100 * 1024, 'x') + "\"}";
        const QByteArray hugeKeywords = "{\"success\":true,\"data\":[{\"id\":5,\"keyword\":\"" + QByteArray(100 * 1024, 'x') + "\"}]}";
        QTest::newRow("login over the sign-in bound") << "loginUser" << 200 << huge
                                                      << QStringList{"networkError(服务器回复过大 (超过 64 KB)，已拒绝)"};
        QTest::newRow("user info over the sign-in bound") << "getUserInfo" << 200 << huge
                                                          << QStringList{"networkError(服务器回复过大 (超过 64 KB)，已拒绝)"};
        QTest::newRow("keywords of the same size are read") << "getKeywords" << 200 << hugeKeywords
                                                            << QStringList{"keywordsReceived([5])"};
        QTest::newRow("400 login, message only") << "loginUser" << 400 << js("{'message':'用户名或密码错误'}")
                                                 << QStringList{"userLoggedIn(false, 请求参数错误)"};
        QTest::newRow("400 login, error") << "loginUser" << 400 << js("{'error':'用户名或密码错误'}")
                                          << QStringList{"userLoggedIn(false, 用户名或密码错误)"};
        QTest::newRow("400 register") << "registerUser" << 400 << js("{'error':'验证码错误'}")
                                      << QStringList{"userRegistered(false, 验证码错误)"};
        QTest::newRow("400 code") << "sendEmailVerification" << 400 << QByteArray()
                                  << QStringList{"emailCodeSent(false, 请求参数错误)"};
        QTest::newRow("400 add keyword") << "addKeyword" << 400 << js("{'error':'关键词已存在'}")
                                         << QStringList{"errorOccurred(关键词已存在)"};
        QTest::newRow("400 news") << "getNews" << 400 << js("{'error':''}")
                                  << QStringList{"networkError(请求参数错误)"};
        QTest::newRow("400 bind email") << "bindEmail" << 400 << js("{'error':'邮箱格式不正确'}")
                                        << QStringList{"networkError(邮箱格式不正确)"};
        QTest::newRow("401 news, error") << "getNews" << 401 << js("{'error':'会话已过期'}")
                                         << QStringList{"authenticationFailed(会话已过期)"};
        QTest::newRow("401 news, not json") << "getNews" << 401 << QByteArray("denied")
                                            << QStringList{"authenticationFailed(API密钥无效，请检查配置)"};
        QTest::newRow("401 keywords") << "getKeywords" << 401 << js("{'message':'x'}")
                                      << QStringList{"authenticationFailed(API密钥无效，请检查配置)"};
        // An account request refused with 401 answers its caller too.
        QTest::newRow("401 login") << "loginUser" << 401 << js("{'error':'账号已停用'}")
                                   << QStringList{"authenticationFailed(账号已停用)", "userLoggedIn(false, 账号已停用)"};
        QTest::newRow("401 reset") << "resetPassword" << 401 << QByteArray()
                                   << QStringList{"authenticationFailed(API密钥无效，请检查配置)",
                                                  "passwordResetCompleted(false, API密钥无效，请检查配置)"};
        QTest::newRow("401 bind email") << "bindEmail" << 401 << js("{'error':'未登录'}")
                                        << QStringList{"authenticationFailed(未登录)", "bindEmailResponse(false, 未登录)"};
        QTest::newRow("401 qr") << "generateWechatQr" << 401 << js("{'error':'未登录'}")
                                << QStringList{"authenticationFailed(未登录)", "wechatQrGenerated(false, , )"};
        QTest::newRow("403 delete keyword") << "deleteKeyword" << 403 << QByteArray()
                                            << QStringList{"errorOccurred(禁止访问)"};
        QTest::newRow("403 update keyword, error") << "updateKeyword" << 403 << js("{'error':'无权修改'}")
                                                   << QStringList{"errorOccurred(无权修改)"};
        QTest::newRow("403 news") << "getNews" << 403 << QByteArray() << QStringList{"networkError(禁止访问)"};
        // Good replies.
        QTest::newRow("news") << "getNews" << 200 << js(kNewsA) << QStringList{"newsReceived([A1,A2], 7)"};
        QTest::newRow("news without total") << "searchNews" << 200 << js("{'data':{'news':[{'id':'S'}]}}")
                                            << QStringList{"newsSearchResult([S], 0)"};
        // A reply that says it failed, or is not the list it must be, is a failure, never an
        // empty list that would wipe what is shown.
        QTest::newRow("news data not an object") << "getSelectedNews" << 200 << js("{'data':[1,2]}")
                                                 << QStringList{"errorOccurred(数据格式错误: 回复中没有列表)"};
        QTest::newRow("news success false") << "getNews" << 200
                                            << js("{'success':false,'error':'维护中','data':{'news':[]}}")
                                            << QStringList{"errorOccurred(服务器返回失败: 维护中)"};
        QTest::newRow("success a string") << "getNewsAfterTime" << 200
                                          << js("{'success':'true','data':{'news':[{'id':'A'}]}}")
                                          << QStringList{"errorOccurred(服务器返回失败)"};
        QTest::newRow("news not an array") << "searchNews" << 200 << js("{'success':true,'data':{'news':{'id':'A'}}}")
                                           << QStringList{"errorOccurred(数据格式错误: 回复中没有列表)"};
        QTest::newRow("news of numbers") << "getInteractivePlatformNews" << 200 << js("{'data':{'news':[1,2]}}")
                                         << QStringList{"errorOccurred(数据格式错误: 列表中没有可读的条目)"};
        QTest::newRow("one bad item among good ones") << "getNewsAfterId" << 200
                                                      << js("{'data':{'news':[{'id':'A'},7]}}")
                                                      << QStringList{"incrementalNewsReceived([A])"};
        QTest::newRow("empty news list") << "getNewsAfterId" << 200 << js("{'success':true,'data':{'news':[]}}")
                                         << QStringList{"incrementalNewsReceived([])"};
        QTest::newRow("incremental") << "getNewsAfterTime" << 200 << js(kNewsB)
                                     << QStringList{"incrementalNewsReceived([B1])"};
        QTest::newRow("keywords, data an object") << "getKeywords" << 200 << js("{'data':{'id':1}}")
                                                  << QStringList{"errorOccurred(数据格式错误: 回复中没有列表)"};
        QTest::newRow("keywords, success false") << "getKeywords" << 200 << js("{'success':false,'message':'无权限'}")
                                                 << QStringList{"errorOccurred(服务器返回失败: 无权限)"};
        QTest::newRow("keyword added") << "addKeyword" << 201 << js("{'data':{'id':9,'keyword':'芯片'}}")
                                       << QStringList{"keywordAdded(9, 芯片)"};
        QTest::newRow("update, empty 204") << "updateKeyword" << 204 << QByteArray()
                                           << QStringList{"keywordUpdated(42)"};
        QTest::newRow("update, json") << "updateKeyword" << 200 << js("{'success':true}")
                                      << QStringList{"keywordUpdated(42)"};
        QTest::newRow("delete, empty 200") << "deleteKeyword" << 200 << QByteArray()
                                           << QStringList{"keywordDeleted(42)"};
        QTest::newRow("delete, whitespace") << "deleteKeyword" << 200 << QByteArray(" \n")
                                            << QStringList{"keywordDeleted(42)"};
        QTest::newRow("keywords, empty body") << "getKeywords" << 200 << QByteArray()
                                              << QStringList{"errorOccurred(JSON解析错误: illegal value)"};
        QTest::newRow("not json") << "getNews" << 200 << QByteArray("<html>")
                                  << QStringList{"errorOccurred(JSON解析错误: illegal value)"};
        QTest::newRow("health ok") << "healthCheck" << 200 << js("{'status':'ok','version':'3.1'}")
                                   << QStringList{"healthCheckResult(true, 3.1)"};
        QTest::newRow("health other status") << "healthCheck" << 200 << js("{'status':'OK','version':5}")
                                             << QStringList{"healthCheckResult(false, 未知版本)"};
        QTest::newRow("user info, success false") << "getUserInfo" << 200
                                                  << js("{'success':false,'data':{'username':'demo'}}")
                                                  << QStringList{"userInfoReceived({\"username\":\"demo\"})"};
        QTest::newRow("account, success false") << "bindEmail" << 200 << js("{'success':false,'message':'已绑定'}")
                                                << QStringList{"bindEmailResponse(false, 已绑定)"};
        QTest::newRow("account, no message") << "registerUser" << 200 << js("{'success':true}")
                                             << QStringList{"userRegistered(true, 操作完成)"};
        QTest::newRow("account, message not text") << "sendEmailVerification" << 200
                                                   << js("{'success':1,'message':5}")
                                                   << QStringList{"emailCodeSent(false, 操作完成)"};
        QTest::newRow("qr without token") << "generateWechatQr" << 200 << js("{'success':true,'qr_code':'C'}")
                                          << QStringList{"wechatQrGenerated(true, , C)"};
        QTest::newRow("login, empty message, no data") << "loginUser" << 200 << js("{'success':true,'message':''}")
                                                       << QStringList{"userLoggedIn(true, )"};
        QTest::newRow("login with token") << "loginUser" << 200
                                          << js("{'success':true,'message':'ok','data':{'session_token':'s2'}}")
                                          << QStringList{"sessionTokenUpdated(s2)", "userLoggedIn(true, ok)"};
        QTest::newRow("login refused") << "loginUser" << 200
                                       << js("{'success':false,'message':'no','data':{'session_token':'s2'}}")
                                       << QStringList{"userLoggedIn(false, no)"};
    }
    // Status x request type x body: the signals, in order, and nothing else.
    void replyTable()
    {
        QFETCH(QString, request);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, expected);
        QCOMPARE(signalsForReply(request, status, body, expected.size()), expected);
    }

    // Statuses without a row of their own: Qt's error number, the error text and the server.
    void otherErrorsNameTheServer_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("qtError");
        QTest::newRow("404") << "getNews" << 404 << int(QNetworkReply::ContentNotFoundError);
        QTest::newRow("500 on reset") << "resetPassword" << 500 << int(QNetworkReply::InternalServerError);
        QTest::newRow("503 on keywords") << "getKeywords" << 503 << int(QNetworkReply::ServiceUnavailableError);
    }
    void otherErrorsNameTheServer()
    {
        QFETCH(QString, request);
        QFETCH(int, status);
        QFETCH(int, qtError);
        const auto r = route(request);
        m_server.scriptReply(r.first, r.second, {status, "{\"error\":\"ignored\",\"success\":false}"});
        auto c = client();
        QStringList log;
        recordSignals(c.get(), &log);
        action(request)(*c);
        waitForSignals(log, 1);
        QCOMPARE(log.size(), 1);
        QVERIFY2(log[0].startsWith(QString("networkError(网络错误 (%1): ").arg(qtError)), qPrintable(log[0]));
        QVERIFY2(log[0].endsWith("\n服务器地址: " + m_base + ")"), qPrintable(log[0]));
    }

    void refusedConnection()
    {
        DevServer closed;
        QVERIFY(closed.start());
        const QString base = s(closed.baseUrl());
        closed.stop();
        ApiClient c;
        c.setBaseUrl(base);
        QStringList log;
        recordSignals(&c, &log);
        c.getNews(1, 200);
        waitForSignals(log, 1);
        QCOMPARE(log.size(), 1);
        QVERIFY2(log[0].startsWith("networkError(连接被拒绝: "), qPrintable(log[0]));
        QVERIFY(log[0].endsWith("\n服务器地址: " + base + ")"));
    }

    void emptyServerAddressIsAnOrdinaryNetworkError()
    {
        ApiClient c;
        c.setBaseUrl("");
        QStringList log;
        recordSignals(&c, &log);
        c.getNews(1, 200);
        waitForSignals(log, 1);
        QCOMPARE(log.size(), 1);
        QVERIFY2(log[0].startsWith("networkError(网络错误 ("), qPrintable(log[0]));
        QCOMPARE(c.pendingRequestCount(), 0);
    }

    void updateIdComesFromTheUrl()
    {
        m_server.scriptReply("PUT", "/newsapi/keywords/7", {200, "{\"data\":{\"id\":99}}"});
        auto c = client();
        QStringList log;
        recordSignals(c.get(), &log);
        c->updateKeyword(7, "x", true, true);
        waitForSignals(log, 1);
        QCOMPARE(log, QStringList{"keywordUpdated(7)"});
    }

    void loginKeepsTheAccountForLaterRequests()
    {
        m_server.scriptReply("POST", "/auth/login",
                             {200, js("{'success':true,'data':{'api_key':'k2','device_id':'d2','session_token':'s2'}}")
                                       .toStdString()});
        ConfigManager::instance()->setSessionToken("untouched");
        ApiClient c;
        c.setBaseUrl(m_base);
        QStringList log;
        recordSignals(&c, &log);
        c.loginUser("demo", "demo1234");
        waitForSignals(log, 2);
        // The token taken from "data" is the one the tail finds: nothing more is stored.
        QCOMPARE(ConfigManager::instance()->getSessionToken(), QString("untouched"));
        QCOMPARE(c.apiKey(), QString("k2"));
        QCOMPARE(c.deviceId(), QString("d2"));
        QCOMPARE(c.sessionToken(), QString("s2"));
        const RecordedRequest r = sent(c, action("healthCheck"), "/newsapi/health");
        QCOMPARE(s(r.header("X-Session-Token")), QString("s2"));
        QVERIFY(!r.hasHeader("X-API-Key"));
        QVERIFY(!r.hasHeader("X-Device-ID"));
    }

    void replyTokenReplacesTheClientsToken_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("stored"); // in the settings afterwards
        QTest::addColumn<bool>("announced");
        QTest::newRow("top level") << js("{'session_token':'new1','data':{'news':[]}}") << "new1" << "new1" << true;
        QTest::newRow("under data") << js("{'data':{'news':[],'session_token':'new2'}}") << "new2" << "new2" << true;
        QTest::newRow("empty keeps the old") << js("{'session_token':'','data':{}}") << "old" << "untouched" << false;
        QTest::newRow("the same writes nothing") << js("{'session_token':'old'}") << "old" << "untouched" << false;
        QTest::newRow("not json keeps the old") << QByteArray("{'session_token':'new3'") << "old" << "untouched"
                                                << false;
    }
    void replyTokenReplacesTheClientsToken()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, token);
        QFETCH(QString, stored);
        QFETCH(bool, announced);
        ConfigManager::instance()->setSessionToken("untouched");
        m_server.scriptReply("GET", "/newsapi/news", {200, body.toStdString()});
        auto c = client();
        c->setSessionToken("old");
        QStringList log;
        recordSignals(c.get(), &log);
        c->getNews(1, 10);
        waitForSignals(log, 1);
        QCOMPARE(c->sessionToken(), token);
        QCOMPARE(ConfigManager::instance()->getSessionToken(), stored);
        // The other holders of the token (the sign-in client) hear of a new one.
        QCOMPARE(log.contains(QStringLiteral("sessionTokenUpdated(%1)").arg(token)), announced);
    }

    void timeoutSequence()
    {
        // A server of its own: the held connections do not slow the other tests.
        DevServer slow;
        QVERIFY(slow.start());
        ApiClient c;
        c.setBaseUrl(s(slow.baseUrl()));
        c.setTimeout(40);
        QStringList log;
        recordSignals(&c, &log);
        const auto timeOut = [&](const QStringList &expected) {
            slow.scriptReply("GET", "/newsapi/health", {200, "{\"status\":\"ok\"}", "application/json", 400});
            log.clear();
            c.healthCheck();
            waitForSignals(log, expected.size());
            return log == expected ? QString() : log.join(" / ");
        };
        for (int i = 1; i <= 7; ++i)
            QCOMPARE(timeOut({"networkError(请求超时)"}), QString());
        const QString failed = "networkError(网络通讯异常: 连续%1次请求失败\n服务器地址: " + s(slow.baseUrl()) + ")";
        QCOMPARE(timeOut({failed.arg(8), "networkError(请求超时)"}), QString());
        QCOMPARE(timeOut({failed.arg(9), "networkError(请求超时)"}), QString());
        QCOMPARE(c.consecutiveFailures(), 9);

        // A good reply starts the count again, even when its body is no JSON.
        slow.scriptReply("GET", "/newsapi/health", {200, "not json"});
        log.clear();
        c.setTimeout(5000);
        c.healthCheck();
        waitForSignals(log, 1);
        QCOMPARE(c.consecutiveFailures(), 0);
        c.setTimeout(40);
        for (int i = 1; i <= 7; ++i)
            QCOMPARE(timeOut({"networkError(请求超时)"}), QString());
        QCOMPARE(timeOut({failed.arg(8), "networkError(请求超时)"}), QString());
    }

    void errorRepliesNeitherCountNorReset()
    {
        DevServer slow;
        QVERIFY(slow.start());
        ApiClient c;
        c.setBaseUrl(s(slow.baseUrl()));
        c.setTimeout(40);
        QStringList log;
        recordSignals(&c, &log);
        slow.scriptReply("GET", "/newsapi/health", {200, "{}", "application/json", 400});
        c.healthCheck();
        waitForSignals(log, 1);
        slow.scriptReply("GET", "/newsapi/health", {500, ""});
        c.setTimeout(5000);
        c.healthCheck();
        waitForSignals(log, 2);
        QCOMPARE(c.consecutiveFailures(), 1);
    }

    void eachRequestHasItsOwnTimeout()
    {
        DevServer slow;
        QVERIFY(slow.start());
        ApiClient c;
        c.setBaseUrl(s(slow.baseUrl()));
        c.setTimeout(400);
        QStringList log;
        recordSignals(&c, &log);
        slow.scriptReply("GET", "/newsapi/health", {200, "{\"status\":\"ok\"}", "application/json", 900});
        c.healthCheck();
        // A later, quick request neither restarts nor stops the first one's time-out.
        slow.scriptReply("GET", "/newsapi/keywords", {200, "{\"data\":[{\"id\":1}]}"});
        c.getKeywords();
        waitForSignals(log, 2);
        QCOMPARE(log, (QStringList{"keywordsReceived([1])", "networkError(请求超时)"}));
    }

    // The time-out runs by the clock from the request on: a reply whose body comes a byte at a
    // time (4 s in all) ends when the time-out is due, as one that never answers does.
    void timeoutEndsATricklingReply_data()
    {
        QTest::addColumn<bool>("trickle");
        QTest::newRow("headers, then a byte each 100 ms") << true;
        QTest::newRow("no answer") << false;
    }
    void timeoutEndsATricklingReply()
    {
        QFETCH(bool, trickle);
        DevServer slow;
        QVERIFY(slow.start());
        ApiClient c;
        c.setBaseUrl(s(slow.baseUrl()));
        c.setTimeout(300);
        ScriptedReply reply{200, std::string(40, ' ') + "{\"data\":{\"news\":[]}}"};
        reply.trickleMs = trickle ? 100 : 0;
        reply.noAnswer = !trickle;
        slow.scriptReply("GET", "/newsapi/news", reply);
        QStringList log;
        recordSignals(&c, &log);
        QElapsedTimer clock;
        clock.start();
        c.getNewsAfterId("100250", 50);
        QVERIFY(waitForSignals(log, 1, 5000));
        const qint64 took = clock.elapsed();
        QCOMPARE(log, QStringList{"networkError(请求超时)"});
        // A coarse timer may fire up to 5 % early.
        QVERIFY2(took >= 270 && took < 2500, qPrintable(QString::number(took)));
        QCOMPARE(c.pendingRequestCount(), 0);
    }

    // Two requests in flight: each reply reaches its own signal, in either order.
    void overlappingRequests_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QByteArray>("firstBody");
        QTest::addColumn<QByteArray>("secondBody");
        QTest::addColumn<int>("firstDelay");
        QTest::addColumn<QString>("firstSignal");
        QTest::addColumn<QString>("secondSignal");
        const QByteArray added = js("{'success':true,'data':{'id':9,'keyword':'芯片'}}");
        QTest::newRow("poll then keyword, poll answers last")
            << "getNewsAfterTime" << "addKeyword" << js(kNewsB) << added << 200
            << "incrementalNewsReceived([B1])" << "keywordAdded(9, 芯片)";
        QTest::newRow("poll then keyword, poll answers first")
            << "getNewsAfterTime" << "addKeyword" << js(kNewsB) << added << 0 << "incrementalNewsReceived([B1])"
            << "keywordAdded(9, 芯片)";
        QTest::newRow("keyword list then side tab")
            << "getKeywords" << "getInteractivePlatformNews" << js("{'data':[{'id':3}]}") << js(kNewsA) << 200
            << "keywordsReceived([3])" << "interactivePlatformNewsReceived([A1,A2], 7)";
        QTest::newRow("delete then full load") << "deleteKeyword" << "getNews" << QByteArray() << js(kNewsA) << 200
                                               << "keywordDeleted(42)" << "newsReceived([A1,A2], 7)";
        QTest::newRow("login then health") << "loginUser" << "healthCheck" << js("{'success':false,'message':'no'}")
                                           << js("{'status':'ok','version':'1'}") << 200 << "userLoggedIn(false, no)"
                                           << "healthCheckResult(true, 1)";
    }
    void overlappingRequests()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QByteArray, firstBody);
        QFETCH(QByteArray, secondBody);
        QFETCH(int, firstDelay);
        QFETCH(QString, firstSignal);
        QFETCH(QString, secondSignal);
        const auto r1 = route(first);
        const auto r2 = route(second);
        m_server.scriptReply(r1.first, r1.second, {200, firstBody.toStdString(), "application/json", firstDelay});
        m_server.scriptReply(r2.first, r2.second, {200, secondBody.toStdString(), "application/json", 0});
        auto c = client();
        QStringList log;
        recordSignals(c.get(), &log);
        action(first)(*c);
        if (firstDelay == 0) // let the first answer before the second goes out
            QVERIFY(waitForSignals(log, 1));
        action(second)(*c);
        waitForSignals(log, 2);
        QCOMPARE(log.size(), 2);
        QVERIFY2(log.contains(firstSignal), qPrintable(log.join(" / ")));
        QVERIFY2(log.contains(secondSignal), qPrintable(log.join(" / ")));
        if (firstDelay > 0)
            QCOMPARE(log.first(), secondSignal);
    }

    void pollAndSearchOnOneRoute()
    {
        // Both go to newsapi/news; the slower one is sent first.
        m_server.clearRequests();
        m_server.scriptReply("GET", "/newsapi/news", {200, js(kNewsA).toStdString(), "application/json", 250});
        auto c = client();
        QStringList log;
        recordSignals(c.get(), &log);
        c->searchNews("涨停");
        QVERIFY(testsupport::waitFor([&] { return m_server.requestsTo("/newsapi/news").size() >= 1; }, 2000));
        m_server.scriptReply("GET", "/newsapi/news", {200, js(kNewsB).toStdString()});
        c->getNewsAfterId("100250", 50);
        waitForSignals(log, 2);
        QCOMPARE(log, (QStringList{"incrementalNewsReceived([B1])", "newsSearchResult([A1,A2], 7)"}));
    }

    // Every answer and every failure names the request it belongs to, whatever the order
    // the replies come in; outside of those signals no request is named.
    void answersNameTheirRequest()
    {
        m_server.scriptReply("GET", "/newsapi/news", {200, js(kNewsA).toStdString(), "application/json", 250});
        m_server.scriptReply("GET", "/newsapi/news", {200, js(kNewsB).toStdString()});
        m_server.scriptReply("GET", "/newsapi/news", {500, "{}"});
        auto c = client();
        QList<QPair<quint64, QString>> got;
        connect(c.get(), &ApiClient::newsReceived, this,
                [&](const QList<NewsData> &list, int) { got << qMakePair(c->requestId(), list.first().id); });
        connect(c.get(), &ApiClient::incrementalNewsReceived, this,
                [&](const QList<NewsData> &list) { got << qMakePair(c->requestId(), list.first().id); });
        connect(c.get(), &ApiClient::networkError, this,
                [&](const QString &) { got << qMakePair(c->requestId(), QStringLiteral("failed")); });
        const quint64 slow = c->getNews(1, 200);
        QVERIFY(testsupport::waitFor([&] { return m_server.requestsTo("/newsapi/news").size() >= 1; }, 2000));
        const quint64 fast = c->getNewsAfterId("x", 50);
        QVERIFY(testsupport::waitFor([&] { return got.size() == 1; }, 2000));
        const quint64 broken = c->searchNews("x");
        QVERIFY(testsupport::waitFor([&] { return got.size() == 3; }, 3000));
        QVERIFY(slow != 0 && fast != 0 && broken != 0);
        QVERIFY(slow != fast && fast != broken && slow != broken);
        QCOMPARE(got.at(0), qMakePair(fast, QStringLiteral("B1")));
        QVERIFY(got.contains(qMakePair(slow, QStringLiteral("A1"))));
        QVERIFY(got.contains(qMakePair(broken, QStringLiteral("failed"))));
        QCOMPARE(c->requestId(), quint64(0));
    }

    // A page brings at most what was asked for, however many items the server sends.
    void pagesBringNoMoreThanAskedFor()
    {
        QJsonArray news;
        for (int i = 0; i < 500; ++i)
            news.append(QJsonObject{{"id", QString::number(i)}, {"title", "t"}});
        const QJsonObject body{{"success", true}, {"data", QJsonObject{{"news", news}}}};
        const std::string text = QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
        m_server.scriptReply("GET", "/newsapi/news", {200, text});
        m_server.scriptReply("GET", "/newsapi/news", {200, text});
        auto c = client();
        QSignalSpy pages(c.get(), &ApiClient::newsReceived);
        QSignalSpy polls(c.get(), &ApiClient::incrementalNewsReceived);
        c->getNews(1, 200);
        c->getNewsAfterTime(QDateTime::currentDateTime(), 50);
        QVERIFY(testsupport::waitFor([&] { return pages.count() == 1 && polls.count() == 1; }, 3000));
        QCOMPARE(pages.first().first().value<QList<NewsData>>().size(), 200);
        QCOMPARE(polls.first().first().value<QList<NewsData>>().size(), 50);
    }

    // A reply far larger than any page is refused while it downloads: a failure with a
    // clear text, no list, the memory it takes bounded, and the event loop answering.
    void hugeReplyIsRefused()
    {
        std::string body = js("{'success':true,'data':{'news':[").toStdString();
        const std::string item = js("{'id':'%','title':'巨量回复中的一条快讯，标题很长很长很长很长很长很长','content':'")
                                     .toStdString()
                                 + std::string(300, 'x') + js("','publish_time':'2026-01-05 09:30:00'},").toStdString();
        for (int i = 0; i < 110000; ++i)
            body += item;
        body.back() = ']';
        body += "}}";
        QVERIFY(body.size() > 40u * 1024 * 1024);
        m_server.scriptReply("GET", "/newsapi/news", {200, body});
        auto c = client();
        QSignalSpy failures(c.get(), &ApiClient::errorOccurred);
        QSignalSpy pages(c.get(), &ApiClient::newsReceived);
        LoopProbe probe;
        probe.start();
        c->getNews(1, 200);
        QVERIFY(testsupport::waitFor([&] { return failures.count() == 1; }, 10000));
        probe.stop();
        QCOMPARE(pages.count(), 0);
        QVERIFY2(failures.first().first().toString().contains(QStringLiteral("过大")),
                 qPrintable(failures.first().first().toString()));
        // The work that held the loop; the wall-clock gap also holds what a loaded machine ran instead.
        const QString pauses = QStringLiteral("busy %1 ms, gap %2 ms").arg(probe.longestBusyMs()).arg(probe.longestPauseMs());
        QVERIFY2(probe.longestBusyMs() < 100, qPrintable(pauses));
        QVERIFY2(probe.longestPauseMs() < 1000, qPrintable(pauses));
        // A refusal is no time-out: it does not count towards the failure series.
        QCOMPARE(c->consecutiveFailures(), 0);
    }

    // Aborting in the destructor must not call into an owner that is already half gone.
    void destructionEmitsNothing()
    {
        DevServer slow;
        QVERIFY(slow.start());
        struct Owner : QObject {
            ApiClient *client = new ApiClient(this);
            std::shared_ptr<bool> gone = std::make_shared<bool>(false);
            ~Owner() override { *gone = true; }
        };
        auto *owner = new Owner;
        owner->client->setBaseUrl(s(slow.baseUrl()));
        owner->client->setTimeout(30);
        auto lateCalls = std::make_shared<QStringList>();
        const std::shared_ptr<bool> gone = owner->gone;
        QObject::connect(owner->client, &ApiClient::networkError, [gone, lateCalls](const QString &t) {
            if (*gone)
                *lateCalls << t;
        });
        // Seven time-outs: one more cancelled request would bring the failure text.
        for (int i = 0; i < 7; ++i) {
            slow.scriptReply("GET", "/newsapi/health", {200, "{}", "application/json", 300});
            owner->client->healthCheck();
            QVERIFY(testsupport::waitFor([&] { return owner->client->pendingRequestCount() == 0; }, 2000));
        }
        QCOMPARE(owner->client->consecutiveFailures(), 7);
        owner->client->setTimeout(10000);
        slow.scriptReply("GET", "/newsapi/health", {200, "{}", "application/json", 300});
        owner->client->healthCheck();
        slow.scriptReply("GET", "/newsapi/keywords", {200, "{}", "application/json", 300});
        owner->client->getKeywords();
        QVERIFY(testsupport::waitFor([&] { return slow.requestsTo("/newsapi/keywords").size() == 1; }, 2000));
        delete owner;
        QTest::qWait(50);
        QCOMPARE(*lateCalls, QStringList());
    }
};

VELARIX_BASE_TEST_MAIN(TestApiClient)
#include "tst_apiclient.moc"

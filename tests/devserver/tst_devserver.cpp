#include "devserver.h"
#include "basetestsupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QtTest>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>

class TestDevServer : public QObject {
    Q_OBJECT
private:
    struct Reply {
        int status = 0;
        QByteArray body;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
    };
    Reply get(const QString &url, int timeoutMs = 3000) { return call("GET", url, {}, {}, timeoutMs); }
    // A request on behalf of the user with this access key (none: anonymous).
    Reply call(const QByteArray &verb, const QString &url, const std::string &apiKey, const QByteArray &body = {},
               int timeoutMs = 3000)
    {
        QNetworkAccessManager nam;
        QNetworkRequest req{QUrl(url)};
        req.setTransferTimeout(timeoutMs);
        if (!apiKey.empty())
            req.setRawHeader("X-API-Key", QByteArray::fromStdString(apiKey));
        if (!body.isEmpty())
            req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *r = nam.sendCustomRequest(req, verb, body);
        QEventLoop loop;
        connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        Reply out{r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), r->readAll(), r->error()};
        r->deleteLater();
        return out;
    }
    static QJsonObject data(const Reply &r) { return QJsonDocument::fromJson(r.body).object().value("data").toObject(); }
    static QString version(const QJsonArray &list, const QString &offset)
    {
        for (const QJsonValue &v : list)
            if (v.toObject().value("offset_address").toString() == offset)
                return v.toObject().value("version").toString();
        return {};
    }
    // A plain service time text "yyyy-MM-dd HH:mm:ss" read in the service's zone.
    static QDateTime plainTime(const QString &text)
    {
        QDateTime t = QDateTime::fromString(text, "yyyy-MM-dd HH:mm:ss");
        t.setOffsetFromUtc(8 * 3600);
        return t;
    }
    static bool isNow(const QDateTime &t)
    {
        return t.isValid() && qAbs(t.secsTo(QDateTime::currentDateTimeUtc())) < 120;
    }

private slots:
    void healthAndRequestLog()
    {
        DevServer server;
        QVERIFY(server.start());
        QVERIFY(server.port() > 0);
        const Reply r = get(QString::fromStdString(server.baseUrl()) + "newsapi/health?x=%E4%B8%AD");
        QCOMPARE(r.status, 200);
        QCOMPARE(QJsonDocument::fromJson(r.body).object().value("status").toString(), QString("ok"));
        const auto last = server.lastRequestTo("/newsapi/health");
        QVERIFY(last.has_value());
        QCOMPARE(last->method, std::string("GET"));
        QCOMPARE(QString::fromStdString(last->queryValue("x")), QString::fromUtf8("中"));
    }

    // A port another server listens on is refused, not shared; a stopped server's port is
    // free again at once.
    void aPortInUseIsRefused()
    {
        DevServer first;
        QVERIFY(first.start());
        const int port = first.port();
        const QString health = QString::fromStdString(first.baseUrl()) + "newsapi/health";
        DevServer second;
        QVERIFY(!second.start(port));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(get(health).status, 200);
        QCOMPARE(first.requestsTo("/newsapi/health").size(), size_t(4));
        first.stop();
        DevServer again;
        QVERIFY(again.start(port));
        QCOMPARE(get(health).status, 200);
    }

    void scriptedRepliesComeInOrderThenTheRouteAnswers()
    {
        DevServer server;
        QVERIFY(server.start());
        server.scriptReply("GET", "/newsapi/health", {500, "{\"error\":\"boom\"}"});
        server.scriptReply("*", "/newsapi/health", {404, ""});
        const QString url = QString::fromStdString(server.baseUrl()) + "newsapi/health";
        QCOMPARE(get(url).status, 500);
        QCOMPARE(get(url).status, 404);
        QCOMPARE(get(url).status, 200);
    }

    void noAnswerHoldsTheConnection()
    {
        DevServer server;
        QVERIFY(server.start());
        ScriptedReply hang;
        hang.noAnswer = true;
        server.scriptReply("GET", "/newsapi/health", hang);
        const Reply r = get(QString::fromStdString(server.baseUrl()) + "newsapi/health", 300);
        QCOMPARE(r.error, QNetworkReply::OperationCanceledError);
        // stop() must not wait for the held connection
    }

    // A trickled body comes whole, a byte per pause: ten bytes 40 ms apart take 360 ms at least.
    void trickleSendsTheBodyByteByByte()
    {
        DevServer server;
        QVERIFY(server.start());
        ScriptedReply slow{200, "0123456789"};
        slow.trickleMs = 40;
        server.scriptReply("GET", "/newsapi/health", slow);
        QElapsedTimer clock;
        clock.start();
        const Reply r = get(QString::fromStdString(server.baseUrl()) + "newsapi/health");
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body, QByteArray("0123456789"));
        QVERIFY2(clock.elapsed() >= 340, qPrintable(QString::number(clock.elapsed())));
    }

    void demoTradingVersionsAreListedAndChosen_data()
    {
        QTest::addColumn<QString>("tdxOffset");
        QTest::addColumn<QString>("thsOffset");
        QTest::newRow("both demo programs") << "5274" << "4c1a8";
        QTest::newRow("TDX only") << "5274" << "";
        QTest::newRow("none: the seeded choice") << "" << "";
    }

    void demoTradingVersionsAreListedAndChosen()
    {
        QFETCH(QString, tdxOffset);
        QFETCH(QString, thsOffset);
        DevServer server;
        addDemoTradingVersions(server, tdxOffset.toStdString(), thsOffset.toStdString());
        QVERIFY(server.start());
        const QString base = QString::fromStdString(server.baseUrl());
        const QJsonObject list = data(get(base + "stockhelper/software_list"));
        const QJsonObject config = data(call("GET", base + "stockhelper/config", server.demoUser().apiKey));
        // Offsets in the service's own form: upper-case hexadecimal.
        const QString tdx = tdxOffset.toUpper(), ths = thsOffset.toUpper();
        QCOMPARE(list.value("tdx").toArray().size(), tdx.isEmpty() ? 4 : 5);
        QCOMPARE(list.value("ths").toArray().size(), ths.isEmpty() ? 3 : 4);
        if (!tdx.isEmpty())
            QCOMPARE(version(list.value("tdx").toArray(), tdx), QString("演示版"));
        if (!ths.isEmpty())
            QCOMPARE(version(list.value("ths").toArray(), ths), QString("演示版"));
        QCOMPARE(config.value("current_software").toString(), QString("tdx"));
        QCOMPARE(config.value("tdx_version").toString(), tdx.isEmpty() ? QString("V7.65") : QString("演示版"));
        QCOMPARE(config.value("tdx_offset_addr").toString(), tdx.isEmpty() ? QString("1D6C2A0") : tdx);
        QCOMPARE(config.value("ths_version").toString(), ths.isEmpty() ? QString("9.30.72") : QString("演示版"));
        QCOMPARE(config.value("ths_offset_addr").toString(), ths.isEmpty() ? QString("0217A4C8") : ths);
    }

    // The machine runs far from the service's zone (this test's TZ): every time the service
    // gives is still in +08:00, and "today" is the service's day.
    void everyTimeIsInTheServicesZone()
    {
        QVERIFY(QDateTime::currentDateTime().offsetFromUtc() != 8 * 3600);
        DevServer server;
        QVERIFY(server.start());
        const QString base = QString::fromStdString(server.baseUrl());
        const std::string key = server.demoUser().apiKey;
        const QDateTime now = QDateTime::currentDateTimeUtc().toOffsetFromUtc(8 * 3600);

        const QString stamp = QJsonDocument::fromJson(get(base + "newsapi/health").body).object().value("timestamp").toString();
        QVERIFY2(stamp.endsWith("+08:00"), qPrintable(stamp));
        QVERIFY(isNow(QDateTime::fromString(stamp, Qt::ISODateWithMs)));

        const QString created = data(call("GET", base + "user/info", key)).value("created_at").toString();
        QVERIFY2(created.endsWith("+08:00"), qPrintable(created));
        QVERIFY(isNow(QDateTime::fromString(created, Qt::ISODate)));

        const QJsonArray news = QJsonDocument::fromJson(call("GET", base + "newsapi/news?limit=5", key).body)
                                    .object().value("data").toObject().value("news").toArray();
        QVERIFY(!news.isEmpty());
        for (const QJsonValue &n : news)
            QVERIFY(n.toObject().value("publish_time").toString().endsWith("+08:00"));

        QVERIFY(isNow(plainTime(data(get(base + "stockhelper/stock/comprehensive?code=600519")).value("query_time").toString())));

        QDate tradingDay = now.date();
        while (tradingDay.dayOfWeek() > 5)
            tradingDay = tradingDay.addDays(-1);
        const QJsonObject stats = data(get(base + "stockhelper/market/statistics")).value("market_stats").toObject();
        QCOMPARE(stats.value("trading_date").toString(), tradingDay.toString("yyyy-MM-dd"));
        if (tradingDay == now.date())
            QVERIFY(isNow(plainTime(stats.value("update_time").toString())));

        QCOMPARE(call("POST", base + "stockhelper/blacklist", key,
                      R"({"stock_code":"600519","stock_name":"贵州茅台","reason_type":1})").status, 200);
        QVERIFY(isNow(plainTime(data(call("GET", base + "stockhelper/blacklist/check/600519", key)).value("created_at").toString())));
    }

    // A run's news ids: the listed ones and those of five items published now.
    QStringList newsIds(const DevServer &server)
    {
        const QString base = QString::fromStdString(server.baseUrl());
        const std::string key = server.demoUser().apiKey;
        QStringList ids;
        const Reply published = call("POST", base + "__dev/publish_news", {}, R"({"count":5})");
        for (const QJsonValue &id : QJsonDocument::fromJson(published.body).object().value("ids").toArray())
            ids << id.toString();
        for (const QJsonValue &item : data(call("GET", base + "newsapi/news?limit=1000", key)).value("news").toArray())
            ids << item.toObject().value("id").toString();
        return ids;
    }

    // A service started again on the same port gives ids the run before never gave: a client
    // that kept the old items would drop the new ones as known.
    void newsIdsOfARestartedServiceAreNew()
    {
        int port = 0;
        QStringList before;
        {
            DevServer first;
            QVERIFY(first.start());
            port = first.port();
            before = newsIds(first);
        }
        DevServer second;
        QVERIFY(second.start(port));
        const QStringList after = newsIds(second);
        const QSet<QString> old(before.begin(), before.end());
        QCOMPARE(old.size(), 305); // 300 seeded and 5 published, the 5 also in the list
        for (const QString &id : after) {
            QVERIFY2(!old.contains(id), qPrintable(id));
            bool digits = false;
            id.toLongLong(&digits);
            QVERIFY2(digits, qPrintable(id)); // still the numeric text clients have seen
        }
        QCOMPARE(QSet<QString>(after.begin(), after.end()).size(), 305);
    }

    void demoAccountAndTokens()
    {
        DevServer server;
        const DevUser demo = server.demoUser();
        QVERIFY(!demo.apiKey.empty());
        QVERIFY(server.userByLogin("DEMO@example.com").has_value());
        QCOMPARE(server.userByApiKey(demo.apiKey)->id, demo.id);
        const std::string token = server.issueToken(demo.id);
        QCOMPARE(server.userByToken(token)->id, demo.id);
        server.revokeToken(token);
        QVERIFY(!server.userByToken(token).has_value());
    }
};

VELARIX_BASE_TEST_MAIN(TestDevServer)
#include "tst_devserver.moc"

#include "devserver.h"
#include "basetestsupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

class TestDevServer : public QObject {
    Q_OBJECT
private:
    struct Reply {
        int status = 0;
        QByteArray body;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
    };
    Reply get(const QString &url, int timeoutMs = 3000)
    {
        QNetworkAccessManager nam;
        QNetworkRequest req{QUrl(url)};
        req.setTransferTimeout(timeoutMs);
        QNetworkReply *r = nam.get(req);
        QEventLoop loop;
        connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        Reply out{r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), r->readAll(), r->error()};
        r->deleteLater();
        return out;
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

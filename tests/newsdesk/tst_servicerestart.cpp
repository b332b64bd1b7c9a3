// The news service goes away and comes back on the same port (a restart of the stand-in):
// the polling window brings what the new run publishes by itself, with no refresh.

#include "app/clock.h"
#include "net/apiclient.h"
#include "windowtest.h"

#include <QLabel>
#include <QSignalSpy>
#include <QUrlQuery>

using testsupport::waitFor;
using namespace windowtest;

namespace {

// The rows of the live table with this title.
int rowsTitled(VelarixApp &w, const QString &title)
{
    const auto *table = w.findChild<QTableWidget *>("newsTableWidget");
    int rows = 0;
    for (int row = 0; row < table->rowCount(); ++row)
        if (QTableWidgetItem *item = table->item(row, 0))
            rows += item->data(Qt::UserRole + 1).value<NewsData>().title == title ? 1 : 0;
    return rows;
}

// What a label of the window's own status bar says (the stock page has labels of the same names).
QString shown(VelarixApp &w, const char *name)
{
    return testsupport::findChildOutside<QLabel>(w, name, "StockAnalysisWidget")->text();
}

} // namespace

class TestServiceRestart : public QObject {
    Q_OBJECT

    std::unique_ptr<DevServer> server = std::make_unique<DevServer>();
    std::unique_ptr<testsupport::ModalAnswerer> answerer;

    // Publishes count items titled title at the stand-in now.
    bool publish(int count, const QString &title)
    {
        QNetworkAccessManager nam;
        QNetworkRequest req(QUrl(s(server->baseUrl()) + "__dev/publish_news"));
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *reply = nam.post(
            req, QJsonDocument(QJsonObject{{"count", count}, {"title", title}}).toJson(QJsonDocument::Compact));
        const bool done = waitFor([reply] { return reply->isFinished(); }, 3000);
        reply->deleteLater();
        return done && reply->error() == QNetworkReply::NoError;
    }

private slots:
    void initTestCase() { QVERIFY(startWindowTests(*server, answerer)); }
    void cleanupTestCase() { server->stop(); }
    void init() { resetWindowTest(*server, *answerer); }
    void cleanup() { Clock::setSource({}); }

    void newsOfTheNewRunArriveByThemselves()
    {
        auto w = signedInWindow();
        QVERIFY(w);
        QDateTime now = QDateTime::currentDateTime();
        Clock::setSource([&now] { return now; });
        const QString before = QStringLiteral("重启前快讯"), after = QStringLiteral("重启后快讯");
        QVERIFY(publish(3, before));
        w->onRefreshTimer();
        QVERIFY(waitFor([&] { return rowsTitled(*w, before) == 3; }, 3000));

        // Down: the poll fails and says so. The stand-in's stop waits out idle keep-alive
        // connections (5 s); the window's clients drop theirs first.
        for (QNetworkAccessManager *nam : w->findChildren<QNetworkAccessManager *>())
            nam->clearConnectionCache();
        const int port = server->port();
        server.reset();
        w->onRefreshTimer();
        QVERIFY(waitFor([&] { return shown(*w, "statusLabel").startsWith(QStringLiteral("网络错误")); }, 5000));

        // Up again on the same port: it knows neither the session nor the items shown.
        server = std::make_unique<DevServer>();
        QVERIFY(startServer(*server, port));
        QVERIFY(publish(3, after));

        // The refresh timer's ticks, far enough apart for any rule on rejected sessions; each
        // waits for its poll's answer: the items, or the new run refusing the old session.
        QSignalSpy refused(w->findChild<ApiClient *>(), &ApiClient::authenticationFailed);
        for (int tick = 0; tick < 6 && rowsTitled(*w, after) < 3; ++tick) {
            now = now.addSecs(31);
            const int refusals = refused.count();
            w->onRefreshTimer();
            waitFor([&] { return rowsTitled(*w, after) == 3 || refused.count() > refusals; }, 3000);
        }
        QCOMPARE(rowsTitled(*w, after), 3);
        QCOMPARE(rowsTitled(*w, before), 3);
        // The outage is no longer what the status says (the connection test that follows a
        // sign-in may be saying its own text by now).
        QVERIFY2(!shown(*w, "statusLabel").startsWith(QStringLiteral("网络错误")), qPrintable(shown(*w, "statusLabel")));
        QVERIFY2(!shown(*w, "connectionLabel").contains(QStringLiteral("color: red")), qPrintable(shown(*w, "connectionLabel")));
        // By the polls alone: nothing asked the new run for the whole list again.
        for (const RecordedRequest &r : server->requestsTo("/newsapi/news"))
            QVERIFY2(r.hasQuery("since_timestamp") || r.hasQuery("since_id"), r.target.c_str());
        QVERIFY(answerer->seen().isEmpty());
    }
};

VELARIX_TEST_MAIN(TestServiceRestart)
#include "tst_servicerestart.moc"

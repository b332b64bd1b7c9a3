#pragma once

// Helpers shared by the news-client tests: a log of every signal a client emits,
// JSON written with single quotes, and plain HTTP calls to the stand-in service.

#include "devserver.h"
#include "net/apiclient.h"
#include "basetestsupport.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace newsclienttest {

// JSON text with ' for " (keeps test tables readable).
inline QByteArray js(const char *text)
{
    return QByteArray(text).replace('\'', '"');
}

inline QJsonObject jsObject(const char *text)
{
    return QJsonDocument::fromJson(js(text)).object();
}

using testsupport::s;

inline QString ids(const QList<NewsData> &list)
{
    QStringList out;
    for (const NewsData &n : list)
        out << n.id;
    return out.join(QLatin1Char(','));
}

inline QString flag(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// Every emitted signal of the client, in order, as text: "name(arg, arg)".
// News lists show their ids, keyword lists their ids.
inline void recordSignals(ApiClient *c, QStringList *log)
{
    auto newsTotal = [c, log](void (ApiClient::*sig)(const QList<NewsData> &, int), const char *name) {
        QObject::connect(c, sig, c, [log, name](const QList<NewsData> &l, int total) {
            *log << QStringLiteral("%1([%2], %3)").arg(QLatin1String(name), ids(l)).arg(total);
        });
    };
    newsTotal(&ApiClient::newsReceived, "newsReceived");
    newsTotal(&ApiClient::newsSearchResult, "newsSearchResult");
    newsTotal(&ApiClient::selectedNewsReceived, "selectedNewsReceived");
    newsTotal(&ApiClient::interactivePlatformNewsReceived, "interactivePlatformNewsReceived");
    QObject::connect(c, &ApiClient::incrementalNewsReceived, c, [log](const QList<NewsData> &l) {
        *log << QStringLiteral("incrementalNewsReceived([%1])").arg(ids(l));
    });
    QObject::connect(c, &ApiClient::keywordsReceived, c, [log](const QList<KeywordData> &l) {
        QStringList k;
        for (const KeywordData &d : l)
            k << QString::number(d.id);
        *log << QStringLiteral("keywordsReceived([%1])").arg(k.join(QLatin1Char(',')));
    });
    QObject::connect(c, &ApiClient::keywordAdded, c, [log](const KeywordData &k) {
        *log << QStringLiteral("keywordAdded(%1, %2)").arg(k.id).arg(k.keyword);
    });
    QObject::connect(c, &ApiClient::keywordUpdated, c,
                     [log](int id) { *log << QStringLiteral("keywordUpdated(%1)").arg(id); });
    QObject::connect(c, &ApiClient::keywordDeleted, c,
                     [log](int id) { *log << QStringLiteral("keywordDeleted(%1)").arg(id); });
    QObject::connect(c, &ApiClient::healthCheckResult, c, [log](bool ok, const QString &m) {
        *log << QStringLiteral("healthCheckResult(%1, %2)").arg(flag(ok), m);
    });
    auto text = [c, log](void (ApiClient::*sig)(const QString &), const char *name) {
        QObject::connect(c, sig, c, [log, name](const QString &t) {
            *log << QStringLiteral("%1(%2)").arg(QLatin1String(name), t);
        });
    };
    text(&ApiClient::authenticationFailed, "authenticationFailed");
    text(&ApiClient::sessionTokenUpdated, "sessionTokenUpdated");
    text(&ApiClient::errorOccurred, "errorOccurred");
    text(&ApiClient::networkError, "networkError");
    QObject::connect(c, &ApiClient::userInfoReceived, c, [log](const QJsonObject &o) {
        *log << QStringLiteral("userInfoReceived(%1)")
                    .arg(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    });
    auto answer = [c, log](void (ApiClient::*sig)(bool, const QString &), const char *name) {
        QObject::connect(c, sig, c, [log, name](bool ok, const QString &m) {
            *log << QStringLiteral("%1(%2, %3)").arg(QLatin1String(name), flag(ok), m);
        });
    };
    answer(&ApiClient::bindWechatResponse, "bindWechatResponse");
    answer(&ApiClient::bindEmailResponse, "bindEmailResponse");
    answer(&ApiClient::wechatQrVerified, "wechatQrVerified");
    answer(&ApiClient::emailCodeSent, "emailCodeSent");
    answer(&ApiClient::emailCodeResetSent, "emailCodeResetSent");
    answer(&ApiClient::emailCodeVerified, "emailCodeVerified");
    answer(&ApiClient::userRegistered, "userRegistered");
    answer(&ApiClient::userLoggedIn, "userLoggedIn");
    answer(&ApiClient::passwordResetCompleted, "passwordResetCompleted");
    QObject::connect(c, &ApiClient::wechatQrGenerated, c, [log](bool ok, const QString &token, const QString &code) {
        *log << QStringLiteral("wechatQrGenerated(%1, %2, %3)").arg(flag(ok), token, code);
    });
}

// Waits until the log holds at least n entries, then a little longer to catch extra ones.
inline bool waitForSignals(const QStringList &log, int n, int timeoutMs = 3000)
{
    const bool got = testsupport::waitFor([&] { return log.size() >= n; }, timeoutMs);
    QTest::qWait(30);
    return got;
}

struct HttpResult {
    int status = 0;
    QJsonObject body;
};

// A plain request to the stand-in service, outside the client under test.
inline HttpResult http(DevServer &server, const QByteArray &method, const QString &path,
                       const QByteArray &body = QByteArray(), const std::string &apiKey = std::string())
{
    QNetworkAccessManager nam;
    QNetworkRequest req(QUrl(s(server.baseUrl()) + path));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    if (!apiKey.empty())
        req.setRawHeader("X-API-Key", QByteArray::fromStdString(apiKey));
    QNetworkReply *r = nam.sendCustomRequest(req, method, body);
    QEventLoop loop;
    QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    HttpResult out{r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                   QJsonDocument::fromJson(r->readAll()).object()};
    r->deleteLater();
    return out;
}

// Stops the generator, so the store changes only when a test publishes.
inline void holdGenerator(DevServer &server)
{
    http(server, "POST", QStringLiteral("__dev/generator"), js("{'interval_ms':0}"));
}

} // namespace newsclienttest

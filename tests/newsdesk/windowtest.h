#pragma once

// Shared by the news-desk window tests: the stand-in service with its generator stopped,
// a main window signed in with the demo access key, and news replies made to measure.

#include "app/appresources.h"
#include "app/configmanager.h"
#include "devserver.h"
#include "net/newsdata.h"
#include "news/speechmanager.h"
#include "news/velarixapp.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTableWidget>

#include <memory>

namespace windowtest {

using testsupport::s;

// The stand-in's address without the trailing slash, as the settings hold it.
inline QString serverUrl(const DevServer &server)
{
    QString url = s(server.baseUrl());
    url.chop(1);
    return url;
}

// Starts the stand-in (on a free port, or the one given) with its generator stopped (tests
// publish what they need), shortens the pauses after a sign-in and names the recording
// speech engine.
inline bool startServer(DevServer &server, int port = 0)
{
    registerNewsMetaTypes();
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() + "/plugins");
    SpeechManager::setEngineName(QStringLiteral("velarix-recording"));
    if (!server.start(port))
        return false;
    QNetworkAccessManager nam;
    QNetworkRequest req(QUrl(s(server.baseUrl()) + "__dev/generator"));
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *reply = nam.post(req, QByteArray(R"({"interval_ms":0})"));
    const bool done = testsupport::waitFor([reply] { return reply->isFinished(); }, 3000);
    const bool ok = done && reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    VelarixApp::setSignInDelays(50, 80);
    return ok;
}

// The settings a window test starts from: the stand-in, the demo key, nothing else.
inline void resetSettings(const DevServer &server)
{
    ConfigManager *c = ConfigManager::instance();
    c->setServerUrl(serverUrl(server));
    c->setLoginMethod(1);
    c->setApiKey(s(server.demoUser().apiKey));
    c->setSessionToken(QString());
    c->setWindowGeometry(QByteArray());
    c->setShowNewsDetails(false);
    c->setRefreshInterval(60);
    c->setTTS(true);
    c->setTTSVolume(0.9);
    c->setEnableTopmost(false);
    c->setEnableAutoStart(false);
    c->setDarkMode(false);
    c->sync();
}

// A test program's start: resources, the stand-in, and a box answerer that cancels.
inline bool startWindowTests(DevServer &server, std::unique_ptr<testsupport::ModalAnswerer> &answerer)
{
    initAppResources();
    if (!startServer(server))
        return false;
    answerer = std::make_unique<testsupport::ModalAnswerer>(QMessageBox::Cancel);
    return true;
}

// Before each test: the settings it starts from, no requests, scripts or boxes left over.
inline void resetWindowTest(DevServer &server, testsupport::ModalAnswerer &answerer)
{
    resetSettings(server);
    server.clearRequests();
    server.clearScripts();
    answerer.clear();
}

// A window signed in with the demo access key, its first full load done.
inline std::unique_ptr<VelarixApp> signedInWindow()
{
    auto w = std::make_unique<VelarixApp>();
    auto *table = w->findChild<QTableWidget *>(QStringLiteral("newsTableWidget"));
    if (!testsupport::waitFor([&] { return table->rowCount() > 0; }, 5000))
        return nullptr;
    return w;
}

inline NewsData item(const QString &id, const QString &title, const QDateTime &time, bool matched = false,
                     const QStringList &keywords = {})
{
    NewsData n;
    n.id = id;
    n.title = title;
    n.content = QStringLiteral("内容 ") + title;
    n.source = QStringLiteral("测试");
    n.category = QStringLiteral("互动平台");
    n.url = QStringLiteral("https://news.example/") + id;
    n.publishTime = time;
    n.hasKeywords = matched;
    n.matchedKeywords = keywords;
    return n;
}

// The news service's list reply holding items, in their order.
inline ScriptedReply newsReply(const QList<NewsData> &items)
{
    QJsonArray news;
    for (const NewsData &n : items)
        news.append(QJsonObject{{"id", n.id}, {"title", n.title}, {"content", n.content}, {"source", n.source},
                                {"category", n.category}, {"url", n.url},
                                {"publish_time", n.publishTime.toString(Qt::ISODate)},
                                {"has_keywords", n.hasKeywords},
                                {"matched_keywords", QJsonArray::fromStringList(n.matchedKeywords)}});
    const QJsonObject pagination{{"page", 1}, {"limit", 100}, {"total", items.size()}, {"pages", 1}};
    const QJsonObject body{{"success", true}, {"data", QJsonObject{{"news", news}, {"pagination", pagination}}}};
    ScriptedReply reply;
    reply.body = QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
    return reply;
}

// The texts the recording engine was asked to say, and those still queued.
inline QStringList spokenOrQueued(VelarixApp &w)
{
    QStringList out;
    if (QObject *engine = qApp->property("recordingTtsEngine").value<QObject *>())
        out = engine->property("spoken").toStringList();
    if (auto *speech = w.findChild<SpeechManager *>())
        out += speech->queuedTexts();
    return out;
}

} // namespace windowtest

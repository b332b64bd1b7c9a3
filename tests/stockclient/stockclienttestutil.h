#pragma once

// Shared by the stock client tests: a DevServer the client settings point at, and a recorder
// that writes every signal of a StockApiClient as one line, in the order they arrive, with the
// id the client names in it.

#include "app/configmanager.h"
#include "devserver.h"
#include "net/stockapiclient.h"
#include "basetestsupport.h"

#include <QRegularExpression>
#include <QStringList>

#include <memory>

namespace stocktest {

// The server address the settings hold: no trailing slash, as the settings dialog stores it.
inline QString serverAddress(const DevServer &server)
{
    QString url = QString::fromStdString(server.baseUrl());
    url.chop(1);
    return url;
}

inline void pointSettingsAt(const DevServer &server, const QString &token)
{
    ConfigManager::instance()->setServerUrl(serverAddress(server));
    ConfigManager::instance()->setSessionToken(token);
}

class Recorder : public QObject {
public:
    explicit Recorder(StockApiClient *client)
    {
        auto add = [this, client](const QString &line) {
            events << line;
            ids << client->requestId();
        };
        connect(client, &StockApiClient::queryError, this, [add](const QString &e, const QString &t) {
            add(QString("queryError(%1|%2)").arg(e, t));
        });
        connect(client, &StockApiClient::comprehensiveInfoReceived, this, [this, add](const ComprehensiveStockInfo &i) {
            comprehensive = i;
            add(QString("comprehensiveInfoReceived(%1)").arg(i.basicInfo.stockCode));
        });
        connect(client, &StockApiClient::limitUpDetailInfoReceived, this, [this, add](const LimitUpDetailInfo &i) {
            limitUp = i;
            add(QString("limitUpDetailInfoReceived(%1)").arg(i.stockCode));
        });
        connect(client, &StockApiClient::dynamicAnalysisReceived, this, [this, add](const QList<DynamicAnalysisRecord> &l) {
            notes = l;
            add(QString("dynamicAnalysisReceived(%1)").arg(l.size()));
        });
        connect(client, &StockApiClient::dynamicAnalysisSaved, this, [add](bool ok, const QString &m) {
            add(QString("dynamicAnalysisSaved(%1|%2)").arg(ok).arg(m));
        });
        connect(client, &StockApiClient::marketStatisticsReceived, this, [this, add](const MarketStatisticsData &d) {
            market = d;
            add(QString("marketStatisticsReceived(%1)").arg(d.topBoards.size()));
        });
        connect(client, &StockApiClient::themeStocksReceived, this, [this, add](const QList<ThemeStockInfo> &l) {
            themes = l;
            add(QString("themeStocksReceived(%1)").arg(l.size()));
        });
        connect(client, &StockApiClient::softwareListReceived, this, [this, add](const SoftwareList &l) {
            software = l;
            add(QString("softwareListReceived(%1|%2)").arg(l.tdx.size()).arg(l.ths.size()));
        });
        connect(client, &StockApiClient::stockHelperConfigReceived, this, [this, add](const QJsonObject &o) {
            config = o;
            add(QString("stockHelperConfigReceived(%1)").arg(o.size()));
        });
        connect(client, &StockApiClient::stockHelperConfigSaved, this, [add](bool ok) {
            add(QString("stockHelperConfigSaved(%1)").arg(ok));
        });
        connect(client, &StockApiClient::checkBlacklistFinished, this, [this, add](bool ok, const QJsonObject &o) {
            blacklist = o;
            add(QString("checkBlacklistFinished(%1|%2)").arg(ok).arg(o.size()));
        });
        connect(client, &StockApiClient::addToBlacklistFinished, this, [add](bool ok, const QString &m) {
            add(QString("addToBlacklistFinished(%1|%2)").arg(ok).arg(m));
        });
        connect(client, &StockApiClient::removeFromBlacklistFinished, this, [add](bool ok, const QString &m) {
            add(QString("removeFromBlacklistFinished(%1|%2)").arg(ok).arg(m));
        });
    }

    // Waits for the first signal, then a little longer for any that follow it.
    bool wait(int count = 1, int timeoutMs = 3000)
    {
        const bool got = testsupport::waitFor([this, count] { return events.size() >= count; }, timeoutMs);
        QTest::qWait(30);
        return got;
    }

    QStringList events;
    QList<quint64> ids; // requestId() inside each recorded signal
    ComprehensiveStockInfo comprehensive;
    LimitUpDetailInfo limitUp;
    QList<DynamicAnalysisRecord> notes;
    MarketStatisticsData market;
    QList<ThemeStockInfo> themes;
    SoftwareList software;
    QJsonObject config;
    QJsonObject blacklist;
};

// Compares recorded lines with expected ones; a "*" in an expected line stands for any text.
inline bool matches(const QStringList &actual, const QStringList &expected)
{
    if (actual.size() != expected.size())
        return false;
    for (int i = 0; i < actual.size(); ++i) {
        QString pattern = QRegularExpression::escape(expected[i]);
        pattern.replace("\\*", ".*");
        if (!QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(actual[i]).hasMatch())
            return false;
    }
    return true;
}

} // namespace stocktest

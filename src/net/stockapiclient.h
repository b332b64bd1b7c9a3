#pragma once

// Client of the stock service. Every request returns at once; its result arrives as a signal,
// every failure as queryError. Any number of requests may be in flight: each reply carries its
// own request type and its own time-out.

#include "net/stockrecords.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

class StockApiClient : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultTimeoutMs = 10000;

    // Copies the device fields of StockApiConfig as they are now. The server address is taken
    // at each request: a page's client lives all day and must follow an address changed in the
    // settings, as the news client and the session token it sends do.
    explicit StockApiClient(QObject *parent = nullptr);
    // Cancels the requests in flight; none of them reports anything any more.
    ~StockApiClient() override;

    void getComprehensiveInfo(const QString &stockCode, const QString &date = QString());
    void getLimitUpDetailInfo(const QString &stockCode, const QString &date = QString());
    void getDynamicAnalysis(const QString &stockCode, const QString &tradeDate = QString());
    void saveDynamicAnalysis(const DynamicAnalysisRecord &record);
    void getMarketStatistics(const QString &date = QString());
    void getThemeStocks(const QString &stockCode);
    void getSoftwareList();
    void loadConfig();
    void saveConfig(const QString &currentSoftware, const QString &tdxVersion, const QString &thsVersion,
                    const QString &tdxOffsetAddr, const QString &thsOffsetAddr);
    void checkBlacklist(const QString &stockCode);
    void addToBlacklist(const QString &stockCode, const QString &stockName, int reasonType, const QString &customReason);
    void removeFromBlacklist(const QString &stockCode);

    // Time-out of each request from its own start; a request still unanswered then is aborted.
    // 0 or less: no time-out.
    void setRequestTimeout(int ms) { m_timeoutMs = ms; }
    int requestTimeout() const { return m_timeoutMs; }

signals:
    void stockInfoReceived(StockInfo info);
    void limitStatsReceived(LimitStats stats);
    void softwareListReceived(SoftwareList softwareList);
    void comprehensiveInfoReceived(ComprehensiveStockInfo info);
    void limitUpDetailInfoReceived(LimitUpDetailInfo info);
    void stockHelperConfigReceived(QJsonObject config);
    void stockHelperConfigSaved(bool success);
    void checkBlacklistFinished(bool success, QJsonObject data);
    void addToBlacklistFinished(bool success, QString message);
    void removeFromBlacklistFinished(bool success, QString message);
    void searchStockFinished(bool success, QJsonArray results);
    void marketStatisticsReceived(MarketStatisticsData data);
    void themeStocksReceived(QList<ThemeStockInfo> themes);
    void dynamicAnalysisReceived(QList<DynamicAnalysisRecord> items);
    void dynamicAnalysisSaved(bool success, QString message);
    void queryError(QString error, QString requestType = QString());

private slots:
    void onNetworkReplyFinished();

private:
    QNetworkRequest createRequest(const QString &path) const;
    void send(const QByteArray &method, const QString &path, const QString &requestType, const QByteArray &body = QByteArray());
    void reportTransportError(QNetworkReply *reply, const QString &requestType, const QByteArray &body);
    void dispatch(const QString &requestType, const QByteArray &body);

    QNetworkAccessManager *m_networkManager = nullptr;
    QString m_deviceId;
    QString m_deviceName;
    QString m_deviceType;
    QString m_osInfo;
    int m_timeoutMs = DefaultTimeoutMs;
};

#pragma once

// Client of the stock service. Every request returns at once; its result arrives as a signal,
// every failure as queryError. Any number of requests may be in flight: each reply carries its
// own request type, id and time-out.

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
    // Reply bounds, refused while downloading: a comprehensive, detail, statistics, blacklist
    // or configuration answer is a few KB; a theme or note list may be long.
    static constexpr qint64 kMaxReplyBytes = 256 * 1024;
    static constexpr qint64 kMaxListReplyBytes = 4 * 1024 * 1024;
    // A server's error or result message longer than this is cut.
    static constexpr int kMaxMessageLength = 500;

    // Copies the device fields of StockApiConfig as they are now. The server address is taken
    // at each request: a page's client lives all day and must follow an address changed in the
    // settings, as the news client and the session token it sends do.
    explicit StockApiClient(QObject *parent = nullptr);
    // Cancels the requests in flight; none of them reports anything any more.
    ~StockApiClient() override;

    // Each returns the request's id (0 when none could be sent), the one requestId() names
    // in the signals that answer it.
    quint64 getComprehensiveInfo(const QString &stockCode, const QString &date = QString());
    quint64 getLimitUpDetailInfo(const QString &stockCode, const QString &date = QString());
    quint64 getDynamicAnalysis(const QString &stockCode, const QString &tradeDate = QString());
    quint64 saveDynamicAnalysis(const DynamicAnalysisRecord &record);
    quint64 getMarketStatistics(const QString &date = QString());
    quint64 getThemeStocks(const QString &stockCode);
    quint64 getSoftwareList();
    quint64 loadConfig();
    quint64 saveConfig(const QString &currentSoftware, const QString &tdxVersion, const QString &thsVersion,
                       const QString &tdxOffsetAddr, const QString &thsOffsetAddr);
    quint64 checkBlacklist(const QString &stockCode);
    quint64 addToBlacklist(const QString &stockCode, const QString &stockName, int reasonType, const QString &customReason);
    quint64 removeFromBlacklist(const QString &stockCode);

    // Time-out of each request from its own start; a request still unanswered then is aborted.
    // 0 or less: no time-out.
    void setRequestTimeout(int ms) { m_timeoutMs = ms; }
    int requestTimeout() const { return m_timeoutMs; }

    // The id of the request whose answer or failure is being reported right now; 0 outside
    // of such a signal and in the failure of a request that could not be sent.
    quint64 requestId() const { return m_reportingId; }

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
    quint64 send(const QByteArray &method, const QString &path, const QString &requestType, const QByteArray &body = QByteArray());
    void reportTransportError(QNetworkReply *reply, const QString &requestType, const QByteArray &body);
    // A reply is read off the GUI thread, then answered by its request type and id.
    struct Answer;
    static Answer readAnswer(const QString &requestType, const QByteArray &body);
    void dispatch(const QString &requestType, const Answer &answer);

    QNetworkAccessManager *m_networkManager = nullptr;
    QString m_deviceId;
    QString m_deviceName;
    QString m_deviceType;
    QString m_osInfo;
    int m_timeoutMs = DefaultTimeoutMs;
    quint64 m_nextId = 0;
    quint64 m_reportingId = 0;
};

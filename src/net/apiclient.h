#pragma once

// Client of the news and user service: news, keywords, health and the account requests.
// Every operation returns at once; its result arrives later as a signal. Any number of
// requests may be in flight: each reply carries its own request type and its own time-out.

#include "net/newsdata.h"
#include "net/requestkit.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;

class ApiClient : public QObject {
    Q_OBJECT
public:
    explicit ApiClient(QObject *parent = nullptr);
    ~ApiClient() override;

    // Stored with a trailing "/"; request paths follow it directly.
    void setBaseUrl(const QString &url);
    void setApiKey(const QString &apiKey);
    // A session token replaces the access-key and device headers; an empty one turns them back on.
    void setSessionToken(const QString &token);
    void setDeviceInfo(const QString &deviceId, const QString &deviceName, const QString &deviceType,
                       const QString &osInfo, const QString &appVersion);

    QString baseUrl() const { return m_baseUrl; }
    QString apiKey() const { return m_apiKey; }
    QString sessionToken() const { return m_sessionToken; }
    QString deviceId() const { return m_deviceId; }
    int timeout() const { return m_timeoutMs; }
    // The request type of the failure being reported; read it in a slot connected to
    // errorOccurred, networkError or authenticationFailed to tell whose request failed.
    QString failedRequestType() const { return m_failedRequestType; }
    // The id (as the request operation returned it) of the request whose reply or failure
    // is being reported right now; 0 outside of such a signal. A receiver that keeps the id
    // of the request it is waiting for drops every other reply.
    quint64 requestId() const { return m_reportingId; }
    // A reply body larger than this is refused while it downloads: no real page comes near it.
    // Sign-in and account replies have the smaller requestkit::kMaxSignInReplyBytes.
    static constexpr qint64 kMaxReplyBytes = 8 * 1024 * 1024;
    // Timed-out requests since the last good reply.
    int consecutiveFailures() const { return m_consecutiveFailures; }
    // Requests sent and not yet answered, those whose reply is still being read included.
    int pendingRequestCount() const { return m_pending.size() + m_reading; }

    // Each returns the request's id (0 when none could be sent), the one requestId() names
    // in the signal that answers it.
    quint64 getNews(int page, int limit, const QString &keyword = QString());
    quint64 getNewsAfterId(const QString &sinceId, int limit);
    quint64 getNewsAfterTime(const QDateTime &since, int limit);
    quint64 getSelectedNews(int page, int limit);
    quint64 getInteractivePlatformNews(int page, int limit);
    quint64 searchNews(const QString &keyword);
    quint64 getKeywords();
    quint64 addKeyword(const QString &keyword, bool isActive, bool isSelected);
    quint64 updateKeyword(int keywordId, const QString &keyword, bool isActive, bool isSelected);
    quint64 deleteKeyword(int keywordId);
    quint64 healthCheck();

public slots:
    // Milliseconds; applies from the next request on.
    void setTimeout(int timeoutMs);

    // Account requests: slots, so the account dialogs can call them by name.
    void getUserInfo();
    void bindWechat(const QString &wechatId);
    void bindEmail(const QString &email);
    void generateWechatQr(const QString &wechatId);
    void verifyWechatQr(const QString &qrToken);
    void sendEmailVerification(const QString &email, const QString &codeType = QStringLiteral("register"));
    void sendEmailVerificationForReset(const QString &email,
                                       const QString &codeType = QStringLiteral("reset_password"));
    void verifyEmailCode(const QString &email, const QString &code,
                         const QString &codeType = QStringLiteral("register"));
    void registerUser(const QString &username, const QString &email, const QString &verificationCode,
                      const QString &password);
    void loginUser(const QString &username, const QString &password, const QString &deviceName = QString(),
                   const QString &deviceType = QStringLiteral("desktop"), const QString &osInfo = QString(),
                   const QString &appVersion = requestkit::appVersion());
    void resetPassword(const QString &email, const QString &verificationCode, const QString &newPassword);

signals:
    void newsReceived(const QList<NewsData> &newsList, int totalCount);
    void incrementalNewsReceived(const QList<NewsData> &newsList);
    void latestNewsReceived(const QList<NewsData> &newsList);
    void newsSearchResult(const QList<NewsData> &newsList, int totalCount);
    void selectedNewsReceived(const QList<NewsData> &newsList, int totalCount);
    void interactivePlatformNewsReceived(const QList<NewsData> &newsList, int totalCount);
    void keywordsReceived(const QList<KeywordData> &keywords);
    void keywordAdded(const KeywordData &keyword);
    void keywordUpdated(int keywordId);
    void keywordDeleted(int keywordId);
    void devicesReceived(const QList<DeviceData> &devices);
    void deviceRemoved(const QString &deviceId);
    void healthCheckResult(bool isHealthy, const QString &message);
    void authenticationFailed(const QString &reason);
    void authenticationRequired();
    void deviceLimitExceeded(const QString &message);
    void sessionTokenUpdated(const QString &sessionToken);
    void userInfoReceived(const QJsonObject &userInfo);
    void bindWechatResponse(bool success, const QString &message);
    void bindEmailResponse(bool success, const QString &message);
    void wechatQrGenerated(bool success, const QString &qrToken, const QString &qrCode);
    void wechatQrVerified(bool success, const QString &message);
    void emailCodeSent(bool success, const QString &message);
    void emailCodeResetSent(bool success, const QString &message);
    void emailCodeVerified(bool success, const QString &message);
    void userRegistered(bool success, const QString &message);
    void userLoggedIn(bool success, const QString &message);
    void passwordResetSent(bool success, const QString &message);
    void passwordResetCompleted(bool success, const QString &message);
    void errorOccurred(const QString &errorMessage);
    void networkError(const QString &errorMessage);

private slots:
    void handleNetworkReply();
    void handleNetworkError(QNetworkReply::NetworkError error);

private:
    QString m_failedRequestType;
    using QueryItems = QList<QPair<QString, QString>>;
    struct Pending {
        QString requestType;
        quint64 id = 0;
        int maxItems = 0;        // a news page never brings more than was asked for
    };

    quint64 makeRequest(const QString &requestType, const QString &path, const QString &method,
                        const QJsonObject &body = QJsonObject(), int maxItems = 0);
    quint64 getNewsList(const QString &requestType, const QueryItems &query, int maxItems);
    // The text of a news or keyword reply that says it failed, or is not the list it must be;
    // empty for a good one.
    static QString listFailure(const QString &requestType, const jsonreader::Value &root);
    void processError(QNetworkReply *reply, QNetworkReply::NetworkError error, const QString &requestType);
    void dispatchReply(QNetworkReply *reply, const Pending &pending, const jsonreader::Value &root);
    // A news list is read off the GUI thread: however the server built it, the window
    // keeps answering. The answer goes out when it is read, by its request.
    struct ReadList;
    void readListAway(const Pending &pending, const QByteArray &body);
    void answerList(const Pending &pending, const ReadList &read);
    void adoptReplyToken(const QString &requestType, const QString &token);
    // The (success, message) answer of an account request; false when the type has none.
    bool emitAccountAnswer(const QString &requestType, bool success, const QString &message);
    void saveSessionToken();

    QNetworkAccessManager *m_networkManager = nullptr;
    QString m_baseUrl;
    QString m_apiKey;
    QString m_deviceId;
    QString m_deviceName;
    QString m_deviceType = QStringLiteral("desktop");
    QString m_osInfo;
    QString m_appVersion = requestkit::appVersion();
    QString m_sessionToken;
    int m_timeoutMs = 10000;
    QHash<QNetworkReply *, Pending> m_pending;
    int m_consecutiveFailures = 0;
    quint64 m_nextId = 0;
    quint64 m_reportingId = 0;
    int m_reading = 0;
};

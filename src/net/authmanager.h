#pragma once

// Client of the server's sign-in and session endpoints ("/auth/..."): sign-in with
// e-mail and password or with the access key, registration, e-mail codes, password
// reset, the periodic session validation, and the stored sign-in data.

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QMetaType>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QTimer;

// A fixed underlying type: a value outside the four below (a queued or by-name signal may
// carry one) is still a defined AuthStatus, which readers take as none of the four.
enum AuthStatus : int {
    NotAuthenticated = 0,
    Authenticated = 1,
    SessionExpired = 2,
    AuthenticationError = 3
};
Q_DECLARE_METATYPE(AuthStatus)

// The signed-in user as this client holds it.
struct UserInfo {
    int userId = 0;
    QString username;
    QString email;
    QString apiKey;
    QString sessionToken;
    QString deviceId;
    int maxDevices = 2;
    bool deviceLimitEnabled = true;
};

// The stored sign-in data (settings keys "Auth/..." and "API/Key").
struct AuthConfig {
    int loginMethod = 0; // 0 e-mail and password, 1 access key
    QString username;
    QString email;
    QString password; // plain in memory only
    QString apiKey;
    QString sessionToken;
    QString deviceId;
    bool autoLogin = true;
    QDateTime lastLoginTime;
};

class AuthManager : public QObject {
    Q_OBJECT
public:
    explicit AuthManager(QObject *parent = nullptr);
    ~AuthManager() override;

    bool login(const QString &username, const QString &password, const QString &email,
               const QString &verificationCode);
    bool verifyApiKey(const QString &apiKey);
    bool registerUser(const QString &username, const QString &email, const QString &password,
                      const QString &verificationCode);
    bool sendVerificationCode(const QString &email, const QString &codeType);
    bool resetPassword(const QString &email, const QString &verificationCode, const QString &newPassword);

    UserInfo getCurrentUser() const;
    bool isAuthenticated() const;
    bool isSessionValid() const;

    void loadAuthConfig();
    void saveAuthConfig();
    AuthConfig getAuthConfig() const;
    bool autoLogin();
    void logout();

    // Replaces the network access manager (not owned when given); null makes every request
    // operation fail as "no request could be made".
    void setNetworkAccessManager(QNetworkAccessManager *manager);
    // Request time-out in ms; 0 (the default) takes "API/Timeout" at each request.
    void setRequestTimeoutMs(int ms);
    int requestTimeoutMs() const;
    // Whether the last failure of a request was the service's own refusal (an answer saying no,
    // or HTTP 4xx but 408 and 429), not a service out of reach (no connection, no answer in
    // time, a server error, no request made).
    bool lastFailureRefused() const;
    // The pause between automatic sign-in attempts; blocks the thread unless replaced.
    void setPauseFunction(std::function<void(int ms)> pause);

public slots:
    bool validateSession();
    // A session token rotated elsewhere (the news client) becomes this client's too.
    void adoptSessionToken(const QString &sessionToken);

signals:
    void loginFinished(bool success, const QString &message);
    void registrationFinished(bool success, const QString &message);
    void verificationCodeSent(bool success, const QString &message);
    void passwordResetFinished(bool success, const QString &message);
    void sessionExpired();
    void authStatusChanged(AuthStatus status);
    // The session validation brought a new token: every holder of the old one must take it.
    void sessionTokenUpdated(const QString &sessionToken);

private slots:
    void onLoginReplyFinished();
    void onRegistrationReplyFinished();
    void onVerificationCodeReplyFinished();
    void onPasswordResetReplyFinished();
    void onApiKeyReplyFinished();
    void onSessionValidationReplyFinished();
    void onNetworkError(QNetworkReply::NetworkError error);

private:
    QNetworkReply *createRequest(const QString &path, const QJsonObject &body);
    QNetworkReply *createApiKeyRequest(const QString &path, const QJsonObject &body, const QString &apiKey);
    QNetworkReply *createAuthenticatedRequest(const QString &path, const QJsonObject &body);
    QNetworkReply *sendRequest(const QString &path, const QJsonObject &body, const QMap<QString, QString> &headers);
    QMap<QString, QString> getDeviceHeaders() const;
    QMap<QString, QString> getAuthHeaders() const;
    void watchReply(QNetworkReply *reply, void (AuthManager::*slot)());
    // Watches reply with slot; without a reply ("网络请求失败") tells failed and returns false.
    bool send(QNetworkReply *reply, void (AuthManager::*slot)(), void (AuthManager::*failed)(bool, const QString &));
    QString failureText(QNetworkReply *reply) const;
    // Takes the sender reply (deleted later); true with its JSON when it succeeded, else reports
    // an unreported failure through fail.
    bool readReply(QJsonObject *root, const std::function<void(const QString &)> &fail);
    void reportPlainOutcome(const QJsonObject &root, void (AuthManager::*signal)(bool, const QString &));

    void processLoginResponse(const QJsonObject &root);
    void processApiKeyResponse(const QJsonObject &root);
    void processRegistrationResponse(const QJsonObject &root);
    void processSessionValidationResponse(const QJsonObject &root);
    void setStatus(AuthStatus newStatus);
    void startSession();
    bool isStale(QNetworkReply *reply) const;
    bool runAttempts(const std::function<bool()> &operation, bool *networkLikeGiveUp);

    QPointer<QNetworkAccessManager> networkManager;
    AuthConfig authConfig;
    UserInfo currentUser;
    AuthStatus status = NotAuthenticated;
    QString deviceId;
    QString deviceName;
    QString deviceType;
    QString osInfo;
    QString appVersion;
    QString serverUrl;
    int sessionTimeoutHours = 24;
    QDateTime sessionStart;
    QTimer *sessionTimer = nullptr;
    QString pendingPassword;
    // The e-mail of the last registration sent, for a reply that does not repeat it.
    QString pendingRegistrationEmail;
    QString lastError;
    bool refused = false; // of the last failure: see lastFailureRefused

    // What the settings hold as far as this client knows: a save writes only what differs.
    AuthConfig storedConfig;
    int storedSessionTimeoutHours = 24;
    bool configLoaded = false;
    int timeoutOverrideMs = 0;
    // Bumped when a session ends or a new one starts; a validation answers for one generation.
    int sessionGeneration = 0;
    std::function<void(int)> pauseFunction;
};

#include "authmanager.h"

#include "app/clock.h"
#include "app/configmanager.h"
#include "app/deviceinfo.h"
#include "net/jsonreader.h"
#include "net/requestkit.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace {

const char kNoRequest[] = "网络请求失败";
const char kTimedOut[] = "请求超时";
const char kNoUserData[] = "登录失败：服务器未返回用户信息";

QString base64Utf8(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

bool looksLikeNetworkFailure(const QString &text)
{
    for (const char *word : {"网络", "network", "connection", "timeout"})
        if (text.contains(QString::fromUtf8(word), Qt::CaseInsensitive))
            return true;
    return false;
}

QJsonObject parseObject(const QByteArray &body)
{
    return jsonreader::read(body).object();
}

} // namespace

AuthManager::AuthManager(QObject *parent)
    : QObject(parent)
    , networkManager(new QNetworkAccessManager(this))
    , deviceId(DeviceInfo::generateDeviceId())
    , deviceName(DeviceInfo::getDeviceName())
    , deviceType(DeviceInfo::getDeviceType())
    , osInfo(DeviceInfo::getOsInfo())
    , appVersion(requestkit::appVersion())
    , sessionTimer(new QTimer(this))
    , pauseFunction([](int ms) { QThread::msleep(ulong(ms)); })
{
    qRegisterMetaType<AuthStatus>("AuthStatus");
    sessionTimer->setObjectName(QStringLiteral("sessionTimer"));
    sessionTimer->setInterval(30 * 60 * 1000);
    sessionTimer->setSingleShot(false);
    connect(sessionTimer, &QTimer::timeout, this, &AuthManager::validateSession);
}

AuthManager::~AuthManager()
{
    sessionTimer->stop();
}

void AuthManager::setNetworkAccessManager(QNetworkAccessManager *manager)
{
    if (networkManager && networkManager->parent() == this && networkManager != manager)
        networkManager->deleteLater();
    networkManager = manager;
}

void AuthManager::setRequestTimeoutMs(int ms)
{
    timeoutOverrideMs = qMax(0, ms);
}

bool AuthManager::lastFailureRefused() const
{
    return refused;
}

int AuthManager::requestTimeoutMs() const
{
    if (timeoutOverrideMs > 0)
        return timeoutOverrideMs;
    return ConfigManager::instance()->getTimeout() * 1000;
}

void AuthManager::setPauseFunction(std::function<void(int)> pause)
{
    pauseFunction = pause ? std::move(pause) : [](int ms) { QThread::msleep(ulong(ms)); };
}

// ---- request builders -------------------------------------------------------------------

QMap<QString, QString> AuthManager::getDeviceHeaders() const
{
    QMap<QString, QString> headers;
    headers.insert(QStringLiteral("X-Device-ID"), deviceId);
    headers.insert(QStringLiteral("X-Device-Name"), deviceName);
    headers.insert(QStringLiteral("X-Device-Type"), deviceType);
    headers.insert(QStringLiteral("X-OS-Info"), osInfo);
    headers.insert(QStringLiteral("X-App-Version"), appVersion);
    return headers;
}

QMap<QString, QString> AuthManager::getAuthHeaders() const
{
    QMap<QString, QString> headers = getDeviceHeaders();
    if (!authConfig.sessionToken.isEmpty())
        headers.insert(QStringLiteral("X-Session-Token"), authConfig.sessionToken);
    else if (!authConfig.apiKey.isEmpty())
        headers.insert(QStringLiteral("X-API-Key"), authConfig.apiKey);
    return headers;
}

QNetworkReply *AuthManager::sendRequest(const QString &path, const QJsonObject &body,
                                        const QMap<QString, QString> &headers)
{
    if (!networkManager)
        return nullptr;
    // The settings dialog may move the server while the program runs; the news and stock
    // clients follow at once, and a sign-in or validation sent to the old address would fail
    // (or bring that server's token) until the next start.
    if (configLoaded)
        serverUrl = ConfigManager::instance()->getServerUrl();
    // A stored address may end with "/": never send "//auth/...".
    QNetworkRequest request = requestkit::jsonRequest(requestkit::joinUrl(serverUrl, path));
    for (auto it = headers.constBegin(); it != headers.constEnd(); ++it)
        requestkit::setHeader(request, it.key().toUtf8().constData(), it.value());

    QNetworkReply *reply = body.isEmpty()
        ? networkManager->get(request)
        : networkManager->post(request, QJsonDocument(body).toJson(QJsonDocument::Indented));
    if (!reply)
        return nullptr;
    reply->setProperty("endpoint", path);
    return reply;
}

QNetworkReply *AuthManager::createRequest(const QString &path, const QJsonObject &body)
{
    return sendRequest(path, body, getDeviceHeaders());
}

QNetworkReply *AuthManager::createApiKeyRequest(const QString &path, const QJsonObject &body, const QString &apiKey)
{
    QMap<QString, QString> headers = getDeviceHeaders();
    headers.insert(QStringLiteral("X-API-Key"), apiKey);
    return sendRequest(path, body, headers);
}

QNetworkReply *AuthManager::createAuthenticatedRequest(const QString &path, const QJsonObject &body)
{
    return sendRequest(path, body, getAuthHeaders());
}

bool AuthManager::send(QNetworkReply *reply, void (AuthManager::*slot)(),
                       void (AuthManager::*failed)(bool, const QString &))
{
    if (!reply) {
        refused = false;
        (this->*failed)(false, QString::fromUtf8(kNoRequest));
        return false;
    }
    watchReply(reply, slot);
    return true;
}

void AuthManager::watchReply(QNetworkReply *reply, void (AuthManager::*slot)())
{
    connect(reply, &QNetworkReply::finished, this, slot);
    connect(reply, &QNetworkReply::errorOccurred, this, &AuthManager::onNetworkError);
    // A server that accepts and never answers must not leave a sign-in waiting for ever.
    requestkit::abortAfter(reply, requestTimeoutMs());
    requestkit::limitSize(reply, requestkit::kMaxSignInReplyBytes);
}

// ---- requests ---------------------------------------------------------------------------

bool AuthManager::login(const QString &username, const QString &password, const QString &email,
                        const QString &verificationCode)
{
    pendingPassword = password;
    QJsonObject body;
    body.insert(QStringLiteral("username"), username);
    body.insert(QStringLiteral("password"), base64Utf8(password));
    body.insert(QStringLiteral("device_name"), deviceName);
    body.insert(QStringLiteral("device_type"), deviceType);
    body.insert(QStringLiteral("os_info"), osInfo);
    body.insert(QStringLiteral("app_version"), appVersion);
    if (!email.isEmpty() && !verificationCode.isEmpty()) {
        body.insert(QStringLiteral("email"), email);
        body.insert(QStringLiteral("verification_code"), verificationCode);
    }
    QNetworkReply *reply = createRequest(QStringLiteral("/auth/login"), body);
    if (!reply) {
        pendingPassword.clear();
        lastError = QString::fromUtf8(kNoRequest);
    }
    return send(reply, &AuthManager::onLoginReplyFinished, &AuthManager::loginFinished);
}

bool AuthManager::verifyApiKey(const QString &apiKey)
{
    QJsonObject body;
    body.insert(QStringLiteral("api_key"), apiKey);
    // The stored key changes only when the server accepts one: a refused key never replaces it.
    return send(createApiKeyRequest(QStringLiteral("/auth/verify_apikey"), body, apiKey),
                &AuthManager::onApiKeyReplyFinished, &AuthManager::loginFinished);
}

bool AuthManager::registerUser(const QString &username, const QString &email, const QString &password,
                               const QString &verificationCode)
{
    QJsonObject body;
    body.insert(QStringLiteral("username"), username);
    body.insert(QStringLiteral("email"), email);
    body.insert(QStringLiteral("password"), base64Utf8(password));
    body.insert(QStringLiteral("verification_code"), verificationCode);
    pendingRegistrationEmail = email;
    return send(createRequest(QStringLiteral("/auth/register"), body),
                &AuthManager::onRegistrationReplyFinished, &AuthManager::registrationFinished);
}

bool AuthManager::sendVerificationCode(const QString &email, const QString &codeType)
{
    QJsonObject body;
    body.insert(QStringLiteral("email"), email);
    body.insert(QStringLiteral("code_type"), codeType);
    return send(createRequest(QStringLiteral("/auth/send_verification_code"), body),
                &AuthManager::onVerificationCodeReplyFinished, &AuthManager::verificationCodeSent);
}

bool AuthManager::resetPassword(const QString &email, const QString &verificationCode, const QString &newPassword)
{
    QJsonObject body;
    body.insert(QStringLiteral("email"), email);
    body.insert(QStringLiteral("verification_code"), verificationCode);
    body.insert(QStringLiteral("new_password"), newPassword);
    return send(createRequest(QStringLiteral("/auth/reset_password"), body),
                &AuthManager::onPasswordResetReplyFinished, &AuthManager::passwordResetFinished);
}

bool AuthManager::validateSession()
{
    if (authConfig.sessionToken.isEmpty())
        return false;
    QJsonObject body;
    body.insert(QStringLiteral("session_token"), authConfig.sessionToken);
    QNetworkReply *reply = createAuthenticatedRequest(QStringLiteral("/auth/session/validate"), body);
    if (!reply)
        return false;
    reply->setProperty("session", sessionGeneration);
    watchReply(reply, &AuthManager::onSessionValidationReplyFinished);
    return true;
}

// ---- replies ----------------------------------------------------------------------------

QString AuthManager::failureText(QNetworkReply *reply) const
{
    if (requestkit::timedOut(reply))
        return QStringLiteral("网络错误: ") + QString::fromUtf8(kTimedOut);
    if (requestkit::tooLarge(reply))
        return QStringLiteral("网络错误: ") + requestkit::tooLargeText(requestkit::kMaxSignInReplyBytes);
    QString text = QStringLiteral("网络错误: %1").arg(reply->errorString());
    if (!reply->property("bodyRead").toBool()) {
        reply->setProperty("body", reply->readAll());
        reply->setProperty("bodyRead", true);
    }
    const QByteArray body = reply->property("body").toByteArray();
    if (!body.isEmpty()) {
        QJsonParseError parseError;
        const QJsonDocument doc = jsonreader::read(body, &parseError);
        if (parseError.error == QJsonParseError::NoError) {
            const QJsonObject o = doc.object();
            QString serverText = o.value(QStringLiteral("error")).toString();
            if (serverText.isEmpty())
                serverText = o.value(QStringLiteral("message")).toString();
            if (!serverText.isEmpty())
                text = serverText;
        }
    }
    return text;
}

void AuthManager::onNetworkError(QNetworkReply::NetworkError error)
{
    Q_UNUSED(error)
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply || reply->property("errorProcessed").toBool())
        return;
    const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (httpStatus >= 400 && httpStatus <= 499)
        return; // the reply slot reports these with the server's text
    const QString text = failureText(reply);
    lastError = text;
    refused = false;
    reply->setProperty("errorProcessed", true);
    const QString endpoint = reply->property("endpoint").toString();
    if (endpoint.contains(QLatin1String("login")) || endpoint.contains(QLatin1String("verify_apikey"))) {
        pendingPassword.clear();
        emit loginFinished(false, text);
    } else if (endpoint.contains(QLatin1String("register"))) {
        emit registrationFinished(false, text);
    } else if (endpoint.contains(QLatin1String("verification"))) {
        emit verificationCodeSent(false, text);
    } else if (endpoint.contains(QLatin1String("session"))) {
        if (!isStale(reply))
            emit sessionExpired();
    } else if (endpoint == QLatin1String("/auth/reset_password")) {
        emit passwordResetFinished(false, text);
    }
}

bool AuthManager::readReply(QJsonObject *root, const std::function<void(const QString &)> &fail)
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return false;
    reply->deleteLater();
    if (reply->property("errorProcessed").toBool())
        return false;
    if (reply->error() != QNetworkReply::NoError) {
        // Only HTTP 400 to 499 get here: the error handler reported everything else.
        const QString text = failureText(reply);
        reply->setProperty("errorProcessed", true);
        const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // "Too slow" and "too often" say nothing about the credentials.
        refused = httpStatus != 408 && httpStatus != 429;
        fail(text);
        return false;
    }
    refused = true; // whatever fails from here on, the service has said so
    *root = parseObject(reply->readAll());
    return true;
}

void AuthManager::onLoginReplyFinished()
{
    QJsonObject root;
    if (readReply(&root, [this](const QString &text) {
            lastError = text;
            pendingPassword.clear();
            emit loginFinished(false, text);
        }))
        processLoginResponse(root);
}

void AuthManager::onApiKeyReplyFinished()
{
    QJsonObject root;
    if (readReply(&root, [this](const QString &text) {
            lastError = text;
            emit loginFinished(false, text);
        }))
        processApiKeyResponse(root);
}

void AuthManager::onRegistrationReplyFinished()
{
    QJsonObject root;
    if (readReply(&root, [this](const QString &text) { emit registrationFinished(false, text); }))
        processRegistrationResponse(root);
}

void AuthManager::onVerificationCodeReplyFinished()
{
    QJsonObject root;
    if (readReply(&root, [this](const QString &text) { emit verificationCodeSent(false, text); }))
        reportPlainOutcome(root, &AuthManager::verificationCodeSent);
}

void AuthManager::onPasswordResetReplyFinished()
{
    QJsonObject root;
    if (readReply(&root, [this](const QString &text) { emit passwordResetFinished(false, text); }))
        reportPlainOutcome(root, &AuthManager::passwordResetFinished);
}

void AuthManager::onSessionValidationReplyFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    // The answer for a session that has ended since (sign-out, or a new sign-in) changes nothing.
    const bool stale = reply && isStale(reply);
    QJsonObject root;
    if (readReply(&root, [this, stale](const QString &) {
            if (!stale)
                emit sessionExpired();
        })
        && !stale)
        processSessionValidationResponse(root);
}

bool AuthManager::isStale(QNetworkReply *reply) const
{
    return reply->property("session").toInt() != sessionGeneration;
}

void AuthManager::reportPlainOutcome(const QJsonObject &root, void (AuthManager::*signal)(bool, const QString &))
{
    if (root.value(QStringLiteral("success")).toBool(false))
        emit(this->*signal)(true, root.value(QStringLiteral("message")).toString());
    else
        emit(this->*signal)(false, root.value(QStringLiteral("error")).toString());
}

// ---- reply processing -------------------------------------------------------------------

void AuthManager::startSession()
{
    ++sessionGeneration;
    status = Authenticated;
    sessionStart = Clock::now();
    sessionTimer->start();
}

void AuthManager::setStatus(AuthStatus newStatus)
{
    status = newStatus;
    emit authStatusChanged(newStatus);
}

void AuthManager::processLoginResponse(const QJsonObject &root)
{
    if (!root.value(QStringLiteral("success")).toBool(false)) {
        pendingPassword.clear();
        emit loginFinished(false, root.value(QStringLiteral("error")).toString());
        return;
    }
    // A "success" without the account is no sign-in, and must not wipe the stored credentials.
    const QJsonValue dataValue = root.value(QStringLiteral("data"));
    const QJsonObject d = dataValue.toObject();
    if (!dataValue.isObject() || d.value(QStringLiteral("user_id")).toInt(0) <= 0) {
        pendingPassword.clear();
        lastError = QString::fromUtf8(kNoUserData);
        emit loginFinished(false, lastError);
        return;
    }

    UserInfo user;
    user.userId = d.value(QStringLiteral("user_id")).toInt(0);
    user.username = d.value(QStringLiteral("username")).toString();
    user.email = d.value(QStringLiteral("email")).toString();
    user.apiKey = d.value(QStringLiteral("api_key")).toString();
    user.sessionToken = d.value(QStringLiteral("session_token")).toString();
    user.deviceId = d.value(QStringLiteral("device_id")).toString();
    user.maxDevices = d.value(QStringLiteral("max_devices")).toInt(2);
    user.deviceLimitEnabled = d.value(QStringLiteral("device_limit_enabled")).toBool(true);
    currentUser = user;

    authConfig.loginMethod = 0;
    authConfig.username = user.username;
    authConfig.email = user.email;
    authConfig.password = pendingPassword;
    authConfig.apiKey = user.apiKey;
    authConfig.sessionToken = user.sessionToken;
    authConfig.lastLoginTime = Clock::now();
    saveAuthConfig();
    pendingPassword.clear();

    startSession();
    emit authStatusChanged(Authenticated);
    emit loginFinished(true, QStringLiteral("登录成功"));
}

void AuthManager::processApiKeyResponse(const QJsonObject &root)
{
    if (!root.value(QStringLiteral("success")).toBool(false)) {
        QString text = root.value(QStringLiteral("error")).toString();
        if (text.isEmpty())
            text = root.value(QStringLiteral("message")).toString();
        emit loginFinished(false, text);
        return;
    }
    QString key = root.value(QStringLiteral("api_key")).toString();
    if (key.isEmpty() && root.contains(QStringLiteral("data")))
        key = root.value(QStringLiteral("data")).toObject().value(QStringLiteral("api_key")).toString();
    if (key.isEmpty()) {
        emit loginFinished(false, QStringLiteral("未获取到API Key"));
        return;
    }

    const QString token = root.value(QStringLiteral("session_token")).toString();
    const QString replyDeviceId = root.value(QStringLiteral("device_id")).toString();
    authConfig.loginMethod = 1;
    authConfig.apiKey = key;
    authConfig.sessionToken = token;
    // Keep the stored device id when the reply names none.
    if (!replyDeviceId.isEmpty())
        authConfig.deviceId = replyDeviceId;
    authConfig.lastLoginTime = Clock::now();

    if (root.contains(QStringLiteral("user_id")))
        currentUser.userId = root.value(QStringLiteral("user_id")).toInt(0);
    if (root.contains(QStringLiteral("device_id")))
        currentUser.deviceId = replyDeviceId;
    if (root.contains(QStringLiteral("username")))
        currentUser.username = root.value(QStringLiteral("username")).toString();
    if (root.contains(QStringLiteral("email")))
        currentUser.email = root.value(QStringLiteral("email")).toString();
    currentUser.apiKey = key;
    currentUser.sessionToken = token;

    saveAuthConfig();
    startSession();
    emit authStatusChanged(Authenticated);
    emit loginFinished(true, QStringLiteral("API Key登录成功"));
}

void AuthManager::processRegistrationResponse(const QJsonObject &root)
{
    if (!root.value(QStringLiteral("success")).toBool(false)) {
        emit registrationFinished(false, root.value(QStringLiteral("error")).toString());
        return;
    }
    const QJsonObject d = root.value(QStringLiteral("data")).toObject();
    currentUser.userId = d.value(QStringLiteral("user_id")).toInt(0);
    currentUser.username = d.value(QStringLiteral("username")).toString();
    currentUser.email = d.value(QStringLiteral("email")).toString();
    currentUser.apiKey = d.value(QStringLiteral("api_key")).toString();
    currentUser.deviceId = deviceId;
    currentUser.maxDevices = 2;
    currentUser.deviceLimitEnabled = true;

    authConfig.loginMethod = 0;
    const QString username = d.value(QStringLiteral("username")).toString();
    const QString apiKey = d.value(QStringLiteral("api_key")).toString();
    const QString email = d.value(QStringLiteral("email")).toString();
    // A reply without the new account's data must not blank the stored ones.
    if (!username.isEmpty()) {
        // The stored name and e-mail must be of one account; the old account's password
        // cannot sign the new e-mail in.
        const QString newEmail = email.isEmpty() ? pendingRegistrationEmail : email;
        if (newEmail != authConfig.email)
            authConfig.password.clear();
        authConfig.username = username;
        authConfig.email = newEmail;
    }
    if (!apiKey.isEmpty())
        authConfig.apiKey = apiKey;
    authConfig.lastLoginTime = Clock::now();
    saveAuthConfig();
    emit registrationFinished(true, QStringLiteral("注册成功，请登录"));
}

void AuthManager::processSessionValidationResponse(const QJsonObject &root)
{
    if (!root.value(QStringLiteral("success")).toBool(false)) {
        status = SessionExpired;
        emit sessionExpired();
        return;
    }
    const QJsonObject d = root.value(QStringLiteral("data")).toObject();
    if (d.contains(QStringLiteral("user_id")))
        currentUser.userId = d.value(QStringLiteral("user_id")).toInt(0);
    if (d.contains(QStringLiteral("username")))
        currentUser.username = d.value(QStringLiteral("username")).toString();
    if (d.contains(QStringLiteral("device_id")))
        currentUser.deviceId = d.value(QStringLiteral("device_id")).toString();
    if (currentUser.email.isEmpty() && d.contains(QStringLiteral("email")))
        currentUser.email = d.value(QStringLiteral("email")).toString();
    // A session restored from the stored token alone still lends its key and token to the holders.
    if (currentUser.apiKey.isEmpty())
        currentUser.apiKey = authConfig.apiKey;
    sessionStart = Clock::now();
    status = Authenticated;

    const QString token = root.value(QStringLiteral("session_token")).toString();
    if (!token.isEmpty() && token != authConfig.sessionToken) {
        authConfig.sessionToken = token;
        currentUser.sessionToken = token;
        saveAuthConfig();
        emit sessionTokenUpdated(token);
    } else {
        currentUser.sessionToken = authConfig.sessionToken;
    }
    emit authStatusChanged(Authenticated);
}

void AuthManager::adoptSessionToken(const QString &sessionToken)
{
    if (sessionToken.isEmpty() || sessionToken == authConfig.sessionToken)
        return;
    authConfig.sessionToken = sessionToken;
    if (currentUser.userId > 0)
        currentUser.sessionToken = sessionToken;
    saveAuthConfig();
}

// ---- state ------------------------------------------------------------------------------

UserInfo AuthManager::getCurrentUser() const
{
    return currentUser;
}

bool AuthManager::isAuthenticated() const
{
    return status == Authenticated && currentUser.userId > 0;
}

bool AuthManager::isSessionValid() const
{
    if (!sessionStart.isValid())
        return false;
    return Clock::now() < sessionStart.addSecs(qint64(sessionTimeoutHours) * 3600);
}

AuthConfig AuthManager::getAuthConfig() const
{
    return authConfig;
}

void AuthManager::loadAuthConfig()
{
    ConfigManager *cm = ConfigManager::instance();
    AuthConfig c;
    c.loginMethod = cm->getLoginMethod();
    c.username = cm->getUsername();
    c.email = cm->getEmail();
    c.password = cm->getPassword();
    c.apiKey = cm->getApiKey();
    c.sessionToken = cm->getSessionToken();
    c.deviceId = cm->getDeviceId();
    c.autoLogin = cm->getAutoLogin();
    c.lastLoginTime = cm->getLastLoginTime();
    serverUrl = cm->getServerUrl();
    sessionTimeoutHours = cm->getSessionTimeoutHours();

    authConfig = c;
    storedConfig = c;
    storedSessionTimeoutHours = sessionTimeoutHours;
    configLoaded = true;

    if (authConfig.deviceId != deviceId) {
        authConfig.deviceId = deviceId;
        saveAuthConfig();
    }
}

void AuthManager::saveAuthConfig()
{
    ConfigManager *cm = ConfigManager::instance();
    // Only what this client changed goes back: a key edited in the settings dialog or a token
    // rotated by the news client in the meantime stays as they wrote it.
    const bool all = !configLoaded;
    const AuthConfig &was = storedConfig;
    const AuthConfig &now = authConfig;
    if (all || now.loginMethod != was.loginMethod)
        cm->setLoginMethod(now.loginMethod);
    if (all || now.username != was.username)
        cm->setUsername(now.username);
    if (all || now.email != was.email)
        cm->setEmail(now.email);
    const bool deviceIdChanged = all || now.deviceId != was.deviceId;
    // The device id goes first: the stored password may be keyed to it.
    if (deviceIdChanged)
        cm->setDeviceId(now.deviceId);
    if (all || now.password != was.password || (deviceIdChanged && !now.password.isEmpty()))
        cm->setPassword(now.password);
    if (all || now.apiKey != was.apiKey)
        cm->setApiKey(now.apiKey);
    if (all || now.sessionToken != was.sessionToken)
        cm->setSessionToken(now.sessionToken);
    if (all || now.autoLogin != was.autoLogin)
        cm->setAutoLogin(now.autoLogin);
    if (all || now.lastLoginTime != was.lastLoginTime)
        cm->setLastLoginTime(now.lastLoginTime);
    if (all || sessionTimeoutHours != storedSessionTimeoutHours)
        cm->setSessionTimeoutHours(sessionTimeoutHours);
    cm->sync();
    storedConfig = authConfig;
    storedSessionTimeoutHours = sessionTimeoutHours;
    configLoaded = true;
}

bool AuthManager::runAttempts(const std::function<bool()> &operation, bool *networkLikeGiveUp)
{
    *networkLikeGiveUp = false;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        if (attempt > 1)
            pauseFunction(1000);
        lastError.clear();
        if (operation())
            return true;
        pauseFunction(100);
        const QString text = lastError;
        if (!looksLikeNetworkFailure(text))
            return false;
        if (attempt == 3) {
            emit loginFinished(false, QStringLiteral("网络连接失败，已重试%1次。\n错误：%2\n请检查网络连接后重试。")
                                          .arg(2)
                                          .arg(text));
            setStatus(NotAuthenticated);
            *networkLikeGiveUp = true;
        }
    }
    return false;
}

bool AuthManager::autoLogin()
{
    if (!authConfig.autoLogin) {
        setStatus(NotAuthenticated);
        return false;
    }
    bool gaveUp = false;
    if (authConfig.loginMethod == 0 && !authConfig.email.isEmpty() && !authConfig.password.isEmpty()) {
        const QString email = authConfig.email;
        const QString password = authConfig.password;
        if (runAttempts([&] { return login(email, password, QString(), QString()); }, &gaveUp))
            return true;
        if (gaveUp)
            return false;
    }
    if (authConfig.loginMethod == 1 && !authConfig.apiKey.isEmpty()) {
        const QString key = authConfig.apiKey;
        if (runAttempts([&] { return verifyApiKey(key); }, &gaveUp))
            return true;
        if (gaveUp)
            return false;
    }
    if (authConfig.sessionToken.isEmpty()) {
        setStatus(NotAuthenticated);
        return false;
    }
    if (runAttempts([&] { return validateSession(); }, &gaveUp))
        return true;
    if (!gaveUp)
        setStatus(NotAuthenticated);
    return false;
}

void AuthManager::logout()
{
    ++sessionGeneration;
    status = NotAuthenticated;
    currentUser = UserInfo();
    sessionStart = QDateTime();
    sessionTimer->stop();
    authConfig.password.clear();
    authConfig.sessionToken.clear();
    authConfig.lastLoginTime = QDateTime();
    saveAuthConfig();
    emit authStatusChanged(NotAuthenticated);
}

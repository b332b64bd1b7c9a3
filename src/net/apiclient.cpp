#include "apiclient.h"

#include "app/configmanager.h"
#include "net/requestkit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>

namespace {

const QString kNewsPath = QStringLiteral("newsapi/news");

// Every value is percent-encoded, so "+", "&", "#", "%" and non-ASCII text reach the server as typed.
QString encodeQuery(const QList<QPair<QString, QString>> &items)
{
    QString out;
    for (const auto &item : items) {
        if (!out.isEmpty())
            out += QLatin1Char('&');
        out += QString::fromLatin1(QUrl::toPercentEncoding(item.first)) + QLatin1Char('=')
               + QString::fromLatin1(QUrl::toPercentEncoding(item.second));
    }
    return out;
}

// A null array would drop the header; an empty value is still sent.
bool isKeywordChange(const QString &type)
{
    return type == QLatin1String("addKeyword") || type == QLatin1String("updateKeyword")
           || type == QLatin1String("deleteKeyword");
}

int keywordIdFromUrl(const QUrl &url)
{
    static const QRegularExpression re(QStringLiteral("keywords/(\\d+)"));
    const QRegularExpressionMatch m = re.match(url.toString());
    if (!m.hasMatch())
        return -1;
    bool ok = false;
    const int id = m.captured(1).toInt(&ok);
    return ok ? id : -1;
}

// The body's non-empty "error" text, else the fallback.
QString errorText(const QByteArray &body, const QString &fallback)
{
    if (body.isEmpty())
        return fallback;
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    const QString text = doc.object().value(QLatin1String("error")).toString();
    return text.isEmpty() ? fallback : text;
}

} // namespace

ApiClient::ApiClient(QObject *parent)
    : QObject(parent)
    , m_networkManager(new QNetworkAccessManager(this))
{
    m_networkManager->setProxy(QNetworkProxy::NoProxy);
    // The signals carry these; queued and by-name connections need them registered.
    registerNewsMetaTypes();
}

ApiClient::~ApiClient()
{
    // Aborting delivers the reply's signals at once; this object is half gone by now and
    // its owner may be too, so nothing of it may run or be emitted for these replies.
    const auto replies = m_pending.keys();
    m_pending.clear();
    requestkit::dropReplies(replies, this);
}

void ApiClient::setBaseUrl(const QString &url)
{
    m_baseUrl = url.endsWith(QLatin1Char('/')) ? url : url + QLatin1Char('/');
}

void ApiClient::setApiKey(const QString &apiKey) { m_apiKey = apiKey; }
void ApiClient::setSessionToken(const QString &token) { m_sessionToken = token; }

void ApiClient::setDeviceInfo(const QString &deviceId, const QString &deviceName, const QString &deviceType,
                              const QString &osInfo, const QString &appVersion)
{
    m_deviceId = deviceId;
    m_deviceName = deviceName;
    m_deviceType = deviceType;
    m_osInfo = osInfo;
    m_appVersion = appVersion;
}

void ApiClient::setTimeout(int timeoutMs) { m_timeoutMs = timeoutMs; }

// --- news, keywords, health ---

void ApiClient::getNewsList(const QString &requestType, const QueryItems &query)
{
    makeRequest(requestType, kNewsPath + QLatin1Char('?') + encodeQuery(query), QStringLiteral("GET"));
}

void ApiClient::getNews(int page, int limit, const QString &keyword)
{
    QueryItems q{{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("limit"), QString::number(limit)}};
    if (!keyword.isEmpty())
        q.append({QStringLiteral("keyword"), keyword});
    getNewsList(QStringLiteral("getNews"), q);
}

void ApiClient::getNewsAfterId(const QString &sinceId, int limit)
{
    getNewsList(QStringLiteral("getNewsAfterId"),
                {{QStringLiteral("limit"), QString::number(limit)}, {QStringLiteral("since_id"), sinceId}});
}

void ApiClient::getNewsAfterTime(const QDateTime &since, int limit)
{
    getNewsList(QStringLiteral("getNewsAfterTime"),
                {{QStringLiteral("limit"), QString::number(limit)},
                 {QStringLiteral("since_timestamp"), QString::number(since.toSecsSinceEpoch())}});
}

void ApiClient::getSelectedNews(int page, int limit)
{
    getNewsList(QStringLiteral("getSelectedNews"),
                {{QStringLiteral("page"), QString::number(page)},
                 {QStringLiteral("limit"), QString::number(limit)},
                 {QStringLiteral("selected_only"), QStringLiteral("true")}});
}

void ApiClient::getInteractivePlatformNews(int page, int limit)
{
    getNewsList(QStringLiteral("getInteractivePlatformNews"),
                {{QStringLiteral("page"), QString::number(page)},
                 {QStringLiteral("limit"), QString::number(limit)},
                 {QStringLiteral("interactive_platform_only"), QStringLiteral("true")}});
}

void ApiClient::searchNews(const QString &keyword)
{
    getNewsList(QStringLiteral("searchNews"),
                {{QStringLiteral("keyword"), keyword}, {QStringLiteral("limit"), QStringLiteral("100")}});
}

void ApiClient::getKeywords()
{
    makeRequest(QStringLiteral("getKeywords"), QStringLiteral("newsapi/keywords"), QStringLiteral("GET"));
}

void ApiClient::addKeyword(const QString &keyword, bool isActive, bool isSelected)
{
    makeRequest(QStringLiteral("addKeyword"), QStringLiteral("newsapi/keywords"), QStringLiteral("POST"),
                {{QStringLiteral("keyword"), keyword},
                 {QStringLiteral("is_active"), isActive},
                 {QStringLiteral("is_selected"), isSelected}});
}

void ApiClient::updateKeyword(int keywordId, const QString &keyword, bool isActive, bool isSelected)
{
    makeRequest(QStringLiteral("updateKeyword"), QStringLiteral("newsapi/keywords/") + QString::number(keywordId),
                QStringLiteral("PUT"),
                {{QStringLiteral("keyword"), keyword},
                 {QStringLiteral("is_active"), isActive},
                 {QStringLiteral("is_selected"), isSelected}});
}

void ApiClient::deleteKeyword(int keywordId)
{
    makeRequest(QStringLiteral("deleteKeyword"), QStringLiteral("newsapi/keywords/") + QString::number(keywordId),
                QStringLiteral("DELETE"));
}

void ApiClient::healthCheck()
{
    makeRequest(QStringLiteral("healthCheck"), QStringLiteral("newsapi/health"), QStringLiteral("GET"));
}

// --- account requests ---

void ApiClient::getUserInfo()
{
    makeRequest(QStringLiteral("getUserInfo"), QStringLiteral("user/info"), QStringLiteral("GET"));
}

void ApiClient::bindWechat(const QString &wechatId)
{
    makeRequest(QStringLiteral("bindWechat"), QStringLiteral("user/bind_wechat"), QStringLiteral("POST"),
                {{QStringLiteral("wechat_id"), wechatId}});
}

void ApiClient::bindEmail(const QString &email)
{
    makeRequest(QStringLiteral("bindEmail"), QStringLiteral("user/bind_email"), QStringLiteral("POST"),
                {{QStringLiteral("email"), email}});
}

void ApiClient::generateWechatQr(const QString &wechatId)
{
    makeRequest(QStringLiteral("generateWechatQr"), QStringLiteral("user/generate_wechat_qr"),
                QStringLiteral("POST"), {{QStringLiteral("wechat_id"), wechatId}});
}

void ApiClient::verifyWechatQr(const QString &qrToken)
{
    makeRequest(QStringLiteral("verifyWechatQr"), QStringLiteral("user/verify_wechat_qr"), QStringLiteral("POST"),
                {{QStringLiteral("qr_token"), qrToken}});
}

void ApiClient::sendEmailVerification(const QString &email, const QString &codeType)
{
    makeRequest(QStringLiteral("sendEmailVerification"), QStringLiteral("auth/send_verification_code"),
                QStringLiteral("POST"), {{QStringLiteral("email"), email}, {QStringLiteral("code_type"), codeType}});
}

void ApiClient::sendEmailVerificationForReset(const QString &email, const QString &codeType)
{
    makeRequest(QStringLiteral("sendEmailVerificationForReset"), QStringLiteral("auth/send_verification_code"),
                QStringLiteral("POST"), {{QStringLiteral("email"), email}, {QStringLiteral("code_type"), codeType}});
}

void ApiClient::verifyEmailCode(const QString &email, const QString &code, const QString &codeType)
{
    makeRequest(QStringLiteral("verifyEmailCode"), QStringLiteral("auth/verify_email_code"), QStringLiteral("POST"),
                {{QStringLiteral("email"), email},
                 {QStringLiteral("code"), code},
                 {QStringLiteral("code_type"), codeType}});
}

void ApiClient::registerUser(const QString &username, const QString &email, const QString &verificationCode,
                             const QString &password)
{
    makeRequest(QStringLiteral("registerUser"), QStringLiteral("auth/register"), QStringLiteral("POST"),
                {{QStringLiteral("username"), username},
                 {QStringLiteral("email"), email},
                 {QStringLiteral("verification_code"), verificationCode},
                 {QStringLiteral("password"), password}});
}

void ApiClient::loginUser(const QString &username, const QString &password, const QString &deviceName,
                          const QString &deviceType, const QString &osInfo, const QString &appVersion)
{
    makeRequest(QStringLiteral("loginUser"), QStringLiteral("auth/login"), QStringLiteral("POST"),
                {{QStringLiteral("username"), username},
                 {QStringLiteral("password"), password},
                 {QStringLiteral("device_name"), deviceName},
                 {QStringLiteral("device_type"), deviceType},
                 {QStringLiteral("os_info"), osInfo},
                 {QStringLiteral("app_version"), appVersion}});
}

void ApiClient::resetPassword(const QString &email, const QString &verificationCode, const QString &newPassword)
{
    makeRequest(QStringLiteral("resetPassword"), QStringLiteral("auth/reset_password"), QStringLiteral("POST"),
                {{QStringLiteral("email"), email},
                 {QStringLiteral("verification_code"), verificationCode},
                 {QStringLiteral("new_password"), newPassword}});
}

// --- sending ---

void ApiClient::makeRequest(const QString &requestType, const QString &path, const QString &method,
                            const QJsonObject &body)
{
    QNetworkRequest request = requestkit::jsonRequest(requestkit::joinUrl(m_baseUrl, path));
    if (!m_sessionToken.isEmpty()) {
        requestkit::setHeader(request, "X-Session-Token", m_sessionToken);
    } else {
        if (!m_apiKey.isEmpty())
            requestkit::setHeader(request, "X-API-Key", m_apiKey);
        if (!m_deviceId.isEmpty()) {
            requestkit::setHeader(request, "X-Device-ID", m_deviceId);
            requestkit::setHeader(request, "X-Device-Name", m_deviceName);
            requestkit::setHeader(request, "X-Device-Type", m_deviceType);
            requestkit::setHeader(request, "X-OS-Info", m_osInfo);
            requestkit::setHeader(request, "X-App-Version", m_appVersion);
        }
    }

    QNetworkReply *reply = nullptr;
    if (method == QLatin1String("POST"))
        reply = m_networkManager->post(request, QJsonDocument(body).toJson(QJsonDocument::Indented));
    else if (method == QLatin1String("PUT"))
        reply = m_networkManager->put(request, QJsonDocument(body).toJson(QJsonDocument::Indented));
    else if (method == QLatin1String("DELETE"))
        reply = m_networkManager->deleteResource(request);
    else
        reply = m_networkManager->get(request);
    if (!reply) {
        m_failedRequestType = requestType;
        emit networkError(QStringLiteral("无法创建网络请求"));
        return;
    }

    m_pending.insert(reply, requestType);
    connect(reply, &QNetworkReply::finished, this, &ApiClient::handleNetworkReply, Qt::UniqueConnection);
    connect(reply, &QNetworkReply::errorOccurred, this, &ApiClient::handleNetworkError, Qt::UniqueConnection);
    requestkit::abortAfter(reply, m_timeoutMs);
}

// --- replies ---

void ApiClient::handleNetworkError(QNetworkReply::NetworkError error)
{
    if (error == QNetworkReply::NoError)
        return;
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply || !m_pending.contains(reply))
        return;
    processError(reply, error, m_pending.value(reply));
}

void ApiClient::processError(QNetworkReply *reply, QNetworkReply::NetworkError error, const QString &requestType)
{
    m_pending.remove(reply);
    m_failedRequestType = requestType;

    qWarning() << "handleNetworkError error:" << QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error)
               << reply->errorString();

    if (error == QNetworkReply::OperationCanceledError) {
        ++m_consecutiveFailures;
        if (m_consecutiveFailures >= 8)
            emit networkError(QStringLiteral("网络通讯异常: 连续%1次请求失败\n服务器地址: %2")
                                  .arg(m_consecutiveFailures)
                                  .arg(m_baseUrl));
        reply->deleteLater();
        if (requestkit::timedOut(reply)) {
            m_failedRequestType = requestType;
            emit networkError(QStringLiteral("请求超时"));
        }
        return;
    }

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString errorString = reply->errorString();
    const QByteArray body = reply->readAll();
    reply->deleteLater();

    if (status == 429) {
        emit networkError(errorText(body, QStringLiteral("请求过于频繁，请稍后再试")));
    } else if (error == QNetworkReply::ProtocolInvalidOperationError || status == 400) {
        const QString text = errorText(body, QStringLiteral("请求参数错误"));
        static const QStringList withAnswer{QStringLiteral("resetPassword"), QStringLiteral("registerUser"),
                                            QStringLiteral("loginUser"), QStringLiteral("sendEmailVerification"),
                                            QStringLiteral("sendEmailVerificationForReset"),
                                            QStringLiteral("verifyEmailCode")};
        if (withAnswer.contains(requestType))
            emitAccountAnswer(requestType, false, text);
        else if (isKeywordChange(requestType))
            emit errorOccurred(text);
        else
            emit networkError(text);
    } else if (error == QNetworkReply::AuthenticationRequiredError) {
        const QString text = errorText(body, QStringLiteral("API密钥无效，请检查配置"));
        emit authenticationFailed(text);
        // The dialog that sent it waits for its own answer.
        if (requestType == QLatin1String("generateWechatQr"))
            emit wechatQrGenerated(false, QString(), QString());
        else
            emitAccountAnswer(requestType, false, text);
    } else if (error == QNetworkReply::ContentAccessDenied) {
        const QString text = errorText(body, QStringLiteral("禁止访问"));
        if (isKeywordChange(requestType))
            emit errorOccurred(text);
        else
            emit networkError(text);
    } else if (error == QNetworkReply::ConnectionRefusedError) {
        emit networkError(QStringLiteral("连接被拒绝: %1\n服务器地址: %2").arg(errorString, m_baseUrl));
    } else if (error == QNetworkReply::HostNotFoundError) {
        emit networkError(QStringLiteral("主机未找到: %1\n服务器地址: %2").arg(errorString, m_baseUrl));
    } else if (error == QNetworkReply::TimeoutError) {
        emit networkError(QStringLiteral("连接超时: %1\n服务器地址: %2").arg(errorString, m_baseUrl));
    } else {
        emit networkError(QStringLiteral("网络错误 (%1): %2\n服务器地址: %3")
                              .arg(int(error))
                              .arg(errorString, m_baseUrl));
    }
}

void ApiClient::handleNetworkReply()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply || !m_pending.contains(reply))
        return;
    if (reply->error() != QNetworkReply::NoError) {
        processError(reply, reply->error(), m_pending.value(reply));
        return;
    }
    const QString type = m_pending.take(reply);
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400)
        return;
    m_consecutiveFailures = 0;

    const QByteArray body = reply->readAll();
    // An update or delete needs nothing from the body: 204 or an empty 200 is a success.
    if (body.trimmed().isEmpty()) {
        if (type == QLatin1String("updateKeyword")) {
            emit keywordUpdated(keywordIdFromUrl(reply->url()));
            return;
        }
        if (type == QLatin1String("deleteKeyword")) {
            emit keywordDeleted(keywordIdFromUrl(reply->url()));
            return;
        }
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        m_failedRequestType = type;
        emit errorOccurred(QStringLiteral("JSON解析错误: %1").arg(parseError.errorString()));
        return;
    }
    const QJsonObject root = doc.object();
    m_failedRequestType = type; // for a failure the reply itself reports
    dispatchReply(reply, type, root);

    const QString token = newsjson::extractSessionToken(root);
    if (!token.isEmpty() && token != m_sessionToken) {
        m_sessionToken = token;
        saveSessionToken();
        // The sign-in client validates the session with its own copy: an old token there
        // would end the session at its next validation. A sign-in announces the token it
        // accepts itself.
        if (type != QLatin1String("loginUser"))
            emit sessionTokenUpdated(token);
    }
}

void ApiClient::dispatchReply(QNetworkReply *reply, const QString &type, const QJsonObject &root)
{
    const QJsonValue data = root.value(QLatin1String("data"));
    const auto newsList = [&] { return newsjson::parseNewsList(data.toObject().value(QLatin1String("news")).toArray()); };
    const auto total = [&] {
        return data.toObject().value(QLatin1String("pagination")).toObject().value(QLatin1String("total")).toInt(0);
    };

    if (type == QLatin1String("getNews")) {
        emit newsReceived(newsList(), total());
    } else if (type == QLatin1String("getNewsAfterTime") || type == QLatin1String("getNewsAfterId")) {
        emit incrementalNewsReceived(newsList());
    } else if (type == QLatin1String("searchNews")) {
        emit newsSearchResult(newsList(), total());
    } else if (type == QLatin1String("getSelectedNews")) {
        emit selectedNewsReceived(newsList(), total());
    } else if (type == QLatin1String("getInteractivePlatformNews")) {
        emit interactivePlatformNewsReceived(newsList(), total());
    } else if (type == QLatin1String("getKeywords")) {
        emit keywordsReceived(newsjson::parseKeywordList(data.toArray()));
    } else if (type == QLatin1String("addKeyword")) {
        emit keywordAdded(newsjson::parseKeywordData(data.toObject()));
    } else if (type == QLatin1String("updateKeyword")) {
        emit keywordUpdated(keywordIdFromUrl(reply->url()));
    } else if (type == QLatin1String("deleteKeyword")) {
        emit keywordDeleted(keywordIdFromUrl(reply->url()));
    } else if (type == QLatin1String("healthCheck")) {
        const QJsonValue version = root.value(QLatin1String("version"));
        emit healthCheckResult(root.value(QLatin1String("status")).toString() == QLatin1String("ok"),
                               version.isString() ? version.toString() : QStringLiteral("未知版本"));
    } else if (type == QLatin1String("getUserInfo")) {
        emit userInfoReceived(data.toObject());
    } else {
        const bool success = root.value(QLatin1String("success")).toBool(false);
        const QJsonValue messageValue = root.value(QLatin1String("message"));
        const QString message = messageValue.isString() ? messageValue.toString() : QStringLiteral("操作完成");
        if (type == QLatin1String("generateWechatQr")) {
            emit wechatQrGenerated(success, root.value(QLatin1String("qr_token")).toString(),
                                   root.value(QLatin1String("qr_code")).toString());
        } else if (type == QLatin1String("loginUser")) {
            if (success) {
                const QJsonObject d = data.toObject();
                const QString key = d.value(QLatin1String("api_key")).toString();
                const QString device = d.value(QLatin1String("device_id")).toString();
                const QString token = d.value(QLatin1String("session_token")).toString();
                if (!key.isEmpty())
                    m_apiKey = key;
                if (!device.isEmpty())
                    m_deviceId = device;
                if (!token.isEmpty()) {
                    m_sessionToken = token;
                    emit sessionTokenUpdated(token);
                }
            }
            emit userLoggedIn(success, message);
        } else {
            emitAccountAnswer(type, success, message);
        }
    }
}

bool ApiClient::emitAccountAnswer(const QString &type, bool success, const QString &message)
{
    if (type == QLatin1String("bindWechat"))
        emit bindWechatResponse(success, message);
    else if (type == QLatin1String("bindEmail"))
        emit bindEmailResponse(success, message);
    else if (type == QLatin1String("verifyWechatQr"))
        emit wechatQrVerified(success, message);
    else if (type == QLatin1String("sendEmailVerification"))
        emit emailCodeSent(success, message);
    else if (type == QLatin1String("sendEmailVerificationForReset"))
        emit emailCodeResetSent(success, message);
    else if (type == QLatin1String("verifyEmailCode"))
        emit emailCodeVerified(success, message);
    else if (type == QLatin1String("registerUser"))
        emit userRegistered(success, message);
    else if (type == QLatin1String("loginUser"))
        emit userLoggedIn(success, message);
    else if (type == QLatin1String("resetPassword"))
        emit passwordResetCompleted(success, message);
    else
        return false;
    return true;
}

void ApiClient::saveSessionToken()
{
    if (m_sessionToken.isEmpty())
        return;
    ConfigManager::instance()->setSessionToken(m_sessionToken);
    ConfigManager::instance()->sync();
}

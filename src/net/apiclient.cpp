#include "apiclient.h"

#include "app/configmanager.h"
#include "net/reportingscope.h"
#include "net/requestkit.h"

#include "net/jsonreader.h"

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

bool isNewsList(const QString &type)
{
    return type == QLatin1String("getNews") || type == QLatin1String("getNewsAfterTime")
           || type == QLatin1String("getNewsAfterId") || type == QLatin1String("searchNews")
           || type == QLatin1String("getSelectedNews") || type == QLatin1String("getInteractivePlatformNews");
}

bool isKeywordChange(const QString &type)
{
    return type == QLatin1String("addKeyword") || type == QLatin1String("updateKeyword")
           || type == QLatin1String("deleteKeyword");
}

// The sign-in and account requests, whose replies are small.
bool isAccountRequest(const QString &type)
{
    static const QStringList account{
        QStringLiteral("getUserInfo"), QStringLiteral("bindWechat"), QStringLiteral("bindEmail"),
        QStringLiteral("generateWechatQr"), QStringLiteral("verifyWechatQr"), QStringLiteral("sendEmailVerification"),
        QStringLiteral("sendEmailVerificationForReset"), QStringLiteral("verifyEmailCode"),
        QStringLiteral("registerUser"), QStringLiteral("loginUser"), QStringLiteral("resetPassword")};
    return account.contains(type);
}

qint64 replyBound(const QString &type)
{
    return isAccountRequest(type) ? requestkit::kMaxSignInReplyBytes : ApiClient::kMaxReplyBytes;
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
    const jsonreader::Document doc(body);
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

quint64 ApiClient::getNewsList(const QString &requestType, const QueryItems &query, int maxItems)
{
    return makeRequest(requestType, kNewsPath + QLatin1Char('?') + encodeQuery(query), QStringLiteral("GET"),
                       QJsonObject(), maxItems);
}

quint64 ApiClient::getNews(int page, int limit, const QString &keyword)
{
    QueryItems q{{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("limit"), QString::number(limit)}};
    if (!keyword.isEmpty())
        q.append({QStringLiteral("keyword"), keyword});
    return getNewsList(QStringLiteral("getNews"), q, limit);
}

quint64 ApiClient::getNewsAfterId(const QString &sinceId, int limit)
{
    return getNewsList(QStringLiteral("getNewsAfterId"),
                       {{QStringLiteral("limit"), QString::number(limit)}, {QStringLiteral("since_id"), sinceId}},
                       limit);
}

quint64 ApiClient::getNewsAfterTime(const QDateTime &since, int limit)
{
    return getNewsList(QStringLiteral("getNewsAfterTime"),
                       {{QStringLiteral("limit"), QString::number(limit)},
                        {QStringLiteral("since_timestamp"), QString::number(since.toSecsSinceEpoch())}},
                       limit);
}

quint64 ApiClient::getSelectedNews(int page, int limit)
{
    return getNewsList(QStringLiteral("getSelectedNews"),
                       {{QStringLiteral("page"), QString::number(page)},
                        {QStringLiteral("limit"), QString::number(limit)},
                        {QStringLiteral("selected_only"), QStringLiteral("true")}},
                       limit);
}

quint64 ApiClient::getInteractivePlatformNews(int page, int limit)
{
    return getNewsList(QStringLiteral("getInteractivePlatformNews"),
                       {{QStringLiteral("page"), QString::number(page)},
                        {QStringLiteral("limit"), QString::number(limit)},
                        {QStringLiteral("interactive_platform_only"), QStringLiteral("true")}},
                       limit);
}

quint64 ApiClient::searchNews(const QString &keyword)
{
    return getNewsList(QStringLiteral("searchNews"),
                       {{QStringLiteral("keyword"), keyword}, {QStringLiteral("limit"), QStringLiteral("100")}}, 100);
}

quint64 ApiClient::getKeywords()
{
    return makeRequest(QStringLiteral("getKeywords"), QStringLiteral("newsapi/keywords"), QStringLiteral("GET"));
}

quint64 ApiClient::addKeyword(const QString &keyword, bool isActive, bool isSelected)
{
    return makeRequest(QStringLiteral("addKeyword"), QStringLiteral("newsapi/keywords"), QStringLiteral("POST"),
                {{QStringLiteral("keyword"), keyword},
                 {QStringLiteral("is_active"), isActive},
                 {QStringLiteral("is_selected"), isSelected}});
}

quint64 ApiClient::updateKeyword(int keywordId, const QString &keyword, bool isActive, bool isSelected)
{
    return makeRequest(QStringLiteral("updateKeyword"), QStringLiteral("newsapi/keywords/") + QString::number(keywordId),
                QStringLiteral("PUT"),
                {{QStringLiteral("keyword"), keyword},
                 {QStringLiteral("is_active"), isActive},
                 {QStringLiteral("is_selected"), isSelected}});
}

quint64 ApiClient::deleteKeyword(int keywordId)
{
    return makeRequest(QStringLiteral("deleteKeyword"), QStringLiteral("newsapi/keywords/") + QString::number(keywordId),
                QStringLiteral("DELETE"));
}

quint64 ApiClient::healthCheck()
{
    return makeRequest(QStringLiteral("healthCheck"), QStringLiteral("newsapi/health"), QStringLiteral("GET"));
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

quint64 ApiClient::makeRequest(const QString &requestType, const QString &path, const QString &method,
                               const QJsonObject &body, int maxItems)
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
        const ReportingScope unsent(this, m_reportingId, 0);
        m_failedRequestType = requestType;
        emit networkError(QStringLiteral("无法创建网络请求"));
        return 0;
    }

    Pending pending;
    pending.requestType = requestType;
    pending.id = ++m_nextId;
    pending.maxItems = maxItems;
    m_pending.insert(reply, pending);
    connect(reply, &QNetworkReply::finished, this, &ApiClient::handleNetworkReply, Qt::UniqueConnection);
    connect(reply, &QNetworkReply::errorOccurred, this, &ApiClient::handleNetworkError, Qt::UniqueConnection);
    requestkit::limitSize(reply, replyBound(requestType));
    requestkit::abortAfter(reply, m_timeoutMs);
    return pending.id;
}

// --- replies ---

void ApiClient::handleNetworkError(QNetworkReply::NetworkError error)
{
    if (error == QNetworkReply::NoError)
        return;
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply || !m_pending.contains(reply))
        return;
    processError(reply, error, m_pending.value(reply).requestType);
}

void ApiClient::processError(QNetworkReply *reply, QNetworkReply::NetworkError error, const QString &requestType)
{
    const Pending pending = m_pending.take(reply);
    const ReportingScope reporting(this, m_reportingId, pending.id);
    m_failedRequestType = requestType;

    qWarning() << "handleNetworkError error:" << QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error)
               << reply->errorString();

    if (requestkit::tooLarge(reply)) {
        reply->deleteLater();
        const QString text = requestkit::tooLargeText(replyBound(requestType));
        // The account dialogs end their wait on a transport failure, as for any other.
        if (isAccountRequest(requestType))
            emit networkError(text);
        else
            emit errorOccurred(text);
        return;
    }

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
        processError(reply, reply->error(), m_pending.value(reply).requestType);
        return;
    }
    const Pending pending = m_pending.take(reply);
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400)
        return;
    m_consecutiveFailures = 0;
    const ReportingScope reporting(this, m_reportingId, pending.id);

    const QString &type = pending.requestType;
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
    if (isNewsList(type)) {
        readListAway(pending, body);
        return;
    }
    QJsonParseError parseError;
    const jsonreader::Document doc(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        m_failedRequestType = type;
        emit errorOccurred(QStringLiteral("JSON解析错误: %1").arg(parseError.errorString()));
        return;
    }
    const jsonreader::Value root = doc.object();
    m_failedRequestType = type; // for a failure the reply itself reports
    const QString failure = listFailure(type, root);
    if (!failure.isEmpty())
        emit errorOccurred(failure);
    else
        dispatchReply(reply, pending, root);
    adoptReplyToken(type, newsjson::extractSessionToken(root));
}

struct ApiClient::ReadList {
    QString parseError;
    QString failure;
    QList<NewsData> news;
    int total = 0;
    QString token;
};

void ApiClient::readListAway(const Pending &pending, const QByteArray &body)
{
    ++m_reading;
    const QString type = pending.requestType;
    const int maxItems = pending.maxItems;
    requestkit::readAway<ReadList>(
        this,
        [body, type, maxItems] {
            ReadList read;
            QJsonParseError parseError;
            const jsonreader::Document doc(body, &parseError);
            if (parseError.error != QJsonParseError::NoError) {
                read.parseError = parseError.errorString();
                return read;
            }
            const jsonreader::Value root = doc.object();
            read.failure = listFailure(type, root);
            const jsonreader::Value data = root.value(QLatin1String("data"));
            if (read.failure.isEmpty()) {
                read.news = newsjson::parseNewsList(data.value(QLatin1String("news")), maxItems);
                read.total = data.value(QLatin1String("pagination")).value(QLatin1String("total")).toInt(0);
            }
            read.token = newsjson::extractSessionToken(root);
            return read;
        },
        [this, pending](const ReadList &read) {
            --m_reading;
            answerList(pending, read);
        });
}

void ApiClient::answerList(const Pending &pending, const ReadList &read)
{
    const ReportingScope reporting(this, m_reportingId, pending.id);
    const QString &type = pending.requestType;
    m_failedRequestType = type;
    if (!read.parseError.isEmpty()) {
        emit errorOccurred(QStringLiteral("JSON解析错误: %1").arg(read.parseError));
        return;
    }
    if (!read.failure.isEmpty())
        emit errorOccurred(read.failure);
    else if (type == QLatin1String("getNews"))
        emit newsReceived(read.news, read.total);
    else if (type == QLatin1String("getNewsAfterTime") || type == QLatin1String("getNewsAfterId"))
        emit incrementalNewsReceived(read.news);
    else if (type == QLatin1String("searchNews"))
        emit newsSearchResult(read.news, read.total);
    else if (type == QLatin1String("getSelectedNews"))
        emit selectedNewsReceived(read.news, read.total);
    else if (type == QLatin1String("getInteractivePlatformNews"))
        emit interactivePlatformNewsReceived(read.news, read.total);
    adoptReplyToken(type, read.token);
}

void ApiClient::adoptReplyToken(const QString &type, const QString &token)
{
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

QString ApiClient::listFailure(const QString &type, const jsonreader::Value &root)
{
    const bool newsList = isNewsList(type);
    if (!newsList && type != QLatin1String("getKeywords"))
        return QString();
    const jsonreader::Value success = root.value(QLatin1String("success"));
    if (!success.isUndefined() && !(success.isBool() && success.toBool())) {
        for (const char *key : {"error", "message"}) {
            const QString text = root.value(QLatin1String(key)).toString();
            if (!text.isEmpty())
                return QStringLiteral("服务器返回失败: %1").arg(text);
        }
        return QStringLiteral("服务器返回失败");
    }
    const jsonreader::Value data = root.value(QLatin1String("data"));
    const jsonreader::Value list = newsList ? data.value(QLatin1String("news")) : data;
    if (!list.isArray())
        return QStringLiteral("数据格式错误: 回复中没有列表");
    // A bad element among good ones is skipped; a list with nothing readable is no list.
    if (list.size() == 0)
        return QString();
    for (const jsonreader::Value v : list.elements()) {
        if (v.isObject())
            return QString();
    }
    return QStringLiteral("数据格式错误: 列表中没有可读的条目");
}

void ApiClient::dispatchReply(QNetworkReply *reply, const Pending &pending, const jsonreader::Value &root)
{
    // The news lists are answered by answerList.
    const QString &type = pending.requestType;
    const jsonreader::Value data = root.value(QLatin1String("data"));
    if (type == QLatin1String("getKeywords")) {
        emit keywordsReceived(newsjson::parseKeywordList(data));
    } else if (type == QLatin1String("addKeyword")) {
        emit keywordAdded(newsjson::parseKeywordData(data));
    } else if (type == QLatin1String("updateKeyword")) {
        emit keywordUpdated(keywordIdFromUrl(reply->url()));
    } else if (type == QLatin1String("deleteKeyword")) {
        emit keywordDeleted(keywordIdFromUrl(reply->url()));
    } else if (type == QLatin1String("healthCheck")) {
        const jsonreader::Value version = root.value(QLatin1String("version"));
        emit healthCheckResult(root.value(QLatin1String("status")).toString() == QLatin1String("ok"),
                               version.isString() ? version.toString() : QStringLiteral("未知版本"));
    } else if (type == QLatin1String("getUserInfo")) {
        emit userInfoReceived(data.toQtObject());
    } else {
        const bool success = root.value(QLatin1String("success")).toBool(false);
        const jsonreader::Value messageValue = root.value(QLatin1String("message"));
        const QString message = messageValue.isString() ? messageValue.toString() : QStringLiteral("操作完成");
        if (type == QLatin1String("generateWechatQr")) {
            emit wechatQrGenerated(success, root.value(QLatin1String("qr_token")).toString(),
                                   root.value(QLatin1String("qr_code")).toString());
        } else if (type == QLatin1String("loginUser")) {
            if (success) {
                const jsonreader::Value &d = data;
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

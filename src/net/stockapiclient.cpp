#include "stockapiclient.h"

#include "app/configmanager.h"
#include "net/reportingscope.h"
#include "net/requestkit.h"
#include "net/stockapiconfig.h"
#include "net/textcutrules.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>

namespace {

const char kRequestType[] = "requestType";
const char kRequestId[] = "requestId";

// Arguments go into paths and queries percent-encoded, so "#", "&", "/" or "?" in a code
// stay part of the value instead of changing the request.
QString enc(const QString &arg)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(arg));
}

qint64 replyBound(const QString &requestType)
{
    const bool list = requestType == QLatin1String("themeStocks") || requestType == QLatin1String("dynamicAnalysis");
    return list ? StockApiClient::kMaxListReplyBytes : StockApiClient::kMaxReplyBytes;
}

// On a failed reply the body's "error", else its "message", replaces the transport's text.
QString bodyMessage(const QByteArray &body, const QString &fallback)
{
    // No error page comes near the bound of a small answer; a larger one is not read here.
    if (body.isEmpty() || body.size() > StockApiClient::kMaxReplyBytes)
        return fallback;
    QJsonParseError err;
    const jsonreader::Document doc(body, &err);
    if (err.error != QJsonParseError::NoError)
        return fallback;
    const jsonreader::Value o = doc.object();
    for (const char *key : {"error", "message"}) {
        const QString text = stockjson::readText(o.value(QLatin1String(key)), StockApiClient::kMaxMessageLength);
        if (!text.isEmpty())
            return text;
    }
    return fallback;
}

} // namespace

StockApiClient::StockApiClient(QObject *parent)
    : QObject(parent)
    , m_networkManager(new QNetworkAccessManager(this))
{
    registerStockMetaTypes();
    m_networkManager->setProxy(QNetworkProxy::NoProxy);
    StockApiConfig *config = StockApiConfig::instance();
    m_deviceId = config->deviceId();
    m_deviceName = config->deviceName();
    m_deviceType = config->deviceType();
    m_osInfo = config->osInfo();
}

StockApiClient::~StockApiClient()
{
    requestkit::dropReplies(m_networkManager->findChildren<QNetworkReply *>(), this);
}

quint64 StockApiClient::getComprehensiveInfo(const QString &stockCode, const QString &date)
{
    QString path = "/stockhelper/stock/comprehensive?code=" + enc(stockCode);
    if (!date.isEmpty())
        path += "&date=" + enc(date);
    return send("GET", path, "comprehensiveInfo");
}

quint64 StockApiClient::getLimitUpDetailInfo(const QString &stockCode, const QString &date)
{
    QString path = "/stockhelper/limit_up_stock?code=" + enc(stockCode);
    if (!date.isEmpty())
        path += "&date=" + enc(date);
    return send("GET", path, "limitUpDetailInfo");
}

quint64 StockApiClient::getDynamicAnalysis(const QString &stockCode, const QString &tradeDate)
{
    QString path = "/newsapi/dynamic_analysis?stock_code=" + enc(stockCode);
    if (!tradeDate.isEmpty())
        path += "&trade_date=" + enc(tradeDate);
    return send("GET", path, "dynamicAnalysis");
}

quint64 StockApiClient::saveDynamicAnalysis(const DynamicAnalysisRecord &record)
{
    return send("POST", "/newsapi/dynamic_analysis/save", "dynamicAnalysisSave",
         QJsonDocument(stockjson::dynamicAnalysisToJson(record)).toJson(QJsonDocument::Compact));
}

quint64 StockApiClient::getMarketStatistics(const QString &date)
{
    QString path = "/stockhelper/market/statistics";
    if (!date.isEmpty())
        path += "?date=" + enc(date);
    return send("GET", path, "marketStatistics");
}

quint64 StockApiClient::getThemeStocks(const QString &stockCode)
{
    return send("GET", "/stockhelper/theme_stocks?code=" + enc(stockCode), "themeStocks");
}

quint64 StockApiClient::getSoftwareList()
{
    return send("GET", "/stockhelper/software_list", "softwareList");
}

quint64 StockApiClient::loadConfig()
{
    return send("GET", "/stockhelper/config", "configLoad");
}

quint64 StockApiClient::saveConfig(const QString &currentSoftware, const QString &tdxVersion, const QString &thsVersion,
                                   const QString &tdxOffsetAddr, const QString &thsOffsetAddr)
{
    const QJsonObject body{{"current_software", currentSoftware},
                           {"tdx_version", tdxVersion},
                           {"ths_version", thsVersion},
                           {"tdx_offset_addr", tdxOffsetAddr},
                           {"ths_offset_addr", thsOffsetAddr}};
    return send("POST", "/stockhelper/config", "configSave", QJsonDocument(body).toJson(QJsonDocument::Indented));
}

quint64 StockApiClient::checkBlacklist(const QString &stockCode)
{
    return send("GET", "/stockhelper/blacklist/check/" + enc(stockCode), "checkBlacklist");
}

quint64 StockApiClient::addToBlacklist(const QString &stockCode, const QString &stockName, int reasonType,
                                       const QString &customReason)
{
    QJsonObject body{{"stock_code", stockCode}, {"stock_name", stockName}, {"reason_type", reasonType}};
    if (!customReason.isEmpty())
        body.insert("custom_reason", customReason);
    return send("POST", "/stockhelper/blacklist", "addToBlacklist", QJsonDocument(body).toJson(QJsonDocument::Indented));
}

quint64 StockApiClient::removeFromBlacklist(const QString &stockCode)
{
    return send("DELETE", "/stockhelper/blacklist/" + enc(stockCode), "removeFromBlacklist");
}

QNetworkRequest StockApiClient::createRequest(const QString &path) const
{
    QNetworkRequest request = requestkit::jsonRequest(requestkit::joinUrl(StockApiConfig::instance()->serverUrl(), path));
    // The stock service gets only the device fields that are known.
    const std::pair<const char *, const QString &> device[] = {
        {"X-Device-ID", m_deviceId}, {"X-Device-Name", m_deviceName}, {"X-Device-Type", m_deviceType}, {"X-OS-Info", m_osInfo}};
    for (const auto &header : device) {
        if (!header.second.isEmpty())
            requestkit::setHeader(request, header.first, header.second);
    }
    // Read for every request, so a sign-in or sign-out reaches existing clients at once.
    const QString token = ConfigManager::instance()->getSessionToken();
    if (!token.isEmpty())
        requestkit::setHeader(request, "X-Session-Token", token);
    return request;
}

quint64 StockApiClient::send(const QByteArray &method, const QString &path, const QString &requestType,
                             const QByteArray &body)
{
    // Only the note save and the configuration load name themselves when no request could be made.
    const bool named = requestType == QLatin1String("dynamicAnalysisSave") || requestType == QLatin1String("configLoad");
    const QString unsentType = named ? requestType : QString();
    const QNetworkRequest request = createRequest(path);
    if (request.url().isEmpty()) {
        const ReportingScope unsent(this, m_reportingId, 0);
        emit queryError(QStringLiteral("无法创建网络请求"), unsentType);
        return 0;
    }
    QNetworkReply *reply = nullptr;
    if (method == "GET")
        reply = m_networkManager->get(request);
    else if (method == "POST")
        reply = m_networkManager->post(request, body);
    else
        reply = m_networkManager->deleteResource(request);
    if (!reply) {
        const ReportingScope unsent(this, m_reportingId, 0);
        emit queryError(QStringLiteral("无法创建网络请求"), unsentType);
        return 0;
    }
    const quint64 id = ++m_nextId;
    reply->setProperty(kRequestType, requestType);
    reply->setProperty(kRequestId, id);
    connect(reply, &QNetworkReply::finished, this, &StockApiClient::onNetworkReplyFinished);
    requestkit::limitSize(reply, replyBound(requestType));

    if (m_timeoutMs > 0)
        requestkit::abortAfter(reply, m_timeoutMs);
    return id;
}

// What a reply says, read off the GUI thread: the JSON's state and the records it carries.
struct StockApiClient::Answer {
    bool valid = false;
    QString jsonError;
    bool success = false;
    QString error;
    QVariant records;
};

void StockApiClient::onNetworkReplyFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    // Deleted later whatever happens below, also when a handler deletes this client.
    reply->deleteLater();
    const QString type = reply->property(kRequestType).toString();
    const quint64 id = reply->property(kRequestId).toULongLong();
    const ReportingScope reporting(this, m_reportingId, id);
    if (requestkit::timedOut(reply)) {
        emit queryError(QStringLiteral("请求超时"), type);
        return;
    }
    if (requestkit::tooLarge(reply)) {
        emit queryError(requestkit::tooLargeText(replyBound(type)), type);
        return;
    }
    const QByteArray body = reply->readAll();
    if (reply->error() != QNetworkReply::NoError) {
        reportTransportError(reply, type, body);
        return;
    }
    requestkit::readAway<Answer>(
        this, [type, body] { return readAnswer(type, body); },
        [this, type, id](const Answer &answer) {
            const ReportingScope reporting(this, m_reportingId, id);
            dispatch(type, answer);
        });
}

void StockApiClient::reportTransportError(QNetworkReply *reply, const QString &requestType, const QByteArray &body)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString message;
    if (status >= 400 && status <= 499) {
        message = QStringLiteral("网络请求失败: %1").arg(reply->errorString());
    } else {
        // The HTTP status when the server answered one; Qt's error number only without it.
        const int code = status > 0 ? status : int(reply->error());
        message = QStringLiteral("网络错误 [%1]: %2").arg(code).arg(reply->errorString());
    }
    emit queryError(bodyMessage(body, message), requestType);
}

StockApiClient::Answer StockApiClient::readAnswer(const QString &type, const QByteArray &body)
{
    Answer a;
    QJsonParseError parseError;
    const jsonreader::Document doc(body, &parseError);
    a.valid = parseError.error == QJsonParseError::NoError;
    a.jsonError = QStringLiteral("JSON解析错误: ") + parseError.errorString();
    const jsonreader::Value root = doc.object();
    a.success = root.value("success").toBool(false);
    a.error = stockjson::readText(root.value("error"), kMaxMessageLength);
    const jsonreader::Value data = root.value("data");
    if (type == QLatin1String("comprehensiveInfo"))
        a.records = QVariant::fromValue(stockjson::comprehensiveInfoFromJson(stockjson::objectOf(data)));
    else if (type == QLatin1String("limitUpDetailInfo"))
        a.records = QVariant::fromValue(stockjson::limitUpDetailFromJson(stockjson::objectOf(data)));
    else if (type == QLatin1String("dynamicAnalysis"))
        a.records = QVariant::fromValue(stockjson::dynamicAnalysisListFromJson(data));
    else if (type == QLatin1String("marketStatistics"))
        a.records = QVariant::fromValue(stockjson::marketStatisticsFromJson(stockjson::objectOf(data)));
    else if (type == QLatin1String("themeStocks"))
        a.records = QVariant::fromValue(stockjson::themeStocksFromJson(data));
    else if (type == QLatin1String("softwareList"))
        a.records = QVariant::fromValue(stockjson::softwareListFromJson(stockjson::objectOf(data)));
    else if (type == QLatin1String("configLoad") || type == QLatin1String("checkBlacklist"))
        a.records = data.toQtObject();
    else if (type == QLatin1String("addToBlacklist") || type == QLatin1String("removeFromBlacklist"))
        a.records = textcut::cut(stockjson::blacklistMessage(root, a.success), kMaxMessageLength);
    return a;
}

void StockApiClient::dispatch(const QString &type, const Answer &a)
{
    const bool valid = a.valid;
    const bool success = a.success;
    const QString &error = a.error;
    const QString &jsonError = a.jsonError;
    // A handler may delete this client; no second signal goes out from a deleted one.
    const QPointer<StockApiClient> self(this);

    // The common shape: a body that is not JSON or a refusal gives queryError, else the result.
    const auto standard = [&](const QString &errorType, const QString &invalidText, const auto &emitResult) {
        if (!valid)
            emit queryError(invalidText, errorType);
        else if (!success)
            emit queryError(error, errorType);
        else
            emitResult();
    };

    if (type == QLatin1String("comprehensiveInfo")) {
        standard(QString(), jsonError, [&] { emit comprehensiveInfoReceived(a.records.value<ComprehensiveStockInfo>()); });
    } else if (type == QLatin1String("limitUpDetailInfo")) {
        standard(type, jsonError, [&] { emit limitUpDetailInfoReceived(a.records.value<LimitUpDetailInfo>()); });
    } else if (type == QLatin1String("dynamicAnalysis")) {
        standard(type, jsonError,
                 [&] { emit dynamicAnalysisReceived(a.records.value<QList<DynamicAnalysisRecord>>()); });
    } else if (type == QLatin1String("dynamicAnalysisSave")) {
        if (!valid)
            emit dynamicAnalysisSaved(false, jsonError);
        else if (!success)
            emit dynamicAnalysisSaved(false, error);
        else
            emit dynamicAnalysisSaved(true, error.isEmpty() ? QStringLiteral("保存成功") : error);
    } else if (type == QLatin1String("marketStatistics")) {
        standard(type, QStringLiteral("解析市场统计数据失败"),
                 [&] { emit marketStatisticsReceived(a.records.value<MarketStatisticsData>()); });
    } else if (type == QLatin1String("themeStocks")) {
        standard(type, jsonError, [&] { emit themeStocksReceived(a.records.value<QList<ThemeStockInfo>>()); });
    } else if (type == QLatin1String("softwareList")) {
        standard(QString(), jsonError, [&] { emit softwareListReceived(a.records.value<SoftwareList>()); });
    } else if (type == QLatin1String("configLoad")) {
        // Every failure of the load names it: its waiter takes only its own.
        standard(type, jsonError, [&] { emit stockHelperConfigReceived(a.records.toJsonObject()); });
    } else if (type == QLatin1String("configSave")) {
        if (!valid) {
            emit queryError(jsonError, QString());
        } else if (!success) {
            emit queryError(error, QString());
            if (self)
                emit stockHelperConfigSaved(false);
        } else {
            emit stockHelperConfigSaved(true);
        }
    } else if (type == QLatin1String("checkBlacklist")) {
        if (!valid) {
            emit checkBlacklistFinished(false, QJsonObject());
        } else if (!success) {
            emit queryError(error, type);
            if (self)
                emit checkBlacklistFinished(false, QJsonObject());
        } else {
            emit checkBlacklistFinished(true, a.records.toJsonObject());
        }
    } else if (type == QLatin1String("addToBlacklist")) {
        emit addToBlacklistFinished(valid && success, valid ? a.records.toString() : QStringLiteral("解析响应失败"));
    } else if (type == QLatin1String("removeFromBlacklist")) {
        emit removeFromBlacklistFinished(valid && success, valid ? a.records.toString() : QStringLiteral("解析响应失败"));
    }
}

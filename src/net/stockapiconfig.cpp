#include "stockapiconfig.h"

#include "app/configmanager.h"
#include "app/deviceinfo.h"
#include "net/stockapiclient.h"

StockApiConfig *StockApiConfig::instance()
{
    static StockApiConfig config;
    return &config;
}

StockApiConfig::StockApiConfig()
{
    reload();
}

StockApiConfig::~StockApiConfig() = default;

void StockApiConfig::reload()
{
    m_serverUrl = ConfigManager::instance()->getServerUrl();
    m_deviceId = DeviceInfo::generateDeviceId();
    m_deviceName = DeviceInfo::getDeviceName();
    m_deviceType = DeviceInfo::getDeviceType();
    m_osInfo = DeviceInfo::getOsInfo();
}

QString StockApiConfig::serverUrl() const
{
    // The settings dialog changes "API/ServerUrl" without telling anyone; a copy taken at start
    // would send every later client and the fetch after sign-in to the old address.
    m_serverUrl = ConfigManager::instance()->getServerUrl();
    return m_serverUrl;
}

bool StockApiConfig::isLoggedIn() const
{
    return !serverUrl().isEmpty() && !ConfigManager::instance()->getSessionToken().isEmpty();
}

void StockApiConfig::fetchServerConfig()
{
    if (!isLoggedIn())
        return;
    auto *client = new StockApiClient(nullptr);
    connect(client, &StockApiClient::stockHelperConfigReceived, client, [this, client](const QJsonObject &config) {
        applyServerConfig(config);
        client->deleteLater();
    }, Qt::DirectConnection);
    connect(client, &StockApiClient::queryError, client, [client](const QString &, const QString &) {
        client->deleteLater();
    }, Qt::DirectConnection);
    client->loadConfig();
}

void StockApiConfig::applyServerConfig(const QJsonObject &config)
{
    auto text = [&config](const char *key) {
        const QJsonValue v = config.value(QLatin1String(key));
        return v.isString() ? v.toString() : QString();
    };
    setTdxOffsetAddr(text("tdx_offset_addr"));
    setThsOffsetAddr(text("ths_offset_addr"));
    setTdxVersion(text("tdx_version"));
    setThsVersion(text("ths_version"));
    setCurrentSoftware(text("current_software"));
}

void StockApiConfig::setTdxOffsetAddr(const QString &value)
{
    m_tdxOffsetAddr = value;
}

void StockApiConfig::setThsOffsetAddr(const QString &value)
{
    m_thsOffsetAddr = value;
}

void StockApiConfig::setTdxVersion(const QString &value)
{
    m_tdxVersion = value;
}

void StockApiConfig::setThsVersion(const QString &value)
{
    m_thsVersion = value;
}

void StockApiConfig::setCurrentSoftware(const QString &value)
{
    m_currentSoftware = value;
}

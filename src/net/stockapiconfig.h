#pragma once

// Process-wide stock-service configuration: the server address and device identity that each
// StockApiClient copies, and the user's trading-program linkage choice. Kept in memory only.

#include <QJsonObject>
#include <QObject>
#include <QString>

class StockApiConfig : public QObject {
    Q_OBJECT
public:
    static StockApiConfig *instance();
    ~StockApiConfig() override;

    // Reads the server address and the device fields again; the linkage choice stays.
    void reload();
    // A server address and a stored session token (read afresh on every call).
    bool isLoggedIn() const;
    // Asks the server for the signed-in user's linkage choice and takes it over when it arrives.
    void fetchServerConfig();

    // The current "API/ServerUrl": a changed address reaches clients made after the change.
    QString serverUrl() const;
    QString deviceId() const { return m_deviceId; }
    QString deviceName() const { return m_deviceName; }
    QString deviceType() const { return m_deviceType; }
    QString osInfo() const { return m_osInfo; }
    QString tdxOffsetAddr() const { return m_tdxOffsetAddr; }
    QString thsOffsetAddr() const { return m_thsOffsetAddr; }

    void setTdxOffsetAddr(const QString &value);
    void setThsOffsetAddr(const QString &value);
    void setTdxVersion(const QString &value);
    void setThsVersion(const QString &value);
    void setCurrentSoftware(const QString &value);

private:
    StockApiConfig();
    void applyServerConfig(const QJsonObject &config);

    mutable QString m_serverUrl;
    QString m_deviceId;
    QString m_deviceName;
    QString m_deviceType;
    QString m_osInfo;
    QString m_tdxOffsetAddr;
    QString m_thsOffsetAddr;
    QString m_tdxVersion;
    QString m_thsVersion;
    QString m_currentSoftware;

    friend class TestStockApiConfig;
};

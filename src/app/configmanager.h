#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class QSettings;
class CredentialStore;

// The process-wide settings store on "velarix.ini". Every getter reads through
// QSettings at each call (no copy is kept), so a value stored by a setter is seen at
// once by every reader. Setters do not write the file: call sync() after a batch.
//
// The three secrets (password, access key, session token) never go to the file:
// they live in the OS credential store, read once into memory when the store is
// created and written back asynchronously by their setters.
class ConfigManager : public QObject {
    Q_OBJECT
public:
    static ConfigManager *instance();

    // A store on iniPath with the given credential store (nullptr: secrets kept in
    // memory only). instance() builds the program's own; tests build their own.
    ConfigManager(const QString &iniPath, std::unique_ptr<CredentialStore> secrets,
                  QObject *parent = nullptr);
    ~ConfigManager() override;

    // Writes pending changes to the file. Returns false (and warns) when the file
    // could not be written.
    bool sync();
    void resetToDefaults();
    // sync() and a bounded wait for the secrets still on their way to the credential
    // store; instance() does this when the application is about to quit.
    bool flush(int timeoutMs = 1500);

    QString fileName() const;

    // Why the last write of the file failed, for the user ("" after a good one).
    QString writeFailure() const { return m_writeFailure; }
    // Where a settings file that could not be read was moved before anything was written
    // over it ("" when none was).
    QString setAsidePath() const { return m_setAsidePath; }

    // False when no credential store answered, or one failed to store a secret: the
    // secrets are then kept for this session only. secretStorageUnavailable() is
    // emitted once when that is first found.
    bool secretsPersistent() const { return m_secretsPersistent; }
    // Waits (bounded) until the secrets written so far reached the credential store.
    bool waitForSecretWrites(int timeoutMs);

    // API
    QString getApiKey() const;
    void setApiKey(const QString &key);
    QString getServerUrl() const;
    void setServerUrl(const QString &url);
    int getTimeout() const;
    void setTimeout(int seconds);

    // Auth
    bool getAutoLogin() const;
    void setAutoLogin(bool on);
    QString getDeviceId() const;
    void setDeviceId(const QString &id);
    QString getEmail() const;
    void setEmail(const QString &email);
    QDateTime getLastLoginTime() const;
    void setLastLoginTime(const QDateTime &time);
    int getLoginMethod() const;
    void setLoginMethod(int method);
    QString getPassword() const;
    void setPassword(const QString &password);
    int getSessionTimeoutHours() const;
    void setSessionTimeoutHours(int hours);
    QString getSessionToken() const;
    void setSessionToken(const QString &token);
    QString getUsername() const;
    void setUsername(const QString &name);

    // Features and Theme
    bool getEnableAutoStart() const;
    void setEnableAutoStart(bool on);
    bool getEnableNotification() const;
    void setEnableNotification(bool on);
    bool getEnableSepakStock() const;
    void setEnableSepakStock(bool on);
    bool getEnableSound() const;
    void setEnableSound(bool on);
    bool getEnableTopmost() const;
    void setEnableTopmost(bool on);
    QString getNotificationPosition() const;
    void setNotificationPosition(const QString &position);
    int getRefreshInterval() const;
    void setRefreshInterval(int seconds);
    bool getRememberWindowState() const;
    void setRememberWindowState(bool on);
    bool getShowNewsDetails() const;
    void setShowNewsDetails(bool on);
    bool getTTS() const;
    void setTTS(bool on);
    double getTTSVolume() const;
    void setTTSVolume(double volume);
    bool getDarkMode() const;
    void setDarkMode(bool on);

    // Window
    QByteArray getWindowGeometry() const;
    void setWindowGeometry(const QByteArray &geometry);
    QPoint getWindowPosition() const;
    void setWindowPosition(QPoint position);
    QSize getWindowSize() const;
    void setWindowSize(QSize size);

    // StockAnalysis
    QString getMainBoardColor() const;
    void setMainBoardColor(const QString &color);
    QString getGemColor() const;
    void setGemColor(const QString &color);
    QString getStarMarketColor() const;
    void setStarMarketColor(const QString &color);
    QString getBeijingExchangeColor() const;
    void setBeijingExchangeColor(const QString &color);
    int getBasicInfoFontSize() const;
    void setBasicInfoFontSize(int size);
    int getHistoryStatsFontSize() const;
    void setHistoryStatsFontSize(int size);
    int getOpeningMarketFontSize() const;
    void setOpeningMarketFontSize(int size);
    int getStockCodeNameFontSize() const;
    void setStockCodeNameFontSize(int size);
    int getLimitUpDetailFontSize() const;
    void setLimitUpDetailFontSize(int size);
    bool getAutoRefresh() const;
    void setAutoRefresh(bool on);
    int getLinkageMode() const;
    void setLinkageMode(int mode);
    int getStockAnalysisRefreshInterval() const;
    void setStockAnalysisRefreshInterval(int seconds);

    // MarketStats
    int getMarketStatsTitleFontSize() const;
    void setMarketStatsTitleFontSize(int size);
    int getMarketStatsLabelFontSize() const;
    void setMarketStatsLabelFontSize(int size);
    int getMarketStatsValueFontSize() const;
    void setMarketStatsValueFontSize(int size);
    int getMarketStatsBoardRankingFontSize() const;
    void setMarketStatsBoardRankingFontSize(int size);
    int getMarketStatsRefreshInterval() const;
    void setMarketStatsRefreshInterval(int seconds);

    // StockHelper
    QString getCurrentSoftware() const;
    void setCurrentSoftware(const QString &software);
    QString getTdxVersion() const;
    void setTdxVersion(const QString &version);
    QString getThsVersion() const;
    void setThsVersion(const QString &version);

    // ThemeDialog
    QString getThemeDialogBgColor() const;
    void setThemeDialogBgColor(const QString &color);
    QString getThemeDialogCardBgColor() const;
    void setThemeDialogCardBgColor(const QString &color);
    int getThemeDialogWidth() const;
    void setThemeDialogWidth(int width);
    int getThemeDialogPosition() const;
    void setThemeDialogPosition(int position);
    int getThemeDialogSummaryFontSize() const;
    void setThemeDialogSummaryFontSize(int size);
    QString getThemeDialogNameColor() const;
    void setThemeDialogNameColor(const QString &color);
    int getThemeDialogNameFontSize() const;
    void setThemeDialogNameFontSize(int size);
    QString getThemeDialogDescColor() const;
    void setThemeDialogDescColor(const QString &color);
    int getThemeDialogDescFontSize() const;
    void setThemeDialogDescFontSize(int size);
    QString getThemeDialogHotkey() const;
    void setThemeDialogHotkey(const QString &key);
    QPoint getThemeDialogCustomPosition() const;
    void setThemeDialogCustomPosition(QPoint position);

    // DynamicAnalysis and DynamicAnalysisDialog
    QString getDynamicAnalysisHotkey() const;
    void setDynamicAnalysisHotkey(const QString &key);
    bool getDynamicAnalysisEnableManualEdit() const;
    QPoint getDynamicAnalysisDialogCustomPosition() const;
    void setDynamicAnalysisDialogCustomPosition(QPoint position);

    // FinanceSites: host names of the finance sites the stock page opens.
    QString getFinanceClsHost() const;
    void setFinanceClsHost(const QString &host);
    QString getFinanceLhbHost() const;
    void setFinanceLhbHost(const QString &host);
    QString getFinanceEastmoneyForumHost() const;
    void setFinanceEastmoneyForumHost(const QString &host);
    QString getFinanceEastmoneyHomeHost() const;
    void setFinanceEastmoneyHomeHost(const QString &host);
    QString getFinanceTaogubaHost() const;
    void setFinanceTaogubaHost(const QString &host);
    QString getFinanceTaogubaNewsFlashHost() const;
    void setFinanceTaogubaNewsFlashHost(const QString &host);
    QString getFinanceJiucaiHost() const;
    void setFinanceJiucaiHost(const QString &host);
    QString getFinanceAigupiaoHost() const;
    void setFinanceAigupiaoHost(const QString &host);
    QString getFinanceSinaStockDataHost() const;
    void setFinanceSinaStockDataHost(const QString &host);
    QString getFinanceSinaFinanceHomeHost() const;
    void setFinanceSinaFinanceHomeHost(const QString &host);
    QString getFinanceXueqiuHost() const;
    void setFinanceXueqiuHost(const QString &host);

    // Support: how the customer-service dialog reaches the service desk.
    QString getCustomerServiceUrl() const;
    void setCustomerServiceUrl(const QString &url);
    QString getServiceWeChatId() const;
    void setServiceWeChatId(const QString &id);
    QString getSupportEmail() const;
    void setSupportEmail(const QString &email);
    QString getWeChatDownloadUrl() const;
    void setWeChatDownloadUrl(const QString &url);

    // The default server address, also used by AppConfig.
    static QString defaultServerUrl();

    // The scrambled form older files hold "Auth/Password" in (Base64 of the UTF-8
    // bytes xor-ed with the SHA-256 of the device id text); empty when either is empty.
    static QString scramblePassword(const QString &password, const QString &deviceIdText);
    static QString unscramblePassword(const QString &stored, const QString &deviceIdText);

signals:
    void secretStorageUnavailable();
    // The settings file could not be read and was moved to path; the defaults apply.
    void settingsFileSetAside(const QString &path);
    // A write of the file failed after good ones (or the first one did); reason is
    // writeFailure(). Emitted again only after a write has succeeded.
    void settingsWriteFailed(const QString &reason);

private:
    struct Deferred {};
    ConfigManager(Deferred, const QString &iniPath, std::unique_ptr<CredentialStore> secrets, QObject *parent);

    // The key table, in the .cpp.
    enum class Key;
    struct KeyRow;
    static const std::vector<KeyRow> &keyTable();
    static const KeyRow &row(Key key);
    static QString keyName(Key key);

    QVariant value(Key key) const;
    void setValue(Key key, const QVariant &v);
    QVariant value(const QString &key, const QVariant &def) const;
    void setValue(const QString &key, const QVariant &v);
    void openSettings(const QString &path);
    void setAsideUnreadable(const QString &path);
    QString describeWriteFailure() const;
    void keepPrivate();
    QPoint positionPair(Key xKey, Key yKey) const;
    void setPositionPair(Key xKey, Key yKey, QPoint p);

    QString secret(Key key) const;
    void setSecret(Key key, const QString &v);
    void loadSecrets();
    void markSecretsVolatile();

    QSettings *m_settings = nullptr;
    std::unique_ptr<CredentialStore> m_store;
    QHash<QString, QString> m_secrets;
    bool m_storeAnswered = false;
    bool m_secretsPersistent = false;
    bool m_warnedVolatile = false;
    bool m_syncQueued = false;
    QString m_writeFailure;
    QString m_setAsidePath;
};

#include "configmanager.h"

#include "platform/credentialstore.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QSysInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif
#include <vector>

namespace {

enum Flags { Kept = 0, Resets = 1, Secret = 2 };

// The whole wait for the credential store at start-up: the window must not hang on
// a store that never answers (a locked keyring may open a prompt and wait).
constexpr int kSecretLoadTimeoutMs = 1500;

QByteArray scrambleKey(const QString &deviceIdText)
{
    return QCryptographicHash::hash(deviceIdText.toUtf8(), QCryptographicHash::Sha256);
}

QByteArray xorWith(QByteArray data, const QByteArray &key)
{
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(data[i] ^ key[i % key.size()]);
    return data;
}

} // namespace

// One row per stored setting: its key in the file, the getter's default, whether
// resetToDefaults() writes it, and the value it writes where that differs from the
// getter's default (a few keys differ on purpose: files in use rely on both).
struct ConfigManager::KeyRow {
    Key key;
    const char *name;
    QVariant getterDefault;
    int flags;
    QVariant resetValue = {};
};

enum class ConfigManager::Key {
    ApiKey,
    ServerUrl,
    Timeout,
    AutoLogin,
    DeviceId,
    Email,
    LastLoginTime,
    LoginMethod,
    Password,
    SessionTimeoutHours,
    SessionToken,
    Username,
    EnableAutoStart,
    EnableNotification,
    EnableSepakStock,
    EnableSound,
    EnableTopmost,
    NotificationPosition,
    RefreshInterval,
    RememberWindowState,
    ShowNewsDetails,
    TTS,
    TTSVolume,
    DarkMode,
    WindowGeometry,
    WindowPosition,
    WindowSize,
    MainBoardColor,
    GemColor,
    StarMarketColor,
    BeijingExchangeColor,
    BasicInfoFontSize,
    HistoryStatsFontSize,
    OpeningMarketFontSize,
    StockCodeNameFontSize,
    LimitUpDetailFontSize,
    AutoRefresh,
    LinkageMode,
    StockAnalysisRefreshInterval,
    MarketStatsTitleFontSize,
    MarketStatsLabelFontSize,
    MarketStatsValueFontSize,
    MarketStatsBoardRankingFontSize,
    MarketStatsRefreshInterval,
    CurrentSoftware,
    TdxVersion,
    ThsVersion,
    ThemeDialogBgColor,
    ThemeDialogCardBgColor,
    ThemeDialogWidth,
    ThemeDialogPosition,
    ThemeDialogSummaryFontSize,
    ThemeDialogNameColor,
    ThemeDialogNameFontSize,
    ThemeDialogDescColor,
    ThemeDialogDescFontSize,
    ThemeDialogHotkey,
    ThemeDialogCustomPositionX,
    ThemeDialogCustomPositionY,
    DynamicAnalysisHotkey,
    DynamicAnalysisEnableManualEdit,
    DynamicAnalysisDialogCustomPositionX,
    DynamicAnalysisDialogCustomPositionY,
    ServiceWeChatId,
    SupportEmail,
    WeChatDownloadUrl,
    CustomerServiceUrl,
    FinanceClsHost,
    FinanceLhbHost,
    FinanceEastmoneyForumHost,
    FinanceEastmoneyHomeHost,
    FinanceTaogubaHost,
    FinanceTaogubaNewsFlashHost,
    FinanceJiucaiHost,
    FinanceAigupiaoHost,
    FinanceSinaStockDataHost,
    FinanceSinaFinanceHomeHost,
    FinanceXueqiuHost,
};

const std::vector<ConfigManager::KeyRow> &ConfigManager::keyTable()
{
    static const std::vector<KeyRow> rows = {
        // API
        {Key::ApiKey, "API/Key", QVariant(QString()), Secret | Resets},
        {Key::ServerUrl, "API/ServerUrl", ConfigManager::defaultServerUrl(), Resets},
        {Key::Timeout, "API/Timeout", 10, Resets},
        // Auth
        {Key::AutoLogin, "Auth/AutoLogin", true, Kept},
        {Key::DeviceId, "Auth/DeviceId", QVariant(QString()), Kept},
        {Key::Email, "Auth/Email", QVariant(QString()), Kept},
        {Key::LastLoginTime, "Auth/LastLoginTime", QVariant(QDateTime()), Kept},
        {Key::LoginMethod, "Auth/LoginMethod", 0, Kept},
        {Key::Password, "Auth/Password", QVariant(QString()), Secret},
        {Key::SessionTimeoutHours, "Auth/SessionTimeoutHours", 24, Kept},
        {Key::SessionToken, "Auth/SessionToken", QVariant(QString()), Secret},
        {Key::Username, "Auth/Username", QVariant(QString()), Kept},
        // Features
        {Key::EnableAutoStart, "Features/EnableAutoStart", false, Resets},
        {Key::EnableNotification, "Features/EnableNotification", true, Resets},
        {Key::EnableSepakStock, "Features/EnableSepakStock", true, Resets},
        {Key::EnableSound, "Features/EnableSound", true, Resets},
        {Key::EnableTopmost, "Features/EnableTopmost", false, Resets},
        {Key::NotificationPosition, "Features/NotificationPosition", QStringLiteral("bottom_right"), Resets},
        {Key::RefreshInterval, "Features/RefreshInterval", 8, Resets, 60},
        {Key::RememberWindowState, "Features/RememberWindowState", true, Resets},
        {Key::ShowNewsDetails, "Features/ShowNewsDetails", false, Resets},
        {Key::TTS, "Features/TTS", true, Resets},
        {Key::TTSVolume, "Features/TTSVolume", 0.9, Resets},
        // Theme
        {Key::DarkMode, "Theme/DarkMode", false, Resets},
        // Window
        {Key::WindowGeometry, "Window/Geometry", QVariant(QByteArray()), Kept},
        {Key::WindowPosition, "Window/Position", QPoint(100, 100), Resets},
        {Key::WindowSize, "Window/Size", QSize(750, 980), Resets, QSize(1200, 800)},
        // StockAnalysis
        {Key::MainBoardColor, "StockAnalysis/MainBoardColor", QStringLiteral("orange"), Resets, QStringLiteral("red")},
        {Key::GemColor, "StockAnalysis/GemColor", QStringLiteral("cyan"), Resets},
        {Key::StarMarketColor, "StockAnalysis/StarMarketColor", QStringLiteral("blue"), Resets},
        {Key::BeijingExchangeColor, "StockAnalysis/BeijingExchangeColor", QStringLiteral("green"), Resets},
        {Key::BasicInfoFontSize, "StockAnalysis/BasicInfoFontSize", 10, Resets, 14},
        {Key::HistoryStatsFontSize, "StockAnalysis/HistoryStatsFontSize", 12, Resets},
        {Key::OpeningMarketFontSize, "StockAnalysis/OpeningMarketFontSize", 12, Resets},
        {Key::StockCodeNameFontSize, "StockAnalysis/StockCodeNameFontSize", 14, Resets, 16},
        {Key::LimitUpDetailFontSize, "StockAnalysis/LimitUpDetailFontSize", 12, Resets},
        {Key::AutoRefresh, "StockAnalysis/AutoRefresh", false, Kept},
        {Key::LinkageMode, "StockAnalysis/LinkageMode", 0, Kept},
        {Key::StockAnalysisRefreshInterval, "StockAnalysis/RefreshInterval", 5, Kept},
        // MarketStats
        {Key::MarketStatsTitleFontSize, "MarketStats/TitleFontSize", 10, Resets, 16},
        {Key::MarketStatsLabelFontSize, "MarketStats/LabelFontSize", 12, Resets},
        {Key::MarketStatsValueFontSize, "MarketStats/ValueFontSize", 12, Resets, 14},
        {Key::MarketStatsBoardRankingFontSize, "MarketStats/BoardRankingFontSize", 11, Resets, 12},
        {Key::MarketStatsRefreshInterval, "MarketStats/RefreshInterval", 20, Resets},
        // StockHelper
        {Key::CurrentSoftware, "StockHelper/CurrentSoftware", QStringLiteral("tdx"), Kept},
        {Key::TdxVersion, "StockHelper/TdxVersion", QVariant(QString()), Kept},
        {Key::ThsVersion, "StockHelper/ThsVersion", QVariant(QString()), Kept},
        // ThemeDialog
        {Key::ThemeDialogBgColor, "ThemeDialog/BgColor", QStringLiteral("#2c3e50"), Kept},
        {Key::ThemeDialogCardBgColor, "ThemeDialog/CardBgColor", QStringLiteral("#353535"), Kept},
        {Key::ThemeDialogWidth, "ThemeDialog/Width", 600, Kept},
        {Key::ThemeDialogPosition, "ThemeDialog/Position", 1, Kept},
        {Key::ThemeDialogSummaryFontSize, "ThemeDialog/SummaryFontSize", 16, Kept},
        {Key::ThemeDialogNameColor, "ThemeDialog/NameColor", QStringLiteral("#aaff00"), Kept},
        {Key::ThemeDialogNameFontSize, "ThemeDialog/NameFontSize", 26, Kept},
        {Key::ThemeDialogDescColor, "ThemeDialog/DescColor", QStringLiteral("#ffaa00"), Kept},
        {Key::ThemeDialogDescFontSize, "ThemeDialog/DescFontSize", 24, Kept},
        {Key::ThemeDialogHotkey, "ThemeDialog/Hotkey", QStringLiteral("Tab"), Kept},
        {Key::ThemeDialogCustomPositionX, "ThemeDialog/CustomPositionX", -1, Kept},
        {Key::ThemeDialogCustomPositionY, "ThemeDialog/CustomPositionY", -1, Kept},
        // DynamicAnalysis
        {Key::DynamicAnalysisHotkey, "DynamicAnalysis/Hotkey", QStringLiteral("Tab"), Kept},
        {Key::DynamicAnalysisEnableManualEdit, "DynamicAnalysis/EnableManualEdit", false, Resets},
        // DynamicAnalysisDialog
        {Key::DynamicAnalysisDialogCustomPositionX, "DynamicAnalysisDialog/CustomPositionX", -1, Kept},
        {Key::DynamicAnalysisDialogCustomPositionY, "DynamicAnalysisDialog/CustomPositionY", -1, Kept},
        // Support
        {Key::ServiceWeChatId, "Support/WeChatId", QStringLiteral("velarix_kefu"), Kept},
        {Key::SupportEmail, "Support/Email", QStringLiteral("support@dunmerrow.example"), Kept},
        {Key::WeChatDownloadUrl, "Support/WeChatDownloadUrl", QStringLiteral("https://pc.weixin.qq.com/"), Kept},
        {Key::CustomerServiceUrl, "Support/CustomerServiceUrl", QStringLiteral("https://work.weixin.qq.com/kfid/kfc7e1a0velarix"), Kept},
        // FinanceSites: host names of the finance sites the stock page opens
        {Key::FinanceClsHost, "FinanceSites/ClsHost", QStringLiteral("www.cls.cn"), Kept},
        {Key::FinanceLhbHost, "FinanceSites/LhbHost", QStringLiteral("data.10jqka.com.cn"), Kept},
        {Key::FinanceEastmoneyForumHost, "FinanceSites/EastmoneyForumHost", QStringLiteral("guba.eastmoney.com"), Kept},
        {Key::FinanceEastmoneyHomeHost, "FinanceSites/EastmoneyHomeHost", QStringLiteral("www.eastmoney.com"), Kept},
        {Key::FinanceTaogubaHost, "FinanceSites/TaogubaHost", QStringLiteral("www.taoguba.com.cn"), Kept},
        {Key::FinanceTaogubaNewsFlashHost, "FinanceSites/TaogubaNewsFlashHost", QStringLiteral("www.tgb.cn"), Kept},
        {Key::FinanceJiucaiHost, "FinanceSites/JiucaiHost", QStringLiteral("www.jiuyangongshe.com"), Kept},
        {Key::FinanceAigupiaoHost, "FinanceSites/AigupiaoHost", QStringLiteral("www.aigupiao.com"), Kept},
        {Key::FinanceSinaStockDataHost, "FinanceSites/SinaStockDataHost", QStringLiteral("vip.stock.finance.sina.com.cn"), Kept},
        {Key::FinanceSinaFinanceHomeHost, "FinanceSites/SinaFinanceHomeHost", QStringLiteral("finance.sina.com.cn"), Kept},
        {Key::FinanceXueqiuHost, "FinanceSites/XueqiuHost", QStringLiteral("xueqiu.com"), Kept},
    };
    return rows;
}

const ConfigManager::KeyRow &ConfigManager::row(Key key)
{
    static const std::vector<const KeyRow *> byKey = [] {
        std::vector<const KeyRow *> index(keyTable().size(), nullptr);
        for (const KeyRow &r : keyTable())
            index.at(size_t(r.key)) = &r;
        return index;
    }();
    return *byKey.at(size_t(key));
}

QString ConfigManager::keyName(Key key)
{
    return QLatin1String(row(key).name);
}

QVariant ConfigManager::value(Key key) const
{
    const KeyRow &r = row(key);
    return value(QLatin1String(r.name), r.getterDefault);
}

void ConfigManager::setValue(Key key, const QVariant &v)
{
    setValue(keyName(key), v);
}

ConfigManager *ConfigManager::instance()
{
    static ConfigManager *self = nullptr;
    if (!self) {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (!QDir().mkpath(dir))
            qWarning("Settings folder %s could not be created; settings will not be saved", qPrintable(dir));
        self = new ConfigManager(Deferred{}, dir + QStringLiteral("/velarix.ini"),
                                 std::make_unique<KeychainCredentialStore>(), nullptr);
        // The wait for the credential store runs the event loop; whatever calls
        // instance() from there must find this object, not make a second one.
        self->loadSecrets();
        // Never deleted: this is the last chance for writes still under way.
        if (QCoreApplication::instance())
            connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, self, [] { self->flush(); });
    }
    return self;
}

ConfigManager::ConfigManager(const QString &iniPath, std::unique_ptr<CredentialStore> secrets, QObject *parent)
    : ConfigManager(Deferred{}, iniPath, std::move(secrets), parent)
{
    loadSecrets();
}

ConfigManager::ConfigManager(Deferred, const QString &iniPath, std::unique_ptr<CredentialStore> secrets,
                             QObject *parent)
    : QObject(parent), m_store(std::move(secrets))
{
    openSettings(iniPath);
}

void ConfigManager::openSettings(const QString &path)
{
    // A new object on the same file shares the unsaved values of the old one (Qt keeps
    // one cache per file and process); it only starts with a fresh status.
    auto *fresh = new QSettings(path, QSettings::IniFormat);
    fresh->setIniCodec("UTF-8");
    const QFileInfo file(path);
    // Qt reads the file at the first access, and only then knows whether it could.
    fresh->allKeys();
    const bool unreadable = file.exists() && (!file.isReadable() || fresh->status() == QSettings::FormatError);
    if (unreadable) {
        // Qt never writes over a file it could not parse, so every later save would be
        // lost; and the user's old file must not go either.
        delete fresh;
        setAsideUnreadable(path);
        fresh = new QSettings(path, QSettings::IniFormat);
        fresh->setIniCodec("UTF-8");
    }
    delete m_settings;
    m_settings = fresh;
}

void ConfigManager::setAsideUnreadable(const QString &path)
{
    QString aside = path + QStringLiteral(".unreadable");
    for (int n = 2; QFileInfo::exists(aside) && n <= 100; ++n)
        aside = path + QStringLiteral(".unreadable.%1").arg(n);
    if (!QFile::rename(path, aside) && !QFile::copy(path, aside)) {
        qWarning("Settings file %s cannot be read, nor moved aside; it is left as it is", qPrintable(path));
        return;
    }
    qWarning("Settings file %s cannot be read; moved to %s, the defaults apply", qPrintable(path), qPrintable(aside));
    m_setAsidePath = aside;
    QMetaObject::invokeMethod(this, [this, aside] { emit settingsFileSetAside(aside); }, Qt::QueuedConnection);
}

void ConfigManager::keepPrivate()
{
    // It holds the user name and e-mail: the owner's only. Qt keeps a file's mode when it
    // rewrites it, so a file made private stays so.
    const QString path = m_settings->fileName();
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!QFileInfo::exists(path)) {
#ifdef Q_OS_UNIX
        // Made private before the first write: Qt would make a new file readable by all.
        const QByteArray native = QFile::encodeName(path);
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
#endif
        return;
    }
    QFile file(path);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (file.permissions() & others)
        file.setPermissions(ownerOnly);
}

QString ConfigManager::describeWriteFailure() const
{
    const QFileInfo file(m_settings->fileName());
    const QStorageInfo volume(file.absolutePath());
    // A write may need a whole block more than what the file holds now.
    if (volume.isValid() && volume.isReadOnly())
        return QStringLiteral("磁盘为只读");
    if (!QFileInfo(file.absolutePath()).isWritable() || (file.exists() && !file.isWritable()))
        return QStringLiteral("没有写入权限");
    if (volume.isValid() && volume.bytesAvailable() < qMax<qint64>(file.size(), 0) + 64 * 1024)
        return QStringLiteral("磁盘已满");
    if (m_settings->status() == QSettings::FormatError)
        return QStringLiteral("文件格式错误");
    return QStringLiteral("写入失败");
}

ConfigManager::~ConfigManager()
{
    flush(1000);
    delete m_settings;
}

QString ConfigManager::fileName() const
{
    return m_settings->fileName();
}

bool ConfigManager::sync()
{
    m_syncQueued = false;
    // QSettings keeps an error status for good, even after later writes succeed;
    // start over to learn whether this write works.
    if (m_settings->status() != QSettings::NoError)
        openSettings(m_settings->fileName());
    keepPrivate();
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError) {
        const QString reason = describeWriteFailure();
        qWarning("Settings could not be written to %s (%s)", qPrintable(m_settings->fileName()), qPrintable(reason));
        if (m_writeFailure.isEmpty()) { // told once per run of failures
            m_writeFailure = reason;
            QMetaObject::invokeMethod(this, [this, reason] { emit settingsWriteFailed(reason); }, Qt::QueuedConnection);
        }
        m_writeFailure = reason;
        return false;
    }
    keepPrivate();
    m_writeFailure.clear();
    return true;
}

QString ConfigManager::defaultServerUrl()
{
    return QStringLiteral("http://127.0.0.1:8888");
}

QVariant ConfigManager::value(const QString &key, const QVariant &def) const
{
    return m_settings->value(key, def);
}

void ConfigManager::setValue(const QString &key, const QVariant &v)
{
    m_settings->setValue(key, v);
    // QSettings writes changes from the event loop by itself, but keeps any failure to
    // itself; writing them here instead reports it.
    if (!m_syncQueued) {
        m_syncQueued = true;
        QMetaObject::invokeMethod(this, [this] { if (m_syncQueued) sync(); }, Qt::QueuedConnection);
    }
}

bool ConfigManager::flush(int timeoutMs)
{
    const bool written = sync();
    return waitForSecretWrites(timeoutMs) && written;
}

QPoint ConfigManager::positionPair(Key xKey, Key yKey) const
{
    const int x = value(xKey).toInt();
    const int y = value(yKey).toInt();
    return (x >= 0 && y >= 0) ? QPoint(x, y) : QPoint();
}

void ConfigManager::setPositionPair(Key xKey, Key yKey, QPoint p)
{
    setValue(xKey, p.x());
    setValue(yKey, p.y());
}

// ---- secrets ----

QString ConfigManager::scramblePassword(const QString &password, const QString &deviceIdText)
{
    if (password.isEmpty() || deviceIdText.isEmpty())
        return QString();
    return QString::fromLatin1(xorWith(password.toUtf8(), scrambleKey(deviceIdText)).toBase64());
}

QString ConfigManager::unscramblePassword(const QString &stored, const QString &deviceIdText)
{
    if (stored.isEmpty() || deviceIdText.isEmpty())
        return QString();
    return QString::fromUtf8(xorWith(QByteArray::fromBase64(stored.toLatin1()), scrambleKey(deviceIdText)));
}

void ConfigManager::markSecretsVolatile()
{
    m_secretsPersistent = false;
    if (m_warnedVolatile)
        return;
    m_warnedVolatile = true;
    qWarning("Secrets cannot be saved in the credential store: they are kept for this session only");
    // Queued, so that whoever connects right after instance() still hears it.
    QMetaObject::invokeMethod(this, &ConfigManager::secretStorageUnavailable, Qt::QueuedConnection);
}

void ConfigManager::loadSecrets()
{
    QStringList keys;
    for (const KeyRow &r : keyTable()) {
        if (r.flags & Secret)
            keys << QLatin1String(r.name);
    }
    const QString passwordKey = keyName(Key::Password);
    m_storeAnswered = m_store && m_store->readAll(keys, kSecretLoadTimeoutMs, &m_secrets);
    m_secretsPersistent = m_storeAnswered;
    if (!m_storeAnswered)
        markSecretsVolatile();
    else // a store that fails later (locked meanwhile) is told about the same way
        connect(m_store.get(), &CredentialStore::writeFailed, this, &ConfigManager::markSecretsVolatile);

    // Older files hold the secrets themselves: the password scrambled, the other two
    // in plain text. Move them into the store; the file entry goes only once the
    // store has them, so a failed move loses nothing. No wait here: start-up has had
    // its moment with the store already.
    for (const QString &key : keys) {
        if (!m_settings->contains(key))
            continue;
        const QString raw = m_settings->value(key).toString();
        QString plain = raw;
        if (key == passwordKey) {
            QString deviceText = m_settings->value(keyName(Key::DeviceId)).toString();
            if (deviceText.isEmpty())
                deviceText = QString::fromUtf8(QSysInfo::machineUniqueId());
            plain = unscramblePassword(raw, deviceText);
        }
        m_secrets.insert(key, plain);
        if (!m_storeAnswered)
            continue;
        m_store->write(key, plain, [this, key, raw](bool ok) {
            // A setter may have replaced the entry meanwhile; only drop what was moved.
            if (ok && m_settings->value(key).toString() == raw) {
                m_settings->remove(key);
                sync();
            }
        });
    }
}

QString ConfigManager::secret(Key key) const
{
    return m_secrets.value(keyName(key));
}

void ConfigManager::setSecret(Key which, const QString &v)
{
    const QString key = keyName(which);
    // Callers store the same token over and over; the keyring need not hear it again.
    if (m_secretsPersistent && m_secrets.value(key) == v && !m_settings->contains(key))
        return;
    m_secrets.insert(key, v);
    // A stale copy from an older file must not outlive the new value.
    m_settings->remove(key);
    // After a failed write the next ones are still tried: the store may be back.
    if (m_storeAnswered)
        m_store->write(key, v);
}

bool ConfigManager::waitForSecretWrites(int timeoutMs)
{
    return !m_store || m_store->waitForWrites(timeoutMs);
}

// ---- API ----

QString ConfigManager::getApiKey() const { return secret(Key::ApiKey); }
void ConfigManager::setApiKey(const QString &key) { setSecret(Key::ApiKey, key); }
QString ConfigManager::getServerUrl() const { return value(Key::ServerUrl).toString(); }
void ConfigManager::setServerUrl(const QString &url) { setValue(Key::ServerUrl, url); }

int ConfigManager::getTimeout() const
{
    const int stored = value(Key::Timeout).toInt();
    if (stored >= 1 && stored <= 100)
        return stored;
    // Older versions stored milliseconds; nothing sensible is below one second.
    const int corrected = stored <= 0 ? 10 : qBound(5, stored / 1000, 30);
    m_settings->setValue(keyName(Key::Timeout), corrected);
    return corrected;
}
void ConfigManager::setTimeout(int seconds) { setValue(Key::Timeout, seconds); }

// ---- Auth ----

bool ConfigManager::getAutoLogin() const { return value(Key::AutoLogin).toBool(); }
void ConfigManager::setAutoLogin(bool on) { setValue(Key::AutoLogin, on); }
QString ConfigManager::getDeviceId() const { return value(Key::DeviceId).toString(); }
void ConfigManager::setDeviceId(const QString &id) { setValue(Key::DeviceId, id); }
QString ConfigManager::getEmail() const { return value(Key::Email).toString(); }
void ConfigManager::setEmail(const QString &email) { setValue(Key::Email, email); }
QDateTime ConfigManager::getLastLoginTime() const { return value(Key::LastLoginTime).toDateTime(); }
void ConfigManager::setLastLoginTime(const QDateTime &time) { setValue(Key::LastLoginTime, time); }
int ConfigManager::getLoginMethod() const { return value(Key::LoginMethod).toInt(); }
void ConfigManager::setLoginMethod(int method) { setValue(Key::LoginMethod, method); }
QString ConfigManager::getPassword() const { return secret(Key::Password); }
void ConfigManager::setPassword(const QString &password) { setSecret(Key::Password, password); }
int ConfigManager::getSessionTimeoutHours() const { return value(Key::SessionTimeoutHours).toInt(); }
void ConfigManager::setSessionTimeoutHours(int hours) { setValue(Key::SessionTimeoutHours, hours); }
QString ConfigManager::getSessionToken() const { return secret(Key::SessionToken); }
void ConfigManager::setSessionToken(const QString &token) { setSecret(Key::SessionToken, token); }
QString ConfigManager::getUsername() const { return value(Key::Username).toString(); }
void ConfigManager::setUsername(const QString &name) { setValue(Key::Username, name); }

// ---- Features and Theme ----

bool ConfigManager::getEnableAutoStart() const { return value(Key::EnableAutoStart).toBool(); }
void ConfigManager::setEnableAutoStart(bool on) { setValue(Key::EnableAutoStart, on); }
bool ConfigManager::getEnableNotification() const { return value(Key::EnableNotification).toBool(); }
void ConfigManager::setEnableNotification(bool on) { setValue(Key::EnableNotification, on); }
bool ConfigManager::getEnableSepakStock() const { return value(Key::EnableSepakStock).toBool(); }
void ConfigManager::setEnableSepakStock(bool on) { setValue(Key::EnableSepakStock, on); }
bool ConfigManager::getEnableSound() const { return value(Key::EnableSound).toBool(); }
void ConfigManager::setEnableSound(bool on) { setValue(Key::EnableSound, on); }
bool ConfigManager::getEnableTopmost() const { return value(Key::EnableTopmost).toBool(); }
void ConfigManager::setEnableTopmost(bool on) { setValue(Key::EnableTopmost, on); }
QString ConfigManager::getNotificationPosition() const { return value(Key::NotificationPosition).toString(); }
void ConfigManager::setNotificationPosition(const QString &position) { setValue(Key::NotificationPosition, position); }
int ConfigManager::getRefreshInterval() const { return value(Key::RefreshInterval).toInt(); }
void ConfigManager::setRefreshInterval(int seconds) { setValue(Key::RefreshInterval, qMax(seconds, 5)); }
bool ConfigManager::getRememberWindowState() const { return value(Key::RememberWindowState).toBool(); }
void ConfigManager::setRememberWindowState(bool on) { setValue(Key::RememberWindowState, on); }
bool ConfigManager::getShowNewsDetails() const { return value(Key::ShowNewsDetails).toBool(); }
void ConfigManager::setShowNewsDetails(bool on) { setValue(Key::ShowNewsDetails, on); }
bool ConfigManager::getTTS() const { return value(Key::TTS).toBool(); }
void ConfigManager::setTTS(bool on) { setValue(Key::TTS, on); }
double ConfigManager::getTTSVolume() const { return value(Key::TTSVolume).toDouble(); }
void ConfigManager::setTTSVolume(double volume) { setValue(Key::TTSVolume, volume); }
bool ConfigManager::getDarkMode() const { return value(Key::DarkMode).toBool(); }
void ConfigManager::setDarkMode(bool on) { setValue(Key::DarkMode, on); }

// ---- Window ----

QByteArray ConfigManager::getWindowGeometry() const { return value(Key::WindowGeometry).toByteArray(); }
void ConfigManager::setWindowGeometry(const QByteArray &geometry) { setValue(Key::WindowGeometry, geometry); }
QPoint ConfigManager::getWindowPosition() const { return value(Key::WindowPosition).toPoint(); }
void ConfigManager::setWindowPosition(QPoint position) { setValue(Key::WindowPosition, position); }
QSize ConfigManager::getWindowSize() const { return value(Key::WindowSize).toSize(); }
void ConfigManager::setWindowSize(QSize size) { setValue(Key::WindowSize, size); }

// ---- StockAnalysis ----

QString ConfigManager::getMainBoardColor() const { return value(Key::MainBoardColor).toString(); }
void ConfigManager::setMainBoardColor(const QString &color) { setValue(Key::MainBoardColor, color); }
QString ConfigManager::getGemColor() const { return value(Key::GemColor).toString(); }
void ConfigManager::setGemColor(const QString &color) { setValue(Key::GemColor, color); }
QString ConfigManager::getStarMarketColor() const { return value(Key::StarMarketColor).toString(); }
void ConfigManager::setStarMarketColor(const QString &color) { setValue(Key::StarMarketColor, color); }
QString ConfigManager::getBeijingExchangeColor() const { return value(Key::BeijingExchangeColor).toString(); }
void ConfigManager::setBeijingExchangeColor(const QString &color) { setValue(Key::BeijingExchangeColor, color); }
int ConfigManager::getBasicInfoFontSize() const { return value(Key::BasicInfoFontSize).toInt(); }
void ConfigManager::setBasicInfoFontSize(int size) { setValue(Key::BasicInfoFontSize, size); }
int ConfigManager::getHistoryStatsFontSize() const { return value(Key::HistoryStatsFontSize).toInt(); }
void ConfigManager::setHistoryStatsFontSize(int size) { setValue(Key::HistoryStatsFontSize, size); }
int ConfigManager::getOpeningMarketFontSize() const { return value(Key::OpeningMarketFontSize).toInt(); }
void ConfigManager::setOpeningMarketFontSize(int size) { setValue(Key::OpeningMarketFontSize, size); }
int ConfigManager::getStockCodeNameFontSize() const { return value(Key::StockCodeNameFontSize).toInt(); }
void ConfigManager::setStockCodeNameFontSize(int size) { setValue(Key::StockCodeNameFontSize, size); }
int ConfigManager::getLimitUpDetailFontSize() const { return value(Key::LimitUpDetailFontSize).toInt(); }
void ConfigManager::setLimitUpDetailFontSize(int size) { setValue(Key::LimitUpDetailFontSize, size); }
bool ConfigManager::getAutoRefresh() const { return value(Key::AutoRefresh).toBool(); }
void ConfigManager::setAutoRefresh(bool on) { setValue(Key::AutoRefresh, on); }
int ConfigManager::getLinkageMode() const { return value(Key::LinkageMode).toInt(); }
void ConfigManager::setLinkageMode(int mode) { setValue(Key::LinkageMode, mode); }
int ConfigManager::getStockAnalysisRefreshInterval() const { return value(Key::StockAnalysisRefreshInterval).toInt(); }
void ConfigManager::setStockAnalysisRefreshInterval(int seconds) { setValue(Key::StockAnalysisRefreshInterval, seconds); }

// ---- MarketStats ----

int ConfigManager::getMarketStatsTitleFontSize() const { return value(Key::MarketStatsTitleFontSize).toInt(); }
void ConfigManager::setMarketStatsTitleFontSize(int size) { setValue(Key::MarketStatsTitleFontSize, size); }
int ConfigManager::getMarketStatsLabelFontSize() const { return value(Key::MarketStatsLabelFontSize).toInt(); }
void ConfigManager::setMarketStatsLabelFontSize(int size) { setValue(Key::MarketStatsLabelFontSize, size); }
int ConfigManager::getMarketStatsValueFontSize() const { return value(Key::MarketStatsValueFontSize).toInt(); }
void ConfigManager::setMarketStatsValueFontSize(int size) { setValue(Key::MarketStatsValueFontSize, size); }
int ConfigManager::getMarketStatsBoardRankingFontSize() const { return value(Key::MarketStatsBoardRankingFontSize).toInt(); }
void ConfigManager::setMarketStatsBoardRankingFontSize(int size) { setValue(Key::MarketStatsBoardRankingFontSize, size); }
int ConfigManager::getMarketStatsRefreshInterval() const { return value(Key::MarketStatsRefreshInterval).toInt(); }
void ConfigManager::setMarketStatsRefreshInterval(int seconds) { setValue(Key::MarketStatsRefreshInterval, seconds); }

// ---- StockHelper ----

QString ConfigManager::getCurrentSoftware() const { return value(Key::CurrentSoftware).toString(); }
void ConfigManager::setCurrentSoftware(const QString &software) { setValue(Key::CurrentSoftware, software); }
QString ConfigManager::getTdxVersion() const { return value(Key::TdxVersion).toString(); }
void ConfigManager::setTdxVersion(const QString &version) { setValue(Key::TdxVersion, version); }
QString ConfigManager::getThsVersion() const { return value(Key::ThsVersion).toString(); }
void ConfigManager::setThsVersion(const QString &version) { setValue(Key::ThsVersion, version); }

// ---- ThemeDialog ----

QString ConfigManager::getThemeDialogBgColor() const { return value(Key::ThemeDialogBgColor).toString(); }
void ConfigManager::setThemeDialogBgColor(const QString &color) { setValue(Key::ThemeDialogBgColor, color); }
QString ConfigManager::getThemeDialogCardBgColor() const { return value(Key::ThemeDialogCardBgColor).toString(); }
void ConfigManager::setThemeDialogCardBgColor(const QString &color) { setValue(Key::ThemeDialogCardBgColor, color); }
int ConfigManager::getThemeDialogWidth() const { return value(Key::ThemeDialogWidth).toInt(); }
void ConfigManager::setThemeDialogWidth(int width) { setValue(Key::ThemeDialogWidth, width); }
int ConfigManager::getThemeDialogPosition() const { return value(Key::ThemeDialogPosition).toInt(); }
void ConfigManager::setThemeDialogPosition(int position) { setValue(Key::ThemeDialogPosition, position); }
int ConfigManager::getThemeDialogSummaryFontSize() const { return value(Key::ThemeDialogSummaryFontSize).toInt(); }
void ConfigManager::setThemeDialogSummaryFontSize(int size) { setValue(Key::ThemeDialogSummaryFontSize, size); }
QString ConfigManager::getThemeDialogNameColor() const { return value(Key::ThemeDialogNameColor).toString(); }
void ConfigManager::setThemeDialogNameColor(const QString &color) { setValue(Key::ThemeDialogNameColor, color); }
int ConfigManager::getThemeDialogNameFontSize() const { return value(Key::ThemeDialogNameFontSize).toInt(); }
void ConfigManager::setThemeDialogNameFontSize(int size) { setValue(Key::ThemeDialogNameFontSize, size); }
QString ConfigManager::getThemeDialogDescColor() const { return value(Key::ThemeDialogDescColor).toString(); }
void ConfigManager::setThemeDialogDescColor(const QString &color) { setValue(Key::ThemeDialogDescColor, color); }
int ConfigManager::getThemeDialogDescFontSize() const { return value(Key::ThemeDialogDescFontSize).toInt(); }
void ConfigManager::setThemeDialogDescFontSize(int size) { setValue(Key::ThemeDialogDescFontSize, size); }
QString ConfigManager::getThemeDialogHotkey() const { return value(Key::ThemeDialogHotkey).toString(); }
void ConfigManager::setThemeDialogHotkey(const QString &key) { setValue(Key::ThemeDialogHotkey, key); }
QPoint ConfigManager::getThemeDialogCustomPosition() const { return positionPair(Key::ThemeDialogCustomPositionX, Key::ThemeDialogCustomPositionY); }
void ConfigManager::setThemeDialogCustomPosition(QPoint position) { setPositionPair(Key::ThemeDialogCustomPositionX, Key::ThemeDialogCustomPositionY, position); }

// ---- DynamicAnalysis and DynamicAnalysisDialog ----

QString ConfigManager::getDynamicAnalysisHotkey() const { return value(Key::DynamicAnalysisHotkey).toString(); }
void ConfigManager::setDynamicAnalysisHotkey(const QString &key) { setValue(Key::DynamicAnalysisHotkey, key); }
bool ConfigManager::getDynamicAnalysisEnableManualEdit() const { return value(Key::DynamicAnalysisEnableManualEdit).toBool(); }
QPoint ConfigManager::getDynamicAnalysisDialogCustomPosition() const { return positionPair(Key::DynamicAnalysisDialogCustomPositionX, Key::DynamicAnalysisDialogCustomPositionY); }
void ConfigManager::setDynamicAnalysisDialogCustomPosition(QPoint position) { setPositionPair(Key::DynamicAnalysisDialogCustomPositionX, Key::DynamicAnalysisDialogCustomPositionY, position); }

// ---- FinanceSites ----

QString ConfigManager::getFinanceClsHost() const { return value(Key::FinanceClsHost).toString(); }
void ConfigManager::setFinanceClsHost(const QString &host) { setValue(Key::FinanceClsHost, host); }
QString ConfigManager::getFinanceLhbHost() const { return value(Key::FinanceLhbHost).toString(); }
void ConfigManager::setFinanceLhbHost(const QString &host) { setValue(Key::FinanceLhbHost, host); }
QString ConfigManager::getFinanceEastmoneyForumHost() const { return value(Key::FinanceEastmoneyForumHost).toString(); }
void ConfigManager::setFinanceEastmoneyForumHost(const QString &host) { setValue(Key::FinanceEastmoneyForumHost, host); }
QString ConfigManager::getFinanceEastmoneyHomeHost() const { return value(Key::FinanceEastmoneyHomeHost).toString(); }
void ConfigManager::setFinanceEastmoneyHomeHost(const QString &host) { setValue(Key::FinanceEastmoneyHomeHost, host); }
QString ConfigManager::getFinanceTaogubaHost() const { return value(Key::FinanceTaogubaHost).toString(); }
void ConfigManager::setFinanceTaogubaHost(const QString &host) { setValue(Key::FinanceTaogubaHost, host); }
QString ConfigManager::getFinanceTaogubaNewsFlashHost() const { return value(Key::FinanceTaogubaNewsFlashHost).toString(); }
void ConfigManager::setFinanceTaogubaNewsFlashHost(const QString &host) { setValue(Key::FinanceTaogubaNewsFlashHost, host); }
QString ConfigManager::getFinanceJiucaiHost() const { return value(Key::FinanceJiucaiHost).toString(); }
void ConfigManager::setFinanceJiucaiHost(const QString &host) { setValue(Key::FinanceJiucaiHost, host); }
QString ConfigManager::getFinanceAigupiaoHost() const { return value(Key::FinanceAigupiaoHost).toString(); }
void ConfigManager::setFinanceAigupiaoHost(const QString &host) { setValue(Key::FinanceAigupiaoHost, host); }
QString ConfigManager::getFinanceSinaStockDataHost() const { return value(Key::FinanceSinaStockDataHost).toString(); }
void ConfigManager::setFinanceSinaStockDataHost(const QString &host) { setValue(Key::FinanceSinaStockDataHost, host); }
QString ConfigManager::getFinanceSinaFinanceHomeHost() const { return value(Key::FinanceSinaFinanceHomeHost).toString(); }
void ConfigManager::setFinanceSinaFinanceHomeHost(const QString &host) { setValue(Key::FinanceSinaFinanceHomeHost, host); }
QString ConfigManager::getFinanceXueqiuHost() const { return value(Key::FinanceXueqiuHost).toString(); }
void ConfigManager::setFinanceXueqiuHost(const QString &host) { setValue(Key::FinanceXueqiuHost, host); }

// ---- Support ----

QString ConfigManager::getCustomerServiceUrl() const
{
    return value(Key::CustomerServiceUrl).toString();
}
void ConfigManager::setCustomerServiceUrl(const QString &url) { setValue(Key::CustomerServiceUrl, url); }
QString ConfigManager::getServiceWeChatId() const { return value(Key::ServiceWeChatId).toString(); }
void ConfigManager::setServiceWeChatId(const QString &id) { setValue(Key::ServiceWeChatId, id); }
QString ConfigManager::getSupportEmail() const { return value(Key::SupportEmail).toString(); }
void ConfigManager::setSupportEmail(const QString &email) { setValue(Key::SupportEmail, email); }
QString ConfigManager::getWeChatDownloadUrl() const { return value(Key::WeChatDownloadUrl).toString(); }
void ConfigManager::setWeChatDownloadUrl(const QString &url) { setValue(Key::WeChatDownloadUrl, url); }

void ConfigManager::resetToDefaults()
{
    for (const KeyRow &r : keyTable()) {
        if (!(r.flags & Resets))
            continue;
        const QVariant v = r.resetValue.isValid() ? r.resetValue : r.getterDefault;
        if (r.flags & Secret)
            setSecret(r.key, v.toString());
        else
            setValue(r.key, v);
    }
    sync();
}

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

namespace {

const QString kPassword = QStringLiteral("Auth/Password");
const QString kApiKey = QStringLiteral("API/Key");
const QString kSessionToken = QStringLiteral("Auth/SessionToken");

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
    delete settings;
    settings = fresh;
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
    const QString path = settings->fileName();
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
    const QFileInfo file(settings->fileName());
    const QStorageInfo volume(file.absolutePath());
    // A write may need a whole block more than what the file holds now.
    if (volume.isValid() && volume.isReadOnly())
        return QStringLiteral("磁盘为只读");
    if (!QFileInfo(file.absolutePath()).isWritable() || (file.exists() && !file.isWritable()))
        return QStringLiteral("没有写入权限");
    if (volume.isValid() && volume.bytesAvailable() < qMax<qint64>(file.size(), 0) + 64 * 1024)
        return QStringLiteral("磁盘已满");
    if (settings->status() == QSettings::FormatError)
        return QStringLiteral("文件格式错误");
    return QStringLiteral("写入失败");
}

ConfigManager::~ConfigManager()
{
    flush(1000);
    delete settings;
}

QString ConfigManager::fileName() const
{
    return settings->fileName();
}

bool ConfigManager::sync()
{
    m_syncQueued = false;
    // QSettings keeps an error status for good, even after later writes succeed;
    // start over to learn whether this write works.
    if (settings->status() != QSettings::NoError)
        openSettings(settings->fileName());
    keepPrivate();
    settings->sync();
    if (settings->status() != QSettings::NoError) {
        const QString reason = describeWriteFailure();
        qWarning("Settings could not be written to %s (%s)", qPrintable(settings->fileName()), qPrintable(reason));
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
    return settings->value(key, def);
}

void ConfigManager::setValue(const QString &key, const QVariant &v)
{
    settings->setValue(key, v);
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

QPoint ConfigManager::positionPair(const QString &group) const
{
    const int x = value(group + QStringLiteral("/CustomPositionX"), -1).toInt();
    const int y = value(group + QStringLiteral("/CustomPositionY"), -1).toInt();
    return (x >= 0 && y >= 0) ? QPoint(x, y) : QPoint();
}

void ConfigManager::setPositionPair(const QString &group, QPoint p)
{
    setValue(group + QStringLiteral("/CustomPositionX"), p.x());
    setValue(group + QStringLiteral("/CustomPositionY"), p.y());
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
    const QStringList keys{kPassword, kApiKey, kSessionToken};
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
        if (!settings->contains(key))
            continue;
        const QString raw = settings->value(key).toString();
        QString plain = raw;
        if (key == kPassword) {
            QString deviceText = settings->value(QStringLiteral("Auth/DeviceId")).toString();
            if (deviceText.isEmpty())
                deviceText = QString::fromUtf8(QSysInfo::machineUniqueId());
            plain = unscramblePassword(raw, deviceText);
        }
        m_secrets.insert(key, plain);
        if (!m_storeAnswered)
            continue;
        m_store->write(key, plain, [this, key, raw](bool ok) {
            // A setter may have replaced the entry meanwhile; only drop what was moved.
            if (ok && settings->value(key).toString() == raw) {
                settings->remove(key);
                sync();
            }
        });
    }
}

QString ConfigManager::secret(const QString &key) const
{
    return m_secrets.value(key);
}

void ConfigManager::setSecret(const QString &key, const QString &v)
{
    // Callers store the same token over and over; the keyring need not hear it again.
    if (m_secretsPersistent && m_secrets.value(key) == v && !settings->contains(key))
        return;
    m_secrets.insert(key, v);
    // A stale copy from an older file must not outlive the new value.
    settings->remove(key);
    // After a failed write the next ones are still tried: the store may be back.
    if (m_storeAnswered)
        m_store->write(key, v);
}

bool ConfigManager::waitForSecretWrites(int timeoutMs)
{
    return !m_store || m_store->waitForWrites(timeoutMs);
}

// ---- API ----

QString ConfigManager::getApiKey() const { return secret(kApiKey); }
void ConfigManager::setApiKey(const QString &key) { setSecret(kApiKey, key); }
QString ConfigManager::getServerUrl() const { return value(QStringLiteral("API/ServerUrl"), defaultServerUrl()).toString(); }
void ConfigManager::setServerUrl(const QString &url) { setValue(QStringLiteral("API/ServerUrl"), url); }

int ConfigManager::getTimeout() const
{
    const QString key = QStringLiteral("API/Timeout");
    const int stored = value(key, 10).toInt();
    if (stored >= 1 && stored <= 100)
        return stored;
    // Older versions stored milliseconds; nothing sensible is below one second.
    const int corrected = stored <= 0 ? 10 : qBound(5, stored / 1000, 30);
    settings->setValue(key, corrected);
    return corrected;
}
void ConfigManager::setTimeout(int seconds) { setValue(QStringLiteral("API/Timeout"), seconds); }

// ---- Auth ----

bool ConfigManager::getAutoLogin() const { return value(QStringLiteral("Auth/AutoLogin"), true).toBool(); }
void ConfigManager::setAutoLogin(bool on) { setValue(QStringLiteral("Auth/AutoLogin"), on); }
QString ConfigManager::getDeviceId() const { return value(QStringLiteral("Auth/DeviceId"), QString()).toString(); }
void ConfigManager::setDeviceId(const QString &id) { setValue(QStringLiteral("Auth/DeviceId"), id); }
QString ConfigManager::getEmail() const { return value(QStringLiteral("Auth/Email"), QString()).toString(); }
void ConfigManager::setEmail(const QString &email) { setValue(QStringLiteral("Auth/Email"), email); }
QDateTime ConfigManager::getLastLoginTime() const { return value(QStringLiteral("Auth/LastLoginTime"), QDateTime()).toDateTime(); }
void ConfigManager::setLastLoginTime(const QDateTime &time) { setValue(QStringLiteral("Auth/LastLoginTime"), time); }
int ConfigManager::getLoginMethod() const { return value(QStringLiteral("Auth/LoginMethod"), 0).toInt(); }
void ConfigManager::setLoginMethod(int method) { setValue(QStringLiteral("Auth/LoginMethod"), method); }
QString ConfigManager::getPassword() const { return secret(kPassword); }
void ConfigManager::setPassword(const QString &password) { setSecret(kPassword, password); }
int ConfigManager::getSessionTimeoutHours() const { return value(QStringLiteral("Auth/SessionTimeoutHours"), 24).toInt(); }
void ConfigManager::setSessionTimeoutHours(int hours) { setValue(QStringLiteral("Auth/SessionTimeoutHours"), hours); }
QString ConfigManager::getSessionToken() const { return secret(kSessionToken); }
void ConfigManager::setSessionToken(const QString &token) { setSecret(kSessionToken, token); }
QString ConfigManager::getUsername() const { return value(QStringLiteral("Auth/Username"), QString()).toString(); }
void ConfigManager::setUsername(const QString &name) { setValue(QStringLiteral("Auth/Username"), name); }

// ---- Features and Theme ----

bool ConfigManager::getEnableAutoStart() const { return value(QStringLiteral("Features/EnableAutoStart"), false).toBool(); }
void ConfigManager::setEnableAutoStart(bool on) { setValue(QStringLiteral("Features/EnableAutoStart"), on); }
bool ConfigManager::getEnableNotification() const { return value(QStringLiteral("Features/EnableNotification"), true).toBool(); }
void ConfigManager::setEnableNotification(bool on) { setValue(QStringLiteral("Features/EnableNotification"), on); }
bool ConfigManager::getEnableSepakStock() const { return value(QStringLiteral("Features/EnableSepakStock"), true).toBool(); }
void ConfigManager::setEnableSepakStock(bool on) { setValue(QStringLiteral("Features/EnableSepakStock"), on); }
bool ConfigManager::getEnableSound() const { return value(QStringLiteral("Features/EnableSound"), true).toBool(); }
void ConfigManager::setEnableSound(bool on) { setValue(QStringLiteral("Features/EnableSound"), on); }
bool ConfigManager::getEnableTopmost() const { return value(QStringLiteral("Features/EnableTopmost"), false).toBool(); }
void ConfigManager::setEnableTopmost(bool on) { setValue(QStringLiteral("Features/EnableTopmost"), on); }
QString ConfigManager::getNotificationPosition() const { return value(QStringLiteral("Features/NotificationPosition"), QStringLiteral("bottom_right")).toString(); }
void ConfigManager::setNotificationPosition(const QString &position) { setValue(QStringLiteral("Features/NotificationPosition"), position); }
int ConfigManager::getRefreshInterval() const { return value(QStringLiteral("Features/RefreshInterval"), 8).toInt(); }
void ConfigManager::setRefreshInterval(int seconds) { setValue(QStringLiteral("Features/RefreshInterval"), qMax(seconds, 5)); }
bool ConfigManager::getRememberWindowState() const { return value(QStringLiteral("Features/RememberWindowState"), true).toBool(); }
void ConfigManager::setRememberWindowState(bool on) { setValue(QStringLiteral("Features/RememberWindowState"), on); }
bool ConfigManager::getShowNewsDetails() const { return value(QStringLiteral("Features/ShowNewsDetails"), false).toBool(); }
void ConfigManager::setShowNewsDetails(bool on) { setValue(QStringLiteral("Features/ShowNewsDetails"), on); }
bool ConfigManager::getTTS() const { return value(QStringLiteral("Features/TTS"), true).toBool(); }
void ConfigManager::setTTS(bool on) { setValue(QStringLiteral("Features/TTS"), on); }
double ConfigManager::getTTSVolume() const { return value(QStringLiteral("Features/TTSVolume"), 0.9).toDouble(); }
void ConfigManager::setTTSVolume(double volume) { setValue(QStringLiteral("Features/TTSVolume"), volume); }
bool ConfigManager::getDarkMode() const { return value(QStringLiteral("Theme/DarkMode"), false).toBool(); }
void ConfigManager::setDarkMode(bool on) { setValue(QStringLiteral("Theme/DarkMode"), on); }

// ---- Window ----

QByteArray ConfigManager::getWindowGeometry() const { return value(QStringLiteral("Window/Geometry"), QByteArray()).toByteArray(); }
void ConfigManager::setWindowGeometry(const QByteArray &geometry) { setValue(QStringLiteral("Window/Geometry"), geometry); }
QPoint ConfigManager::getWindowPosition() const { return value(QStringLiteral("Window/Position"), QPoint(100, 100)).toPoint(); }
void ConfigManager::setWindowPosition(QPoint position) { setValue(QStringLiteral("Window/Position"), position); }
QSize ConfigManager::getWindowSize() const { return value(QStringLiteral("Window/Size"), QSize(750, 980)).toSize(); }
void ConfigManager::setWindowSize(QSize size) { setValue(QStringLiteral("Window/Size"), size); }

// ---- StockAnalysis ----

QString ConfigManager::getMainBoardColor() const { return value(QStringLiteral("StockAnalysis/MainBoardColor"), QStringLiteral("orange")).toString(); }
void ConfigManager::setMainBoardColor(const QString &color) { setValue(QStringLiteral("StockAnalysis/MainBoardColor"), color); }
QString ConfigManager::getGemColor() const { return value(QStringLiteral("StockAnalysis/GemColor"), QStringLiteral("cyan")).toString(); }
void ConfigManager::setGemColor(const QString &color) { setValue(QStringLiteral("StockAnalysis/GemColor"), color); }
QString ConfigManager::getStarMarketColor() const { return value(QStringLiteral("StockAnalysis/StarMarketColor"), QStringLiteral("blue")).toString(); }
void ConfigManager::setStarMarketColor(const QString &color) { setValue(QStringLiteral("StockAnalysis/StarMarketColor"), color); }
QString ConfigManager::getBeijingExchangeColor() const { return value(QStringLiteral("StockAnalysis/BeijingExchangeColor"), QStringLiteral("green")).toString(); }
void ConfigManager::setBeijingExchangeColor(const QString &color) { setValue(QStringLiteral("StockAnalysis/BeijingExchangeColor"), color); }
int ConfigManager::getBasicInfoFontSize() const { return value(QStringLiteral("StockAnalysis/BasicInfoFontSize"), 10).toInt(); }
void ConfigManager::setBasicInfoFontSize(int size) { setValue(QStringLiteral("StockAnalysis/BasicInfoFontSize"), size); }
int ConfigManager::getHistoryStatsFontSize() const { return value(QStringLiteral("StockAnalysis/HistoryStatsFontSize"), 12).toInt(); }
void ConfigManager::setHistoryStatsFontSize(int size) { setValue(QStringLiteral("StockAnalysis/HistoryStatsFontSize"), size); }
int ConfigManager::getOpeningMarketFontSize() const { return value(QStringLiteral("StockAnalysis/OpeningMarketFontSize"), 12).toInt(); }
void ConfigManager::setOpeningMarketFontSize(int size) { setValue(QStringLiteral("StockAnalysis/OpeningMarketFontSize"), size); }
int ConfigManager::getStockCodeNameFontSize() const { return value(QStringLiteral("StockAnalysis/StockCodeNameFontSize"), 14).toInt(); }
void ConfigManager::setStockCodeNameFontSize(int size) { setValue(QStringLiteral("StockAnalysis/StockCodeNameFontSize"), size); }
int ConfigManager::getLimitUpDetailFontSize() const { return value(QStringLiteral("StockAnalysis/LimitUpDetailFontSize"), 12).toInt(); }
void ConfigManager::setLimitUpDetailFontSize(int size) { setValue(QStringLiteral("StockAnalysis/LimitUpDetailFontSize"), size); }
bool ConfigManager::getAutoRefresh() const { return value(QStringLiteral("StockAnalysis/AutoRefresh"), false).toBool(); }
void ConfigManager::setAutoRefresh(bool on) { setValue(QStringLiteral("StockAnalysis/AutoRefresh"), on); }
int ConfigManager::getLinkageMode() const { return value(QStringLiteral("StockAnalysis/LinkageMode"), 0).toInt(); }
void ConfigManager::setLinkageMode(int mode) { setValue(QStringLiteral("StockAnalysis/LinkageMode"), mode); }
int ConfigManager::getStockAnalysisRefreshInterval() const { return value(QStringLiteral("StockAnalysis/RefreshInterval"), 5).toInt(); }
void ConfigManager::setStockAnalysisRefreshInterval(int seconds) { setValue(QStringLiteral("StockAnalysis/RefreshInterval"), seconds); }

// ---- MarketStats ----

int ConfigManager::getMarketStatsTitleFontSize() const { return value(QStringLiteral("MarketStats/TitleFontSize"), 10).toInt(); }
void ConfigManager::setMarketStatsTitleFontSize(int size) { setValue(QStringLiteral("MarketStats/TitleFontSize"), size); }
int ConfigManager::getMarketStatsLabelFontSize() const { return value(QStringLiteral("MarketStats/LabelFontSize"), 12).toInt(); }
void ConfigManager::setMarketStatsLabelFontSize(int size) { setValue(QStringLiteral("MarketStats/LabelFontSize"), size); }
int ConfigManager::getMarketStatsValueFontSize() const { return value(QStringLiteral("MarketStats/ValueFontSize"), 12).toInt(); }
void ConfigManager::setMarketStatsValueFontSize(int size) { setValue(QStringLiteral("MarketStats/ValueFontSize"), size); }
int ConfigManager::getMarketStatsBoardRankingFontSize() const { return value(QStringLiteral("MarketStats/BoardRankingFontSize"), 11).toInt(); }
void ConfigManager::setMarketStatsBoardRankingFontSize(int size) { setValue(QStringLiteral("MarketStats/BoardRankingFontSize"), size); }
int ConfigManager::getMarketStatsRefreshInterval() const { return value(QStringLiteral("MarketStats/RefreshInterval"), 20).toInt(); }
void ConfigManager::setMarketStatsRefreshInterval(int seconds) { setValue(QStringLiteral("MarketStats/RefreshInterval"), seconds); }

// ---- StockHelper ----

QString ConfigManager::getCurrentSoftware() const { return value(QStringLiteral("StockHelper/CurrentSoftware"), QStringLiteral("tdx")).toString(); }
void ConfigManager::setCurrentSoftware(const QString &software) { setValue(QStringLiteral("StockHelper/CurrentSoftware"), software); }
QString ConfigManager::getTdxVersion() const { return value(QStringLiteral("StockHelper/TdxVersion"), QString()).toString(); }
void ConfigManager::setTdxVersion(const QString &version) { setValue(QStringLiteral("StockHelper/TdxVersion"), version); }
QString ConfigManager::getThsVersion() const { return value(QStringLiteral("StockHelper/ThsVersion"), QString()).toString(); }
void ConfigManager::setThsVersion(const QString &version) { setValue(QStringLiteral("StockHelper/ThsVersion"), version); }

// ---- ThemeDialog ----

QString ConfigManager::getThemeDialogBgColor() const { return value(QStringLiteral("ThemeDialog/BgColor"), QStringLiteral("#2c3e50")).toString(); }
void ConfigManager::setThemeDialogBgColor(const QString &color) { setValue(QStringLiteral("ThemeDialog/BgColor"), color); }
QString ConfigManager::getThemeDialogCardBgColor() const { return value(QStringLiteral("ThemeDialog/CardBgColor"), QStringLiteral("#353535")).toString(); }
void ConfigManager::setThemeDialogCardBgColor(const QString &color) { setValue(QStringLiteral("ThemeDialog/CardBgColor"), color); }
int ConfigManager::getThemeDialogWidth() const { return value(QStringLiteral("ThemeDialog/Width"), 600).toInt(); }
void ConfigManager::setThemeDialogWidth(int width) { setValue(QStringLiteral("ThemeDialog/Width"), width); }
int ConfigManager::getThemeDialogPosition() const { return value(QStringLiteral("ThemeDialog/Position"), 1).toInt(); }
void ConfigManager::setThemeDialogPosition(int position) { setValue(QStringLiteral("ThemeDialog/Position"), position); }
int ConfigManager::getThemeDialogSummaryFontSize() const { return value(QStringLiteral("ThemeDialog/SummaryFontSize"), 16).toInt(); }
void ConfigManager::setThemeDialogSummaryFontSize(int size) { setValue(QStringLiteral("ThemeDialog/SummaryFontSize"), size); }
QString ConfigManager::getThemeDialogNameColor() const { return value(QStringLiteral("ThemeDialog/NameColor"), QStringLiteral("#aaff00")).toString(); }
void ConfigManager::setThemeDialogNameColor(const QString &color) { setValue(QStringLiteral("ThemeDialog/NameColor"), color); }
int ConfigManager::getThemeDialogNameFontSize() const { return value(QStringLiteral("ThemeDialog/NameFontSize"), 26).toInt(); }
void ConfigManager::setThemeDialogNameFontSize(int size) { setValue(QStringLiteral("ThemeDialog/NameFontSize"), size); }
QString ConfigManager::getThemeDialogDescColor() const { return value(QStringLiteral("ThemeDialog/DescColor"), QStringLiteral("#ffaa00")).toString(); }
void ConfigManager::setThemeDialogDescColor(const QString &color) { setValue(QStringLiteral("ThemeDialog/DescColor"), color); }
int ConfigManager::getThemeDialogDescFontSize() const { return value(QStringLiteral("ThemeDialog/DescFontSize"), 24).toInt(); }
void ConfigManager::setThemeDialogDescFontSize(int size) { setValue(QStringLiteral("ThemeDialog/DescFontSize"), size); }
QString ConfigManager::getThemeDialogHotkey() const { return value(QStringLiteral("ThemeDialog/Hotkey"), QStringLiteral("Tab")).toString(); }
void ConfigManager::setThemeDialogHotkey(const QString &key) { setValue(QStringLiteral("ThemeDialog/Hotkey"), key); }
QPoint ConfigManager::getThemeDialogCustomPosition() const { return positionPair(QStringLiteral("ThemeDialog")); }
void ConfigManager::setThemeDialogCustomPosition(QPoint position) { setPositionPair(QStringLiteral("ThemeDialog"), position); }

// ---- DynamicAnalysis and DynamicAnalysisDialog ----

QString ConfigManager::getDynamicAnalysisHotkey() const { return value(QStringLiteral("DynamicAnalysis/Hotkey"), QStringLiteral("Tab")).toString(); }
void ConfigManager::setDynamicAnalysisHotkey(const QString &key) { setValue(QStringLiteral("DynamicAnalysis/Hotkey"), key); }
bool ConfigManager::getDynamicAnalysisEnableManualEdit() const { return value(QStringLiteral("DynamicAnalysis/EnableManualEdit"), false).toBool(); }
QPoint ConfigManager::getDynamicAnalysisDialogCustomPosition() const { return positionPair(QStringLiteral("DynamicAnalysisDialog")); }
void ConfigManager::setDynamicAnalysisDialogCustomPosition(QPoint position) { setPositionPair(QStringLiteral("DynamicAnalysisDialog"), position); }

// ---- reset ----

// ---- Support ----

QString ConfigManager::getCustomerServiceUrl() const
{
    return value(QStringLiteral("Support/CustomerServiceUrl"),
                 QStringLiteral("https://work.weixin.qq.com/kfid/kfc7e1a0velarix")).toString();
}
void ConfigManager::setCustomerServiceUrl(const QString &url) { setValue(QStringLiteral("Support/CustomerServiceUrl"), url); }
QString ConfigManager::getServiceWeChatId() const { return value(QStringLiteral("Support/WeChatId"), QStringLiteral("velarix_kefu")).toString(); }
void ConfigManager::setServiceWeChatId(const QString &id) { setValue(QStringLiteral("Support/WeChatId"), id); }
QString ConfigManager::getSupportEmail() const { return value(QStringLiteral("Support/Email"), QStringLiteral("support@dunmerrow.example")).toString(); }
void ConfigManager::setSupportEmail(const QString &email) { setValue(QStringLiteral("Support/Email"), email); }
QString ConfigManager::getWeChatDownloadUrl() const { return value(QStringLiteral("Support/WeChatDownloadUrl"), QStringLiteral("https://pc.weixin.qq.com/")).toString(); }
void ConfigManager::setWeChatDownloadUrl(const QString &url) { setValue(QStringLiteral("Support/WeChatDownloadUrl"), url); }

void ConfigManager::resetToDefaults()
{
    setServerUrl(defaultServerUrl());
    setApiKey(QString());
    setTimeout(10);
    setValue(QStringLiteral("Features/RefreshInterval"), 60);
    setEnableSepakStock(true);
    setEnableNotification(true);
    setEnableSound(true);
    setTTS(true);
    setTTSVolume(0.9);
    setEnableAutoStart(false);
    setRememberWindowState(true);
    setEnableTopmost(false);
    setDarkMode(false);
    setShowNewsDetails(false);
    setNotificationPosition(QStringLiteral("bottom_right"));
    setValue(QStringLiteral("DynamicAnalysis/EnableManualEdit"), false);
    setWindowPosition(QPoint(100, 100));
    setWindowSize(QSize(1200, 800));
    setMainBoardColor(QStringLiteral("red"));
    setGemColor(QStringLiteral("cyan"));
    setStarMarketColor(QStringLiteral("blue"));
    setBeijingExchangeColor(QStringLiteral("green"));
    setBasicInfoFontSize(14);
    setHistoryStatsFontSize(12);
    setOpeningMarketFontSize(12);
    setStockCodeNameFontSize(16);
    setLimitUpDetailFontSize(12);
    setMarketStatsTitleFontSize(16);
    setMarketStatsLabelFontSize(12);
    setMarketStatsValueFontSize(14);
    setMarketStatsBoardRankingFontSize(12);
    setMarketStatsRefreshInterval(20);
    sync();
}

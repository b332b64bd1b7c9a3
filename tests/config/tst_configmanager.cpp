#include "app/appconfig.h"
#include "app/configmanager.h"
#include "platform/credentialstore.h"
#include "basetestsupport.h"
#include "configfiles.h"
#include "memorycredentialstore.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSysInfo>

#include <functional>

using Getter = std::function<QVariant(const ConfigManager &)>;
using Setter = std::function<void(ConfigManager &, const QVariant &)>;
Q_DECLARE_METATYPE(Getter)
Q_DECLARE_METATYPE(Setter)

#define ACCESSORS(get, set, T)                                                    \
    Getter([](const ConfigManager &c) { return QVariant::fromValue(c.get()); }), \
        Setter([](ConfigManager &c, const QVariant &v) { c.set(v.value<T>()); })

class TestConfigManager : public QObject {
    Q_OBJECT
private:
    int m_files = 0;
    MemoryCredentialStore *m_store = nullptr; // owned by the ConfigManager made last

    QString freshPath() { return testsupport::testRoot() + QStringLiteral("/cfg%1/velarix.ini").arg(++m_files); }

    std::unique_ptr<ConfigManager> open(const QString &path, const QHash<QString, QString> &secrets = {})
    {
        QDir().mkpath(QFileInfo(path).path());
        auto store = std::make_unique<MemoryCredentialStore>();
        store->entries = secrets;
        m_store = store.get();
        return std::make_unique<ConfigManager>(path, std::move(store));
    }

    static void writeOld(const QString &path, const QVariantHash &values)
    {
        QDir().mkpath(QFileInfo(path).path());
        QSettings old(path, QSettings::IniFormat);
        old.setIniCodec("UTF-8");
        for (auto it = values.begin(); it != values.end(); ++it)
            old.setValue(it.key(), it.value());
    }

private slots:
    // key | accessors | default | reset (invalid: reset keeps the value) | a custom value |
    // the INI entry the custom value lands in (invalid: nothing may be in the file)
    void keyTable_data()
    {
        QTest::addColumn<Getter>("get");
        QTest::addColumn<Setter>("set");
        QTest::addColumn<QVariant>("def");
        QTest::addColumn<QVariant>("reset");
        QTest::addColumn<QVariant>("custom");
        QTest::addColumn<QString>("fileKey");
        QTest::addColumn<QVariant>("fileValue");
        const QVariant kept;
        const QVariant secret;
        auto row = [](const char *name, Getter g, Setter s, QVariant def, QVariant reset, QVariant custom,
                       const QString &fileKey, QVariant fileValue) {
            QTest::newRow(name) << g << s << def << reset << custom << fileKey << fileValue;
        };
        auto same = [&](const char *key, Getter g, Setter s, QVariant def, QVariant reset, QVariant custom) {
            row(key, g, s, def, reset, custom, QString::fromLatin1(key), custom);
        };
        auto hidden = [&](const char *key, Getter g, Setter s, QVariant reset) {
            row(key, g, s, QString(), reset, QStringLiteral("s3cr3t-value"), QString::fromLatin1(key), secret);
        };
        const QString url = QStringLiteral("http://127.0.0.1:8888");

        hidden("API/Key", ACCESSORS(getApiKey, setApiKey, QString), QString());
        same("API/ServerUrl", ACCESSORS(getServerUrl, setServerUrl, QString), url, url, "http://10.1.2.3:8888");
        same("API/Timeout", ACCESSORS(getTimeout, setTimeout, int), 10, 10, 20);

        same("Auth/AutoLogin", ACCESSORS(getAutoLogin, setAutoLogin, bool), true, kept, false);
        same("Auth/DeviceId", ACCESSORS(getDeviceId, setDeviceId, QString), QString(), kept, "abcd");
        same("Auth/Email", ACCESSORS(getEmail, setEmail, QString), QString(), kept, "a@b.cn");
        same("Auth/LastLoginTime", ACCESSORS(getLastLoginTime, setLastLoginTime, QDateTime), QDateTime(), kept,
             QDateTime(QDate(2024, 3, 5), QTime(9, 30, 1)));
        same("Auth/LoginMethod", ACCESSORS(getLoginMethod, setLoginMethod, int), 0, kept, 1);
        hidden("Auth/Password", ACCESSORS(getPassword, setPassword, QString), kept);
        same("Auth/SessionTimeoutHours", ACCESSORS(getSessionTimeoutHours, setSessionTimeoutHours, int), 24, kept, 48);
        hidden("Auth/SessionToken", ACCESSORS(getSessionToken, setSessionToken, QString), kept);
        same("Auth/Username", ACCESSORS(getUsername, setUsername, QString), QString(), kept, "trader");

        same("Features/EnableAutoStart", ACCESSORS(getEnableAutoStart, setEnableAutoStart, bool), false, false, true);
        same("Features/EnableNotification", ACCESSORS(getEnableNotification, setEnableNotification, bool), true, true, false);
        same("Features/EnableSepakStock", ACCESSORS(getEnableSepakStock, setEnableSepakStock, bool), true, true, false);
        same("Features/EnableSound", ACCESSORS(getEnableSound, setEnableSound, bool), true, true, false);
        same("Features/EnableTopmost", ACCESSORS(getEnableTopmost, setEnableTopmost, bool), false, false, true);
        same("Features/NotificationPosition", ACCESSORS(getNotificationPosition, setNotificationPosition, QString),
             "bottom_right", "bottom_right", "top_left");
        same("Features/RefreshInterval", ACCESSORS(getRefreshInterval, setRefreshInterval, int), 8, 60, 30);
        same("Features/RememberWindowState", ACCESSORS(getRememberWindowState, setRememberWindowState, bool), true, true, false);
        same("Features/ShowNewsDetails", ACCESSORS(getShowNewsDetails, setShowNewsDetails, bool), false, false, true);
        same("Features/TTS", ACCESSORS(getTTS, setTTS, bool), true, true, false);
        same("Features/TTSVolume", ACCESSORS(getTTSVolume, setTTSVolume, double), 0.9, 0.9, 0.25);
        same("Theme/DarkMode", ACCESSORS(getDarkMode, setDarkMode, bool), false, false, true);

        same("Window/Geometry", ACCESSORS(getWindowGeometry, setWindowGeometry, QByteArray), QByteArray(), kept,
             QByteArray("\x01\xd9\xd0\xcb\x00", 5));
        same("Window/Position", ACCESSORS(getWindowPosition, setWindowPosition, QPoint), QPoint(100, 100),
             QPoint(100, 100), QPoint(-20, 300));
        same("Window/Size", ACCESSORS(getWindowSize, setWindowSize, QSize), QSize(750, 980), QSize(1200, 800),
             QSize(640, 480));

        same("StockAnalysis/MainBoardColor", ACCESSORS(getMainBoardColor, setMainBoardColor, QString), "orange", "red", "#ff00ff");
        same("StockAnalysis/GemColor", ACCESSORS(getGemColor, setGemColor, QString), "cyan", "cyan", "white");
        same("StockAnalysis/StarMarketColor", ACCESSORS(getStarMarketColor, setStarMarketColor, QString), "blue", "blue", "white");
        same("StockAnalysis/BeijingExchangeColor", ACCESSORS(getBeijingExchangeColor, setBeijingExchangeColor, QString),
             "green", "green", "white");
        same("StockAnalysis/BasicInfoFontSize", ACCESSORS(getBasicInfoFontSize, setBasicInfoFontSize, int), 10, 14, 20);
        same("StockAnalysis/HistoryStatsFontSize", ACCESSORS(getHistoryStatsFontSize, setHistoryStatsFontSize, int), 12, 12, 20);
        same("StockAnalysis/OpeningMarketFontSize", ACCESSORS(getOpeningMarketFontSize, setOpeningMarketFontSize, int), 12, 12, 20);
        same("StockAnalysis/StockCodeNameFontSize", ACCESSORS(getStockCodeNameFontSize, setStockCodeNameFontSize, int), 14, 16, 20);
        same("StockAnalysis/LimitUpDetailFontSize", ACCESSORS(getLimitUpDetailFontSize, setLimitUpDetailFontSize, int), 12, 12, 20);
        same("StockAnalysis/AutoRefresh", ACCESSORS(getAutoRefresh, setAutoRefresh, bool), false, kept, true);
        same("StockAnalysis/LinkageMode", ACCESSORS(getLinkageMode, setLinkageMode, int), 0, kept, 3);
        same("StockAnalysis/RefreshInterval",
             ACCESSORS(getStockAnalysisRefreshInterval, setStockAnalysisRefreshInterval, int), 5, kept, 9);

        same("MarketStats/TitleFontSize", ACCESSORS(getMarketStatsTitleFontSize, setMarketStatsTitleFontSize, int), 10, 16, 20);
        same("MarketStats/LabelFontSize", ACCESSORS(getMarketStatsLabelFontSize, setMarketStatsLabelFontSize, int), 12, 12, 20);
        same("MarketStats/ValueFontSize", ACCESSORS(getMarketStatsValueFontSize, setMarketStatsValueFontSize, int), 12, 14, 20);
        same("MarketStats/BoardRankingFontSize",
             ACCESSORS(getMarketStatsBoardRankingFontSize, setMarketStatsBoardRankingFontSize, int), 11, 12, 20);
        same("MarketStats/RefreshInterval", ACCESSORS(getMarketStatsRefreshInterval, setMarketStatsRefreshInterval, int),
             20, 20, 7);

        same("StockHelper/CurrentSoftware", ACCESSORS(getCurrentSoftware, setCurrentSoftware, QString), "tdx", kept, "ths");
        same("StockHelper/TdxVersion", ACCESSORS(getTdxVersion, setTdxVersion, QString), QString(), kept, "v7.6");
        same("StockHelper/ThsVersion", ACCESSORS(getThsVersion, setThsVersion, QString), QString(), kept, "9.2");

        same("ThemeDialog/BgColor", ACCESSORS(getThemeDialogBgColor, setThemeDialogBgColor, QString), "#2c3e50", kept, "#000000");
        same("ThemeDialog/CardBgColor", ACCESSORS(getThemeDialogCardBgColor, setThemeDialogCardBgColor, QString), "#353535",
             kept, "#000000");
        same("ThemeDialog/Width", ACCESSORS(getThemeDialogWidth, setThemeDialogWidth, int), 600, kept, 420);
        same("ThemeDialog/Position", ACCESSORS(getThemeDialogPosition, setThemeDialogPosition, int), 1, kept, 2);
        same("ThemeDialog/SummaryFontSize", ACCESSORS(getThemeDialogSummaryFontSize, setThemeDialogSummaryFontSize, int), 16,
             kept, 11);
        same("ThemeDialog/NameColor", ACCESSORS(getThemeDialogNameColor, setThemeDialogNameColor, QString), "#aaff00", kept,
             "#000000");
        same("ThemeDialog/NameFontSize", ACCESSORS(getThemeDialogNameFontSize, setThemeDialogNameFontSize, int), 26, kept, 11);
        same("ThemeDialog/DescColor", ACCESSORS(getThemeDialogDescColor, setThemeDialogDescColor, QString), "#ffaa00", kept,
             "#000000");
        same("ThemeDialog/DescFontSize", ACCESSORS(getThemeDialogDescFontSize, setThemeDialogDescFontSize, int), 24, kept, 11);
        same("ThemeDialog/Hotkey", ACCESSORS(getThemeDialogHotkey, setThemeDialogHotkey, QString), "Tab", kept, "F2");
        row("ThemeDialog/CustomPosition", ACCESSORS(getThemeDialogCustomPosition, setThemeDialogCustomPosition, QPoint),
            QPoint(), kept, QPoint(30, 40), "ThemeDialog/CustomPositionY", 40);

        same("DynamicAnalysis/Hotkey", ACCESSORS(getDynamicAnalysisHotkey, setDynamicAnalysisHotkey, QString), "Tab", kept, "F3");
        row("DynamicAnalysis/EnableManualEdit",
            Getter([](const ConfigManager &c) { return QVariant(c.getDynamicAnalysisEnableManualEdit()); }), Setter(), false,
            false, true, "DynamicAnalysis/EnableManualEdit", true);
        row("DynamicAnalysisDialog/CustomPosition",
            ACCESSORS(getDynamicAnalysisDialogCustomPosition, setDynamicAnalysisDialogCustomPosition, QPoint), QPoint(), kept,
            QPoint(5, 6), "DynamicAnalysisDialog/CustomPositionX", 5);
    }

    void keyTable()
    {
        QFETCH(Getter, get);
        QFETCH(Setter, set);
        QFETCH(QVariant, def);
        QFETCH(QVariant, reset);
        QFETCH(QVariant, custom);
        QFETCH(QString, fileKey);
        QFETCH(QVariant, fileValue);

        const QString path = freshPath();
        if (!set) // a key without setter: only an older file or the reset writes it
            writeOld(path, {{fileKey, custom}});
        auto cfg = open(path);
        if (set) {
            QCOMPARE(get(*cfg), def);
            set(*cfg, custom);
        }
        QCOMPARE(get(*cfg), custom);

        // What reaches the file, under which name; secrets never.
        QVERIFY(cfg->sync());
        const QHash<QString, QString> secrets = m_store->entries;
        {
            QSettings file(path, QSettings::IniFormat);
            file.setIniCodec("UTF-8");
            if (fileValue.isValid()) {
                QVariant stored = file.value(fileKey);
                QVERIFY(stored.convert(fileValue.userType()));
                QCOMPARE(stored, fileValue);
            } else {
                QVERIFY(!file.contains(fileKey));
                QVERIFY(!configtest::rawFile(path).contains(custom.toString().toUtf8()));
                QCOMPARE(secrets.value(fileKey), custom.toString());
            }
        }
        cfg.reset();
        cfg = open(path, secrets);
        QCOMPARE(get(*cfg), custom);

        cfg->resetToDefaults();
        QCOMPARE(get(*cfg), reset.isValid() ? reset : custom);
    }

    void timeoutCorrection_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("in range low") << QVariant(1) << 1;
        QTest::newRow("in range high") << QVariant(100) << 100;
        QTest::newRow("just above: ms, raised") << QVariant(101) << 5;
        QTest::newRow("ms") << QVariant(15000) << 15;
        QTest::newRow("ms remainder dropped") << QVariant(5999) << 5;
        QTest::newRow("ms raised") << QVariant(2500) << 5;
        QTest::newRow("ms lowered") << QVariant(60000) << 30;
        QTest::newRow("zero") << QVariant(0) << 10;
        QTest::newRow("negative") << QVariant(-3) << 10;
        QTest::newRow("not a number") << QVariant("abc") << 10;
    }

    void timeoutCorrection()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, expected);
        const QString path = freshPath();
        writeOld(path, {{"API/Timeout", stored}});
        auto cfg = open(path);
        QCOMPARE(cfg->getTimeout(), expected);
        QVERIFY(cfg->sync());
        QSettings file(path, QSettings::IniFormat);
        // In-range values stay as they were; corrected ones are written back.
        QCOMPARE(file.value("API/Timeout").toString(),
                 expected == stored.toInt() ? stored.toString() : QString::number(expected));
    }

    void refreshIntervalFloor_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("stored");
        QTest::newRow("below") << 3 << 5;
        QTest::newRow("negative") << -10 << 5;
        QTest::newRow("floor") << 5 << 5;
        QTest::newRow("above") << 7 << 7;
    }

    void refreshIntervalFloor()
    {
        QFETCH(int, value);
        QFETCH(int, stored);
        auto cfg = open(freshPath());
        cfg->setRefreshInterval(value);
        QCOMPARE(cfg->getRefreshInterval(), stored);
    }

    void positionPairs_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QPoint>("expected");
        for (const char *g : {"ThemeDialog", "DynamicAnalysisDialog"}) {
            QTest::addRow("%s both set", g) << g << 12 << 34 << QPoint(12, 34);
            QTest::addRow("%s origin reads as none", g) << g << 0 << 0 << QPoint();
            QTest::addRow("%s on an axis", g) << g << 0 << 7 << QPoint(0, 7);
            QTest::addRow("%s negative x", g) << g << -1 << 50 << QPoint();
            QTest::addRow("%s negative y", g) << g << 50 << -2 << QPoint();
        }
    }

    void positionPairs()
    {
        QFETCH(QString, group);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QPoint, expected);
        const bool theme = group == QLatin1String("ThemeDialog");
        auto cfg = open(freshPath());
        if (theme)
            cfg->setThemeDialogCustomPosition(QPoint(x, y));
        else
            cfg->setDynamicAnalysisDialogCustomPosition(QPoint(x, y));
        QCOMPARE(theme ? cfg->getThemeDialogCustomPosition() : cfg->getDynamicAnalysisDialogCustomPosition(), expected);
        QVERIFY(cfg->sync());
        // The two keys hold exactly what was set, negatives included.
        QSettings file(cfg->fileName(), QSettings::IniFormat);
        QCOMPARE(file.value(group + "/CustomPositionX").toInt(), x);
        QCOMPARE(file.value(group + "/CustomPositionY").toInt(), y);
    }

    void chineseTextIsUtf8InTheFile()
    {
        const QString text = QStringLiteral("交易员 张三");
        const QString path = freshPath();
        auto cfg = open(path);
        cfg->setUsername(text);
        cfg->setTdxVersion(QStringLiteral("通达信 7.6"));
        QVERIFY(cfg->sync());
        const QByteArray file = configtest::rawFile(path);
        QVERIFY(file.contains(text.toUtf8()));
        QVERIFY(file.contains(QStringLiteral("通达信 7.6").toUtf8()));
        cfg.reset();
        QCOMPARE(open(path)->getUsername(), text);
    }

    void resetLeavesUntouchedKeysAlone()
    {
        // Keys outside the reset list that the table cannot reach through a setter.
        const QString path = freshPath();
        auto cfg = open(path, {{"Auth/Password", "pw"}, {"Auth/SessionToken", "tok"}, {"API/Key", "key"}});
        cfg->resetToDefaults();
        QCOMPARE(cfg->getPassword(), QStringLiteral("pw"));
        QCOMPARE(cfg->getSessionToken(), QStringLiteral("tok"));
        QCOMPARE(cfg->getApiKey(), QString());
        QVERIFY(!m_store->entries.contains("API/Key"));
        QVERIFY(configtest::rawFile(path).contains("EnableManualEdit=false"));
    }

    // The scrambled form older files hold the password in.
    void legacyPasswordForm_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<QString>("plain");
        QTest::newRow("chinese") << "5id9hcwp+3Ab" << "dev-1" << QStringLiteral("密码abc");
        QTest::newRow("one byte") << "ew==" << "dev-1" << "x";
        QTest::newRow("empty") << "" << "dev-1" << "";
        QTest::newRow("no device id") << "ew==" << "" << "";
    }

    void legacyPasswordForm()
    {
        QFETCH(QString, stored);
        QFETCH(QString, deviceId);
        QFETCH(QString, plain);
        QCOMPARE(ConfigManager::unscramblePassword(stored, deviceId), plain);
        if (!deviceId.isEmpty())
            QCOMPARE(ConfigManager::scramblePassword(plain, deviceId), stored);
    }

    void olderFileMigrates_data()
    {
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<QString>("keyText");
        QTest::newRow("stored device id") << "dev-1" << "dev-1";
        QTest::newRow("machine id when none stored") << "" << QString::fromUtf8(QSysInfo::machineUniqueId());
    }

    void olderFileMigrates()
    {
        QFETCH(QString, deviceId);
        QFETCH(QString, keyText);
        const QString path = freshPath();
        QVariantHash old{{"Auth/Password", ConfigManager::scramblePassword(QStringLiteral("密码abc"), keyText)},
                         {"API/Key", "old-key"},
                         {"Auth/SessionToken", "old-token"},
                         {"Auth/Email", "e@x.cn"}};
        if (!deviceId.isEmpty())
            old.insert("Auth/DeviceId", deviceId);
        writeOld(path, old);
        auto cfg = open(path);
        QVERIFY(cfg->secretsPersistent());
        QCOMPARE(cfg->getPassword(), QStringLiteral("密码abc"));
        QCOMPARE(cfg->getApiKey(), QStringLiteral("old-key"));
        QCOMPARE(cfg->getSessionToken(), QStringLiteral("old-token"));
        QCOMPARE(m_store->entries.value("Auth/Password"), QStringLiteral("密码abc"));
        QCOMPARE(m_store->entries.value("API/Key"), QStringLiteral("old-key"));
        QCOMPARE(m_store->entries.value("Auth/SessionToken"), QStringLiteral("old-token"));
        const QByteArray file = configtest::rawFile(path);
        QVERIFY(file.contains("e@x.cn"));
        QVERIFY(!file.contains("Password"));
        QVERIFY(!file.contains("old-key"));
        QVERIFY(!file.contains("old-token"));
    }

    void failedStoreWritesLoseNothingAndAreToldOnce()
    {
        const QString path = freshPath();
        writeOld(path, {{"API/Key", "old-key"}});
        auto store = std::make_unique<MemoryCredentialStore>();
        store->failWrites = true;
        MemoryCredentialStore *s = store.get();
        QSignalSpy failed(s, &CredentialStore::writeFailed);
        QTest::ignoreMessage(QtWarningMsg, "Secrets cannot be saved in the credential store: they are kept for this session only");
        ConfigManager cfg(path, std::move(store));
        QSignalSpy unavailable(&cfg, &ConfigManager::secretStorageUnavailable);
        QCOMPARE(failed.count(), 1);
        QVERIFY(!cfg.secretsPersistent());
        // The move failed: the old entry stays where it was.
        QCOMPARE(cfg.getApiKey(), QStringLiteral("old-key"));
        QVERIFY(cfg.sync());
        QVERIFY(configtest::rawFile(path).contains("old-key"));

        cfg.setSessionToken(QStringLiteral("t1"));
        QCOMPARE(failed.count(), 2);
        QTest::qWait(20);
        QCOMPARE(unavailable.count(), 1);

        // Later writes are still tried and land once the store takes them again.
        s->failWrites = false;
        cfg.setSessionToken(QStringLiteral("t2"));
        QCOMPARE(s->entries.value("Auth/SessionToken"), QStringLiteral("t2"));
    }

    void unchangedSecretIsNotWrittenAgain()
    {
        auto cfg = open(freshPath(), {{"Auth/SessionToken", "t0"}});
        cfg->setSessionToken(QStringLiteral("t0"));
        cfg->setApiKey(QString());
        QCOMPARE(m_store->writeCount, 0);
        cfg->setSessionToken(QStringLiteral("t1"));
        cfg->setSessionToken(QStringLiteral("t1"));
        QCOMPARE(m_store->writeCount, 1);
        cfg->setSessionToken(QString());
        QCOMPARE(m_store->writeCount, 2);
        QVERIFY(!m_store->entries.contains("Auth/SessionToken"));
    }

    void storeNotAnswering()
    {
        const QString path = freshPath();
        auto store = std::make_unique<MemoryCredentialStore>();
        store->answering = false;
        MemoryCredentialStore *s = store.get();
        QTest::ignoreMessage(QtWarningMsg, "Secrets cannot be saved in the credential store: they are kept for this session only");
        ConfigManager cfg(path, std::move(store));
        QVERIFY(!cfg.secretsPersistent());
        QSignalSpy unavailable(&cfg, &ConfigManager::secretStorageUnavailable);
        cfg.setApiKey(QStringLiteral("k1"));
        cfg.setSessionToken(QStringLiteral("t1"));
        cfg.setPassword(QStringLiteral("p1"));
        cfg.setApiKey(QStringLiteral("k2"));
        QCOMPARE(cfg.getApiKey(), QStringLiteral("k2"));
        QCOMPARE(cfg.getPassword(), QStringLiteral("p1"));
        QVERIFY(cfg.sync());
        QTest::qWait(20);
        QCOMPARE(unavailable.count(), 1); // once, however many secrets follow
        QCOMPARE(s->writeCount, 0);
        const QByteArray file = configtest::rawFile(path);
        QVERIFY(!file.contains("k2"));
        QVERIFY(!file.contains("p1"));
        QVERIFY(!file.contains("t1"));
    }

    void failedWriteIsReported()
    {
        // A regular file where the folder should be: not writable, even for root.
        const QString blocker = testsupport::testRoot() + QStringLiteral("/not-a-folder");
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const QString path = blocker + QStringLiteral("/velarix.ini");
        ConfigManager cfg(path, std::make_unique<MemoryCredentialStore>());
        cfg.setUsername(QStringLiteral("lost?"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("Settings could not be written to .*not-a-folder")));
        QVERIFY(!cfg.sync());
        // The value is still answered from memory, and reaches the file once it can.
        QCOMPARE(cfg.getUsername(), QStringLiteral("lost?"));
        QVERIFY(QFile::remove(blocker));
        QVERIFY(QDir().mkpath(blocker));
        QVERIFY(cfg.sync());
        QSettings file(path, QSettings::IniFormat);
        QCOMPARE(file.value("Auth/Username").toString(), QStringLiteral("lost?"));
    }

    void snapshotMatchesTheStoreReset()
    {
        // The snapshot's defaults are the values the store's reset writes, except the
        // time-out (written in milliseconds) and the speech volume.
        auto cfg = open(freshPath());
        cfg->resetToDefaults();
        const AppConfig d;
        QCOMPARE(d.timeout, 10000);
        QCOMPARE(d.ttsVolume, 0.5);
        QCOMPARE(cfg->getTTSVolume(), 0.9);
        QCOMPARE(d.serverUrl, cfg->getServerUrl());
        QCOMPARE(d.apiKey, cfg->getApiKey());
        QCOMPARE(d.refreshInterval, cfg->getRefreshInterval());
        QCOMPARE(d.enableSepakStock, cfg->getEnableSepakStock());
        QCOMPARE(d.enableNotification, cfg->getEnableNotification());
        QCOMPARE(d.enableTopmost, cfg->getEnableTopmost());
        QCOMPARE(d.enableSound, cfg->getEnableSound());
        QCOMPARE(d.tts, cfg->getTTS());
        QCOMPARE(d.enableAutoStart, cfg->getEnableAutoStart());
        QCOMPARE(d.notificationPosition, cfg->getNotificationPosition());
        QCOMPARE(d.windowPosition, cfg->getWindowPosition());
        QCOMPARE(d.windowSize, cfg->getWindowSize());
        QCOMPARE(d.rememberWindowState, cfg->getRememberWindowState());
        QCOMPARE(d.darkMode, cfg->getDarkMode());
        QCOMPARE(d.showNewsDetails, cfg->getShowNewsDetails());
        QCOMPARE(d.mainBoardColor, cfg->getMainBoardColor());
        QCOMPARE(d.gemColor, cfg->getGemColor());
        QCOMPARE(d.starMarketColor, cfg->getStarMarketColor());
        QCOMPARE(d.beijingExchangeColor, cfg->getBeijingExchangeColor());
        QCOMPARE(d.basicInfoFontSize, cfg->getBasicInfoFontSize());
        QCOMPARE(d.historyStatsFontSize, cfg->getHistoryStatsFontSize());
        QCOMPARE(d.openingMarketFontSize, cfg->getOpeningMarketFontSize());
        QCOMPARE(d.stockCodeNameFontSize, cfg->getStockCodeNameFontSize());
        QCOMPARE(d.limitUpDetailFontSize, cfg->getLimitUpDetailFontSize());
        QCOMPARE(d.marketStatsTitleFontSize, cfg->getMarketStatsTitleFontSize());
        QCOMPARE(d.marketStatsLabelFontSize, cfg->getMarketStatsLabelFontSize());
        QCOMPARE(d.marketStatsValueFontSize, cfg->getMarketStatsValueFontSize());
        QCOMPARE(d.marketStatsBoardRankingFontSize, cfg->getMarketStatsBoardRankingFontSize());
        QCOMPARE(d.marketStatsRefreshInterval, cfg->getMarketStatsRefreshInterval());
        // Own defaults of the concept-dialog fields, unlike the store's.
        QCOMPARE(d.themeDialogWidth, 380);
        QCOMPARE(d.themeDialogCardBgColor, QStringLiteral("#34495e"));
        QCOMPARE(d.themeDialogHotkey, QString());
        QCOMPARE(d.dynamicAnalysisHotkey, QStringLiteral("F14"));

        AppConfig copy = d;
        copy.serverUrl = QStringLiteral("http://1.2.3.4:8888");
        QCOMPARE(d.serverUrl, QStringLiteral("http://127.0.0.1:8888"));
    }
};

VELARIX_BASE_TEST_MAIN(TestConfigManager)
#include "tst_configmanager.moc"

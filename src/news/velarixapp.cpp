#include "velarixapp.h"

#include "ui_velarixapp.h"

#include "account/customerservicedialog.h"
#include "account/enhancedlogindialog.h"
#include "account/logindialog.h"
#include "account/loginmethoddialog.h"
#include "account/userinfodialog.h"
#include "app/autostartmanager.h"
#include "app/configmanager.h"
#include "app/thememanager.h"
#include "net/apiclient.h"
#include "net/requestkit.h"
#include "news/customnotification.h"
#include "news/soundreminder.h"
#include "news/speechmanager.h"
#include "news/newsrules.h"
#include "news/newstable.h"
#include "stock/marketstatisticswidget.h"
#include "stock/stockanalysiswidget.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QMessageBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QUrl>

namespace {

const QUrl kHomePage(QStringLiteral("https://www.velarix.example/"));
const QUrl kDownloadPage(QStringLiteral("https://www.velarix.example/#download"));

QString themeActionText(bool dark)
{
    return dark ? QStringLiteral("换肤(深色)") : QStringLiteral("换肤(浅色)");
}

} // namespace

VelarixApp::VelarixApp(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui_VelarixApp)
{
    setWindowTitle(QStringLiteral("澜岫数据"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/app.ico")));
    setVisible(false);

    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));

    ConfigManager *settings = ConfigManager::instance();
    config.darkMode = settings->getDarkMode();
    ThemeManager::instance()->setTheme(config.darkMode);

    apiClient = new ApiClient(this);
    refreshTimer = new QTimer(this);
    speechTimer = new QTimer(this);
    volumeHideTimer = new QTimer(this);
    speechManager = new SpeechManager(this);
    soundReminder = new SoundReminder(this);
    autoStartManager = new AutoStartManager(this);
    authManager = new AuthManager(this);
    authManager->loadAuthConfig();
    marketStatisticsWidget = new MarketStatisticsWidget(this);
    marketStatisticsWidget->setAuthManager(authManager);
    stockAnalysisWidget = new StockAnalysisWidget(this);
    stockAnalysisWidget->setAuthManager(authManager);
    customNotification = new CustomNotification(this);
    userInfoDialog = new UserInfoDialog(this);
    customerServiceDialog = new CustomerServiceDialog(this, false);
    loginDialog = new LoginDialog(this, config.darkMode);

    userInfoDialog->setCustomerServiceDialog(customerServiceDialog);
    loginDialog->setApiClient(apiClient);
    stockAnalysisWidget->setSpeechManager(speechManager);

    config.serverUrl = settings->getServerUrl();
    config.apiKey = settings->getApiKey();
    config.timeout = settings->getTimeout();
    config.refreshInterval = settings->getRefreshInterval();
    config.enableSepakStock = settings->getEnableSepakStock();
    config.enableNotification = settings->getEnableNotification();
    config.enableSound = settings->getEnableSound();
    config.tts = settings->getTTS();
    config.ttsVolume = settings->getTTSVolume();
    config.enableAutoStart = settings->getEnableAutoStart();
    config.enableTopmost = settings->getEnableTopmost();
    config.windowPosition = settings->getWindowPosition();
    config.windowSize = settings->getWindowSize();
    config.rememberWindowState = settings->getRememberWindowState();
    config.showNewsDetails = settings->getShowNewsDetails();
    config.notificationPosition = settings->getNotificationPosition();
    config.enableAutoStart = autoStartManager->isAutoStartEnabled();

    refreshTimer->setObjectName(QStringLiteral("refreshTimer"));
    speechTimer->setObjectName(QStringLiteral("speechTimer"));
    volumeHideTimer->setObjectName(QStringLiteral("volumeHideTimer"));
    refreshTimer->setSingleShot(false);
    reSignInTimer = new QTimer(this);
    reSignInTimer->setObjectName(QStringLiteral("reSignInTimer"));
    reSignInTimer->setSingleShot(true);
    connect(reSignInTimer, &QTimer::timeout, this, &VelarixApp::onReSignInDue);
    speechTimer->setSingleShot(false);
    speechTimer->setInterval(2000);

    statusBar()->showMessage(QStringLiteral("SpeechManager initialized"), 3000);
    speechManager->initTextToSpeech();

    ui->setupUi(this);
    setupStatusBar();
    ui->progressBar->hide();
    ui->volumeValueLabel->hide();
    setDetailBoxesVisible(config.showNewsDetails);
    removeSearchResultsTab();

    const QByteArray geometry = settings->getWindowGeometry();
    if (config.rememberWindowState && !geometry.isEmpty())
        restoreStoredGeometry(geometry);
    else
        resizeWithinScreen(config.windowSize);

    setupTrayIcon();
    setupConnections();
    setupTables();

    ui->mainVerticalSplitter->setSizes({200, 800});
    ui->mainVerticalSplitter->setStretchFactor(0, 0);
    ui->mainVerticalSplitter->setStretchFactor(1, 1);
    ui->mainVerticalSplitter->setChildrenCollapsible(false);

    if (stockAnalysisWidget) {
        ui->stockAnalysisPageLayout->addWidget(stockAnalysisWidget);
        connect(stockAnalysisWidget, &StockAnalysisWidget::stockCodeChanged, this, &VelarixApp::onStockCodeChanged);
        connect(stockAnalysisWidget, &StockAnalysisWidget::searchStockNameRequested, this,
                &VelarixApp::onSearchStockNameRequested);
    }
    if (marketStatisticsWidget)
        ui->marketStatisticsPageLayout->addWidget(marketStatisticsWidget);

    applyConfig(false);
    applyTheme(config.darkMode);
    customerServiceDialog->setDarkTheme(config.darkMode);

    if (authManager) {
        loginPending = true;
        authManager->autoLogin();
    }
}

VelarixApp::~VelarixApp()
{
    if (refreshTimer)
        refreshTimer->stop();
    if (speechTimer)
        speechTimer->stop();
    if (volumeHideTimer)
        volumeHideTimer->stop();
    if (speechManager)
        speechManager->setEnabled(false);
    saveConfig();
    delete ui;
    ui = nullptr;
    // The widgets go while the members still live: signals their destruction sends (the
    // tab widget's current page, for one) find the form gone and do nothing.
    delete centralWidget();
}

int VelarixApp::effectiveRefreshInterval(int seconds)
{
    return newsrules::effectiveRefreshInterval(seconds);
}

QString VelarixApp::formatNewsTime(const QDateTime &time)
{
    return newsrules::formatNewsTime(time);
}

void VelarixApp::setDetailBoxesVisible(bool visible)
{
    if (!ui)
        return;
    ui->detailsGroupBox->setVisible(visible);
    ui->interactivePlatformDetailsGroupBox->setVisible(visible);
    ui->selectedNewsDetailsGroupBox->setVisible(visible);
    ui->searchDetailsGroupBox->setVisible(visible);
}

void VelarixApp::setupConnections()
{
    connect(ui->actionExit, &QAction::triggered, this, &VelarixApp::onExitClicked);
    connect(ui->actionConfig, &QAction::triggered, this, &VelarixApp::onConfigButtonClicked);
    connect(ui->actionKeywordManager, &QAction::triggered, this, &VelarixApp::onKeywordManagerClicked);
    connect(ui->actionAbout, &QAction::triggered, this, &VelarixApp::onAboutClicked);
    connect(ui->actionWebsite, &QAction::triggered, this, &VelarixApp::onWebsiteClicked);
    connect(ui->actionUpdate, &QAction::triggered, this, &VelarixApp::onUpdateClicked);
    connect(ui->actionUserInfo, &QAction::triggered, this, &VelarixApp::onUserInfoButtonClicked);
    connect(ui->actionCustomerService, &QAction::triggered, this, &VelarixApp::onCustomerServiceClicked);
    connect(ui->actionToggleTheme, &QAction::triggered, this, &VelarixApp::onToggleThemeClicked);
    connect(ui->actionLogin, &QAction::triggered, this, &VelarixApp::onLoginClicked);
    connect(ui->actionSelectLoginMethod, &QAction::triggered, this, &VelarixApp::onSelectLoginMethodClicked);
    connect(ui->topMostCheckBox, &QCheckBox::toggled, this, &VelarixApp::onTopMostToggled);
    connect(ui->ttsCheckBox, &QCheckBox::toggled, this, &VelarixApp::onTTSToggled);
    connect(ui->volumeSlider, &QSlider::valueChanged, this, &VelarixApp::onVolumeChanged);
    ui->volumeSlider->installEventFilter(this);
    connect(ui->refreshButton, &QPushButton::clicked, this, &VelarixApp::onRefreshButtonClicked);
    connect(ui->userInfoButton, &QPushButton::clicked, this, &VelarixApp::onUserInfoButtonClicked);
    connect(ui->searchLineEdit, &QLineEdit::textChanged, this, &VelarixApp::onSearchTextChanged);
    connect(ui->searchButton, &QPushButton::clicked, this, &VelarixApp::onSearchButtonClicked);
    connect(ui->searchLineEdit, &QLineEdit::returnPressed, this, &VelarixApp::onSearchButtonClicked);
    connect(ui->mainTabWidget, &QTabWidget::currentChanged, this, &VelarixApp::onTabChanged);
    connect(ui->refreshInteractivePlatformButton, &QPushButton::clicked, this,
            &VelarixApp::onRefreshInteractivePlatformClicked);
    connect(ui->refreshSelectedNewsButton, &QPushButton::clicked, this, &VelarixApp::onRefreshSelectedNewsClicked);
    connect(ui->manageSelectedKeywordsButton, &QPushButton::clicked, this,
            &VelarixApp::onManageSelectedKeywordsClicked);
    connect(ui->mainTabWidget, &QTabWidget::currentChanged, this, &VelarixApp::onStockAnalysisTabChanged);
    connect(refreshTimer, &QTimer::timeout, this, &VelarixApp::onRefreshTimer);
    connect(volumeHideTimer, &QTimer::timeout, this, &VelarixApp::hideVolumeDisplay);

    if (trayIcon) {
        connect(trayIcon, &QSystemTrayIcon::activated, this, &VelarixApp::onTrayIconActivated);
        connect(trayIcon, &QSystemTrayIcon::messageClicked, this, &VelarixApp::onTrayMessageClicked);
    }
    if (customNotification)
        connect(customNotification, &CustomNotification::notificationClicked, this, &VelarixApp::onTrayMessageClicked);

    if (apiClient) {
        // Each reply is matched to the request the window waits for on its road.
        connect(apiClient, &ApiClient::newsReceived, this, &VelarixApp::routeNewsPage);
        connect(apiClient, &ApiClient::incrementalNewsReceived, this, &VelarixApp::routeNewerNews);
        connect(apiClient, &ApiClient::latestNewsReceived, this, &VelarixApp::onLatestNewsReceived);
        connect(apiClient, &ApiClient::newsSearchResult, this, [this](const QList<NewsData> &list, int total) {
            if (takeReply(searchRequest))
                onNewsSearchResult(list, total);
        });
        connect(apiClient, &ApiClient::interactivePlatformNewsReceived, this,
                [this](const QList<NewsData> &list, int total) {
                    if (takeReply(interactivePlatformRequest))
                        onInteractivePlatformNewsReceived(list, total);
                });
        connect(apiClient, &ApiClient::selectedNewsReceived, this, [this](const QList<NewsData> &list, int total) {
            if (takeReply(selectedNewsRequest))
                onSelectedNewsReceived(list, total);
        });
        connect(apiClient, &ApiClient::healthCheckResult, this, [this] { takeReply(healthRequest); });
        connect(apiClient, &ApiClient::errorOccurred, this,
                [this](const QString &message) { routeFailure(message, false); });
        connect(apiClient, &ApiClient::networkError, this,
                [this](const QString &message) { routeFailure(message, true); });
        // A refusal ends the road it answers (a catch-up among them) whatever the window
        // then makes of it; a rejected session is the window's concern whoever asked.
        connect(apiClient, &ApiClient::authenticationFailed, this, [this](const QString &reason) {
            const bool live = isLiveTableRequest(apiClient->requestId());
            for (quint64 *request : ownRequests())
                takeReply(*request);
            if (catchingUp && catchUpRequest == 0)
                dropCatchUp();
            onAuthenticationFailed(reason);
            // Held back (early in the run, or right after another): the request it answered
            // has ended all the same, and says so; polling goes on.
            if (live && !sessionRejected && ui) {
                ui->progressBar->hide();
                showAuthFailure(QStringLiteral("认证失败"));
            }
        });
        connect(apiClient, &ApiClient::authenticationRequired, this, &VelarixApp::onAuthenticationRequired);
        connect(apiClient, &ApiClient::devicesReceived, this, &VelarixApp::onDevicesReceived);
        connect(apiClient, &ApiClient::deviceRemoved, this, &VelarixApp::onDeviceRemoved);
        connect(apiClient, &ApiClient::deviceLimitExceeded, this, &VelarixApp::onDeviceLimitExceeded);
        connect(apiClient, &ApiClient::userInfoReceived, this, &VelarixApp::onUserInfoReceived);
        connect(apiClient, &ApiClient::emailCodeVerified, this, &VelarixApp::onLoginSuccessful);
    }
    if (authManager) {
        connect(authManager, &AuthManager::loginFinished, this, &VelarixApp::onLoginFinished);
        connect(authManager, &AuthManager::authStatusChanged, this, &VelarixApp::onAuthStatusChanged);
        connect(authManager, &AuthManager::sessionExpired, this, &VelarixApp::onSessionExpired);
    }
    if (apiClient && authManager) {
        // A token rotated by either client reaches the other; neither emits it back.
        connect(authManager, &AuthManager::sessionTokenUpdated, apiClient, &ApiClient::setSessionToken);
        connect(apiClient, &ApiClient::sessionTokenUpdated, authManager, &AuthManager::adoptSessionToken);
    }
    ConfigManager *settings = ConfigManager::instance();
    connect(settings, &ConfigManager::secretStorageUnavailable, this, &VelarixApp::onSecretStorageUnavailable);
    if (!settings->secretsPersistent())
        onSecretStorageUnavailable();
    connect(settings, &ConfigManager::settingsFileSetAside, this, &VelarixApp::onSettingsFileSetAside);
    connect(settings, &ConfigManager::settingsWriteFailed, this, &VelarixApp::onSettingsWriteFailed);
    // Either may have been found while the store waited for the credential store.
    if (!settings->setAsidePath().isEmpty())
        onSettingsFileSetAside(settings->setAsidePath());
    if (!settings->writeFailure().isEmpty())
        onSettingsWriteFailed(settings->writeFailure());
}

void VelarixApp::setupStatusBar()
{
    // Laid out by the status bar, so every part stays in sight at any window width: the
    // texts give way first and show what does not fit in their tool tips.
    QStatusBar *bar = statusBar();
    bar->addWidget(ui->statusLabel, 1);
    bar->addWidget(ui->newsCountLabel);
    bar->addPermanentWidget(ui->connectionLabel);
    bar->addPermanentWidget(ui->progressBar);
    bar->addPermanentWidget(ui->userInfoButton);
    ui->connectionLabel->setMaximumWidth(fontMetrics().horizontalAdvance(QLatin1Char('M')) * 16);
    ui->progressBar->setRange(0, 0); // busy, no known end
    ui->progressBar->setMaximumWidth(100);
    ui->progressBar->setTextVisible(false);
    ui->userInfoButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void VelarixApp::setupTables()
{
    QTableWidget *table = ui->newsTableWidget;
    newstable::setupTable(table);

    newstable::setupDetailsBrowser(ui->detailsTextEdit);
    connect(ui->detailsTextEdit, &QTextBrowser::anchorClicked, this, &VelarixApp::onDetailsLinkClicked);

    setupSearchTab();
    setupInteractivePlatformTab();
    setupSelectedNewsTab();

    connect(table, &QTableWidget::cellClicked, this, &VelarixApp::onNewsItemClicked);
    connect(table, &QTableWidget::cellDoubleClicked, this, &VelarixApp::onNewsItemDoubleClicked);
}

// ---- theme and menu slots ----

void VelarixApp::applyTheme(bool dark)
{
    ThemeManager::instance()->setTheme(dark);
    if (loginDialog)
        loginDialog->setDarkTheme(dark);
    // Here rather than beside each caller, so the menu names the look whatever switched it.
    if (ui && ui->actionToggleTheme)
        ui->actionToggleTheme->setText(themeActionText(dark));

    if (!dark) {
        QApplication::setPalette(QApplication::style()->standardPalette());
        qApp->setStyleSheet(QString());
        return;
    }

    QPalette palette;
    palette.setColor(QPalette::Window, QColor(53, 53, 53));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, QColor(25, 25, 25));
    palette.setColor(QPalette::AlternateBase, QColor(53, 53, 53));
    // White tool-tip text needs a dark tip background to be readable.
    palette.setColor(QPalette::ToolTipBase, QColor(53, 53, 53));
    palette.setColor(QPalette::ToolTipText, Qt::white);
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Button, QColor(53, 53, 53));
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Link, QColor(42, 130, 218));
    palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    QApplication::setPalette(palette);

    qApp->setStyleSheet(QStringLiteral(
        "QMainWindow { background-color: #353535; color: white; }"
        "QTableWidget { background-color: #2D2D30; color: #DCDCDC; gridline-color: #555555;"
        " selection-background-color: #3E606F; selection-color: #FFFFFF; }"
        "QGroupBox { color: white; border: 2px solid #555555; border-radius: 5px; margin-top: 10px;"
        " padding-top: 10px; background-color: #353535; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 5px 0 5px; color: white; }"
        "QTextBrowser { background-color: #2b2b2b; color: white; border: 1px solid #555555; }"
        "QLineEdit { background-color: #2b2b2b; color: white; border: 1px solid #555555; padding: 5px; }"
        "QPushButton { background-color: #404040; color: white; border: 1px solid #555555; padding: 5px;"
        " border-radius: 3px; }"
        "QPushButton:hover { background-color: #505050; }"
        "QPushButton:pressed { background-color: #353535; }"
        "QCheckBox { color: white; background-color: transparent; }"
        "QCheckBox::indicator { width: 13px; height: 13px; border: 1px solid #555555; background-color: #2b2b2b; }"
        "QCheckBox::indicator:unchecked { border: 1px solid #555555; background-color: #2b2b2b; }"
        // Style sheets take no data: URLs; the tick is drawn by the SVG image plugin.
        "QCheckBox::indicator:checked { border: 1px solid #42a5f5; background-color: #42a5f5;"
        " image: url(:/icons/checkmark.svg); }"
        "QCheckBox::indicator:checked:hover { background-color: #64b5f6; }"
        "QCheckBox:disabled { color: #808080; }"
        "QCheckBox::indicator:disabled { border: 1px solid #444444; background-color: #3a3a3a; }"
        "QToolTip { background-color: #353535; color: white; border: 1px solid #555555; }"
        "QStatusBar { background-color: #353535; color: white; }"
        "QMenuBar { background-color: #353535; color: white; }"
        "QMenuBar::item { background-color: transparent; }"
        "QMenuBar::item:selected { background-color: #404040; }"
        "QMenu { background-color: #353535; color: white; border: 1px solid #555555; }"
        "QMenu::item:selected { background-color: #404040; }"
        "QDialog { background-color: #353535; color: white; }"
        "QTabWidget::pane { border: 1px solid #555555; background-color: #353535; }"
        "QTabBar::tab { background-color: #2b2b2b; color: white; padding: 8px 12px; margin-right: 2px; }"
        "QTabBar::tab:selected { background-color: #404040; color: white; border-bottom: 2px solid #42a5f5; }"
        "QTabBar::tab:hover { background-color: #505050; }"));
}

void VelarixApp::onToggleThemeClicked()
{
    config.darkMode = !config.darkMode;
    applyTheme(config.darkMode);
    restyleShownNews();
    if (customerServiceDialog)
        customerServiceDialog->setDarkTheme(config.darkMode);
    ConfigManager::instance()->setDarkMode(config.darkMode);
    ConfigManager::instance()->sync();
}

void VelarixApp::onTopMostToggled(bool enabled)
{
    config.enableTopmost = enabled;
    setStayOnTop(enabled);
    ConfigManager::instance()->setEnableTopmost(enabled);
    ConfigManager::instance()->sync();
    if (stayOnTopAction) {
        stayOnTopAction->setChecked(enabled);
        stayOnTopAction->setText(enabled ? QStringLiteral("取消置顶") : QStringLiteral("置顶"));
    }
}

void VelarixApp::setStayOnTop(bool on)
{
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    const QPoint position = pos();
    const QSize size = this->size();
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (wasVisible && !isVisible()) {
        show();
        move(position);
        resize(size);
    }
}

void VelarixApp::onAboutClicked()
{
    showAboutDialog();
}

void VelarixApp::showAboutDialog()
{
    const QStringList lines = {
        QStringLiteral("澜岫数据 v") + requestkit::appVersion(), QString(), QStringLiteral("功能特性："),
        QStringLiteral("• 实时获取财经新闻"), QStringLiteral("• 语音播报实时新闻"), QStringLiteral("• 关键词过滤和提醒"),
        QStringLiteral("• 行情实时数据统计"), QStringLiteral("• 股票历史涨停分析"), QStringLiteral("• 股票关联概念题材"),
        QStringLiteral("• 黑名单风控管理"), QStringLiteral("• 通\u2B82同多屏同步联动"),
    };
    QMessageBox::about(this, QStringLiteral("关于"), lines.join(QLatin1Char('\n')));
}

void VelarixApp::onWebsiteClicked()
{
    openInBrowser(kHomePage);
}

void VelarixApp::onUpdateClicked()
{
    openInBrowser(kDownloadPage);
}

void VelarixApp::onCustomerServiceClicked()
{
    if (!customerServiceDialog)
        return;
    customerServiceDialog->show();
    customerServiceDialog->raise();
    customerServiceDialog->activateWindow();
}

#include "stockanalysiswidget.h"
#include "ui_stockanalysiswidget.h"

#include "app/configmanager.h"
#include "linkage/processutils.h"
#include "linkage/stockhelperdialog.h"
#include "linkage/stockcodesender.h"
#include "net/authmanager.h"
#include "net/stockapiclient.h"
#include "net/stockapiconfig.h"
#include "platform/globalhotkey.h"
#include "platform/processaccess.h"
#include "platform/windowsystem.h"
#include "stock/dynamicanalysisdialog.h"
#include "stock/stockrules.h"
#include "stock/themestocksdialog.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>

StockAnalysisWidget::StockAnalysisWidget(QWidget *parent)
    : StockAnalysisWidget(platform::ProcessAccess::system(), platform::WindowSystem::system(), parent)
{
}

StockAnalysisWidget::StockAnalysisWidget(platform::ProcessAccess &processes, platform::WindowSystem &windows,
                                         QWidget *parent)
    : QWidget(parent), m_processes(processes), m_windows(windows)
{
    construct();
}

void StockAnalysisWidget::construct()
{
    ui = new Ui_StockAnalysisWidget;
    stockApiClient = new StockApiClient(this);
    processUtils = new ProcessUtils(m_processes, m_windows, this);
    codePollTimer = new QTimer(this);
    stockCodeSender = new StockCodeSender(m_processes, m_windows, this);

    ui->setupUi(this);
    createLimitUpPopup();
    initBadgeStyles();
    ui->statusLabel->setStyleSheet(
        QStringLiteral("QLabel { color: #e74c3c; font-size: 14px; font-weight: bold; padding: 8px; }"));
    // The status line carries server text: never rich text.
    ui->statusLabel->setTextFormat(Qt::PlainText);

    setupLayout();
    setupConnections();
    loadSettings();
    applyFontSettings();

    // The box shows the stored wish; the poll itself waits for a signed-in user.
    {
        const QSignalBlocker blocker(ui->autoRefreshCheckBox);
        ui->autoRefreshCheckBox->setChecked(autoRefreshEnabled);
    }
    resumeAtSignIn = autoRefreshEnabled;
    if (resumeAtSignIn)
        ui->statusLabel->setText(QStringLiteral("登录后将开启自动刷新"));
}

StockAnalysisWidget::~StockAnalysisWidget()
{
    ConfigManager *config = ConfigManager::instance();
    config->setAutoRefresh(autoRefreshEnabled);
    config->setStockAnalysisRefreshInterval(refreshInterval);
    config->setCurrentSoftware(currentSoftware);
    config->setLinkageMode(linkageMode);
    config->sync();
    // Nothing may reach the form once it is gone.
    delete stockApiClient;
    stockApiClient = nullptr;
    // The dialogs' handlers write this page's members: they go while it is still whole, not
    // with the base class's children.
    delete themeStocksDialog;
    delete dynamicAnalysisDialog;
    delete blacklistPrompt;
    codePollTimer->stop();
    delete ui;
    ui = nullptr;
}

void StockAnalysisWidget::setupLayout()
{
    ui->controlGroup->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ui->stockAnalysisLayout->setRowStretch(0, 0);
    for (int row = 1; row <= 15; ++row)
        ui->stockAnalysisLayout->setRowStretch(row, 1);
    for (int column = 0; column <= 2; ++column)
        ui->stockAnalysisLayout->setColumnStretch(column, 1);
    ui->stockAnalysisLayout->setColumnStretch(3, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(300, 550);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
}

void StockAnalysisWidget::setupConnections()
{
    codePollTimer->setInterval(1000);
    ui->statusLabel->setText(QStringLiteral("就绪"));
    ui->autoRefreshCheckBox->setChecked(autoRefreshEnabled);

    ui->searchStockButton->setStyleSheet(stockrules::toolButtonStyle("#e8f8f0", "#27ae60", "#d0f0e0"));
    ui->blacklistButton->setStyleSheet(stockrules::blacklistButtonStyle());
    ui->softwareSwitchButton->setStyleSheet(stockrules::toolButtonStyle("#f3e8ff", "#9b59b6", "#e8d4ff"));
    ui->compactModeButton->setStyleSheet(stockrules::toolButtonStyle("#fff4e6", "#f39c12", "#ffe8cc"));
    ui->blacklistButton->setText(QStringLiteral("黑"));

    setAutoRefreshIndicator(autoRefreshEnabled);

    connect(ui->themeButton, &QPushButton::clicked, this, &StockAnalysisWidget::onThemeButtonClicked);
    connect(ui->settingsButton, &QPushButton::clicked, this, &StockAnalysisWidget::onSettingsButtonClicked);
    connect(ui->currentSoftwareButton, &QPushButton::clicked, this,
            &StockAnalysisWidget::onCurrentSoftwareButtonClicked);
    connect(ui->softwareSwitchButton, &QPushButton::clicked, this, &StockAnalysisWidget::onSoftwareSwitchButtonClicked);
    connect(ui->searchStockButton, &QPushButton::clicked, this, &StockAnalysisWidget::onSearchStockButtonClicked);
    connect(ui->blacklistButton, &QPushButton::clicked, this, &StockAnalysisWidget::onBlacklistButtonClicked);
    connect(ui->autoRefreshCheckBox, &QCheckBox::toggled, this, &StockAnalysisWidget::onAutoRefreshToggled);
    connect(ui->compactModeButton, &QPushButton::clicked, this, &StockAnalysisWidget::onCompactModeToggled);
    connect(ui->linkageComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &StockAnalysisWidget::onLinkageComboBoxChanged);
    connect(ui->tdxInstanceComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &StockAnalysisWidget::onTdxInstanceChanged);
    connect(ui->thsInstanceComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &StockAnalysisWidget::onThsInstanceChanged);
    connect(ui->companyNameLabel, &QLabel::linkActivated, this, &StockAnalysisWidget::onStockNameLinkClicked);
    connect(ui->clsButton, &QPushButton::clicked, this, &StockAnalysisWidget::onClsButtonClicked);
    connect(ui->lhbButton, &QPushButton::clicked, this, &StockAnalysisWidget::onLhbButtonClicked);
    connect(ui->eastmoneyButton, &QPushButton::clicked, this, &StockAnalysisWidget::onEastmoneyButtonClicked);
    connect(ui->taogubaButton, &QPushButton::clicked, this, &StockAnalysisWidget::onTaogubaButtonClicked);
    connect(ui->jiucaiButton, &QPushButton::clicked, this, &StockAnalysisWidget::onJiucaiButtonClicked);
    connect(ui->aigupiaoButton, &QPushButton::clicked, this, &StockAnalysisWidget::onAigupiaoButtonClicked);
    connect(ui->sinaButton, &QPushButton::clicked, this, &StockAnalysisWidget::onSinaButtonClicked);
    connect(ui->xueqiuButton, &QPushButton::clicked, this, &StockAnalysisWidget::onXueqiuButtonClicked);
    updateSiteButtonTooltips();
    connect(stockApiClient, &StockApiClient::stockInfoReceived, this, &StockAnalysisWidget::onStockInfoReceived);
    connect(stockApiClient, &StockApiClient::limitStatsReceived, this, &StockAnalysisWidget::onLimitStatsReceived);
    connect(stockApiClient, &StockApiClient::comprehensiveInfoReceived, this,
            &StockAnalysisWidget::onComprehensiveInfoReceived);
    connect(stockApiClient, &StockApiClient::limitUpDetailInfoReceived, this,
            &StockAnalysisWidget::onLimitUpDetailInfoReceived);
    connect(stockApiClient, &StockApiClient::dynamicAnalysisReceived, this,
            &StockAnalysisWidget::onDynamicAnalysisReceived);
    connect(stockApiClient, &StockApiClient::queryError, this,
            QOverload<const QString &, const QString &>::of(&StockAnalysisWidget::onQueryError));
    connect(stockApiClient, &StockApiClient::checkBlacklistFinished, this,
            &StockAnalysisWidget::onCheckBlacklistFinished);
    connect(stockApiClient, &StockApiClient::addToBlacklistFinished, this,
            &StockAnalysisWidget::onAddToBlacklistFinished);
    connect(stockApiClient, &StockApiClient::removeFromBlacklistFinished, this,
            &StockAnalysisWidget::onRemoveFromBlacklistFinished);
    connect(stockApiClient, &StockApiClient::themeStocksReceived, this, &StockAnalysisWidget::onThemeStocksReceived);
    connect(codePollTimer, &QTimer::timeout, this, &StockAnalysisWidget::onStockCodeChanged);
    // The sender's own text says why a send failed.
    connect(stockCodeSender, &StockCodeSender::sendFailed, this,
            [this](const QString &, const QString &, const QString &message) { lastSendError = message; });

    ui->recentLimitUpValueLabel->setMouseTracking(true);
    ui->recentLimitUpValueLabel->installEventFilter(this);
}

void StockAnalysisWidget::setAutoRefreshIndicator(bool on)
{
    ui->autoRefreshIndicator->setStyleSheet(stockrules::autoRefreshIndicatorStyle(on));
}

void StockAnalysisWidget::loadSettings()
{
    ConfigManager *config = ConfigManager::instance();
    autoRefreshEnabled = config->getAutoRefresh();
    refreshInterval = config->getStockAnalysisRefreshInterval();
    currentSoftware = config->getCurrentSoftware();
    linkageMode = config->getLinkageMode();
    updateCurrentSoftwareButton();
    updateSoftwareSwitchButton();
    ui->linkageComboBox->setCurrentIndex(linkageMode);
    refreshTdxInstances();
    refreshThsInstances();
}

void StockAnalysisWidget::setAuthManager(AuthManager *manager)
{
    if (authManager)
        disconnect(authManager, nullptr, this, nullptr);
    authManager = manager;
    if (!authManager)
        return;
    connect(authManager, &AuthManager::authStatusChanged, this, [this](AuthStatus status) {
        if (status == Authenticated)
            resumeAutoRefreshAfterSignIn();
    });
    if (authManager->isAuthenticated())
        resumeAutoRefreshAfterSignIn();
}

void StockAnalysisWidget::resumeAutoRefreshAfterSignIn()
{
    // The wish stays until a sign-in takes it up or the user decides: unchecking the box while
    // it waits forgets it (stopAutoRefresh), checking it starts at once.
    if (!resumeAtSignIn)
        return;
    resumeAtSignIn = false;
    if (monitoring || waitingForConfig)
        return;
    startupResume = true;
    {
        // The page is switching on: the box says so while the configuration is fetched.
        const QSignalBlocker blocker(ui->autoRefreshCheckBox);
        ui->autoRefreshCheckBox->setChecked(true);
    }
    onAutoRefreshToggled(true);
}

void StockAnalysisWidget::updateFontSettings()
{
    applyFontSettings();
}

// Auto refresh.

void StockAnalysisWidget::onAutoRefreshToggled(bool enabled)
{
    if (!enabled) {
        stopAutoRefresh(false);
        return;
    }
    resumeAtSignIn = false;
    const QString offset = currentSoftware == QLatin1String("tdx")   ? StockApiConfig::instance()->tdxOffsetAddr()
                           : currentSoftware == QLatin1String("ths") ? StockApiConfig::instance()->thsOffsetAddr()
                                                                     : QString();
    if (!offset.isEmpty()) {
        startupResume = false;
        startAutoRefresh();
        return;
    }
    ui->statusLabel->setText(QStringLiteral("正在从服务器加载配置，请稍候..."));
    endConfigWait();
    waitingForConfig = true;
    configReceivedConnection =
        connect(stockApiClient, &StockApiClient::stockHelperConfigReceived, this, &StockAnalysisWidget::onConfigLoaded);
    configFailedConnection =
        connect(stockApiClient, &StockApiClient::queryError, this, &StockAnalysisWidget::onConfigLoadFailed);
    ask(configRequest, QString(), [this] { return stockApiClient->loadConfig(); });
}

void StockAnalysisWidget::endConfigWait()
{
    disconnect(configReceivedConnection);
    disconnect(configFailedConnection);
    waitingForConfig = false;
}

void StockAnalysisWidget::onConfigLoaded(const QJsonObject &config)
{
    // Only the fetch of this wait ends it: another client user's configuration is not ours.
    if (!isReplyOf(configRequest))
        return;
    configRequest = PendingRequest();
    StockApiConfig *stockConfig = StockApiConfig::instance();
    // A program the server knows no offset for keeps the one tested here meanwhile.
    const QString tdxOffset = config.value(QStringLiteral("tdx_offset_addr")).toString();
    const QString thsOffset = config.value(QStringLiteral("ths_offset_addr")).toString();
    if (!tdxOffset.isEmpty())
        stockConfig->setTdxOffsetAddr(tdxOffset);
    if (!thsOffset.isEmpty())
        stockConfig->setThsOffsetAddr(thsOffset);
    stockConfig->setTdxVersion(config.value(QStringLiteral("tdx_version")).toString());
    stockConfig->setThsVersion(config.value(QStringLiteral("ths_version")).toString());
    stockConfig->setCurrentSoftware(config.value(QStringLiteral("current_software")).toString());

    const QString offset = currentSoftware == QLatin1String("tdx")   ? stockConfig->tdxOffsetAddr()
                           : currentSoftware == QLatin1String("ths") ? stockConfig->thsOffsetAddr()
                                                                     : QString();
    endConfigWait();
    startupResume = false;
    if (offset.isEmpty()) {
        showWarning(QStringLiteral("配置未完成"), QStringLiteral("请先在股票助手设置中测试并保存%1配置")
                                                       .arg(stockrules::softwareName(currentSoftware)));
        ui->statusLabel->setText(QStringLiteral("配置未完成，请先设置股票助手"));
        ui->autoRefreshCheckBox->setChecked(false);
        autoRefreshEnabled = false;
        setAutoRefreshIndicator(false);
        return;
    }
    startAutoRefresh();
}

void StockAnalysisWidget::onConfigLoadFailed(const QString &error, const QString &requestType)
{
    // Only the configuration request ends the wait; the page's other requests may fail meanwhile.
    if (isFromClient() ? !isReplyOf(configRequest) : requestType != QLatin1String("configLoad"))
        return;
    configRequest = PendingRequest();
    endConfigWait();
    if (startupResume) {
        // Not the user's doing: no box at start-up, and the stored wish stays for the next sign-in.
        startupResume = false;
        stopAutoRefresh(true);
        resumeAtSignIn = true;
        ui->statusLabel->setText(QStringLiteral("加载配置失败，请检查网络连接: %1（下次登录后将再开启自动刷新）")
                                     .arg(stockrules::cutText(error, 100)));
        return;
    }
    showWarning(QStringLiteral("加载配置失败"),
                QStringLiteral("无法从服务器加载配置：%1\n\n请检查网络连接或手动打开股票助手设置").arg(error));
    ui->statusLabel->setText(QStringLiteral("加载配置失败，请检查网络连接"));
    ui->autoRefreshCheckBox->setChecked(false);
    autoRefreshEnabled = false;
    setAutoRefreshIndicator(false);
}

// Stored at once, not only when the page closes: a crash keeps the user's choice.
void StockAnalysisWidget::storeAutoRefresh()
{
    ConfigManager::instance()->setAutoRefresh(autoRefreshEnabled);
    ConfigManager::instance()->sync();
}

void StockAnalysisWidget::showWarning(const QString &title, const QString &text)
{
    // Shown without a nested event loop: the page goes on while the box is up.
    auto *box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

void StockAnalysisWidget::startAutoRefresh()
{
    autoRefreshEnabled = true;
    storeAutoRefresh();
    setAutoRefreshIndicator(true);
    {
        // Already on: checking it again must not run the switch-on a second time.
        const QSignalBlocker blocker(ui->autoRefreshCheckBox);
        ui->autoRefreshCheckBox->setChecked(true);
    }
    ui->statusLabel->setText(QStringLiteral("自动刷新已开启，正在监控股票代码变化..."));
    forgetFollowState();
    monitoring = true;
    codePollTimer->start();

    pendingHotkeyRefusals.clear();
    registerThemeHotkey();
    registerDynamicAnalysisHotkey();

    if (!currentStockCode.isEmpty()) {
        queryComprehensiveInfo(currentStockCode);
    } else {
        ui->statusLabel->setText(QStringLiteral("没有可查询的股票"));
    }
    if (!pendingHotkeyRefusals.isEmpty())
        ui->statusLabel->setText(QStringLiteral("全局热键注册失败（可能已被其他程序占用）: ") +
                                 pendingHotkeyRefusals.join(QStringLiteral(", ")));
}

void StockAnalysisWidget::stopAutoRefresh(bool keepWish)
{
    endConfigWait();
    if (!keepWish) {
        autoRefreshEnabled = false;
        storeAutoRefresh();
    }
    monitoring = false;
    resumeAtSignIn = false;
    startupResume = false;
    codePollTimer->stop();
    setAutoRefreshIndicator(false);
    {
        const QSignalBlocker blocker(ui->autoRefreshCheckBox);
        ui->autoRefreshCheckBox->setChecked(false);
    }
    ui->statusLabel->setText(QStringLiteral("自动刷新已关闭"));
    processUtils->reset();
    unregisterThemeHotkey();
    unregisterDynamicAnalysisHotkey();
}

// The code poll.

void StockAnalysisWidget::onStockCodeChanged()
{
    if (!monitoring)
        return;
    QString code;
    if (!readFollowedCode(&code))
        return;
    if (code == currentStockCode)
        return;

    const QString previous = currentStockCode;
    currentStockCode = code;
    currentStockName.clear();
    forgetBlacklistState();
    // A service that let the last query time out is still said when the stock changes again.
    ui->statusLabel->setText(QStringLiteral("检测到股票代码变化: %1 -> %2").arg(previous, code)
                             + (lastQueryTimedOut ? QStringLiteral("（上次查询超时）") : QString()));

    cachedLimitUpDetail = LimitUpDetailInfo();
    limitUpTradeDate.clear();
    if (limitUpPopup && ui->recentLimitUpValueLabel->underMouse())
        limitUpPopup->hide();

    passCodeOn(code);

    if (stockrules::isQueriedCode(code)) {
        queryComprehensiveInfo(code);
    } else {
        // No query for this one: an earlier stock's answer or failure has nothing to say.
        supersedeQuery();
        comprehensiveRequest = PendingRequest();
        resetDisplay();
        currentStockName = code;
        updateStockNameLabel(code);
        noteNotQueriedCode(code);
    }
}

void StockAnalysisWidget::queryComprehensiveInfo(const QString &code)
{
    requestedCode = code;
    latestQueryAnswered = false;
    supersedeQuery();
    ask(comprehensiveRequest, code, [this, code] { return stockApiClient->getComprehensiveInfo(code, QString()); });
}

void StockAnalysisWidget::supersedeQuery()
{
    if (comprehensiveRequest.id != 0)
        supersededQueries.insert(comprehensiveRequest.id);
}

// Requests by road.

quint64 StockAnalysisWidget::ask(PendingRequest &road, const QString &code, const std::function<quint64()> &send)
{
    road = PendingRequest{0, code};
    // A request that cannot be sent fails inside the call, naming no id: it is this road's.
    PendingRequest *outer = sendingRoad;
    sendingRoad = &road;
    const quint64 id = send();
    sendingRoad = outer;
    if (id != 0 && road.code == code)
        road.id = id;
    return id;
}

bool StockAnalysisWidget::isFromClient() const
{
    return stockApiClient && sender() == stockApiClient;
}

// A direct call of a slot (not the client's signal) stands for the road's latest request.
bool StockAnalysisWidget::isReplyOf(const PendingRequest &road) const
{
    if (!isFromClient())
        return true;
    const quint64 id = stockApiClient->requestId();
    return id != 0 ? id == road.id : sendingRoad == &road;
}

StockAnalysisWidget::PendingRequest *StockAnalysisWidget::failedRoad(const QString &requestType)
{
    PendingRequest *const roads[] = {&comprehensiveRequest, &limitUpDetailRequest, &themeRequest, &noteRequest,
                                     &blacklistCheckRequest, &blacklistChangeRequest, &configRequest};
    if (isFromClient()) {
        for (PendingRequest *road : roads)
            if (isReplyOf(*road))
                return road;
        return nullptr; // superseded, or asked by someone else on this client
    }
    if (stockrules::isComprehensiveRequest(requestType))
        return latestQueryAnswered ? nullptr : &comprehensiveRequest;
    const std::pair<const char *, PendingRequest *> byType[] = {
        {"limitUpDetailInfo", &limitUpDetailRequest}, {"themeStocks", &themeRequest},
        {"dynamicAnalysis", &noteRequest},            {"checkBlacklist", &blacklistCheckRequest},
        {"addToBlacklist", &blacklistChangeRequest},  {"removeFromBlacklist", &blacklistChangeRequest},
        {"configLoad", &configRequest}};
    for (const auto &[type, road] : byType)
        if (requestType == QLatin1String(type))
            return road;
    return nullptr;
}

void StockAnalysisWidget::onComprehensiveInfoReceived(ComprehensiveStockInfo info)
{
    if (isFromClient()) {
        supersededQueries.clear(); // the service answers
        lastQueryTimedOut = false;
    }
    if (!isReplyOf(comprehensiveRequest))
        return; // a superseded query
    const bool fromClient = isFromClient();
    if (fromClient)
        comprehensiveRequest.id = 0;
    QString named = info.basicInfo.stockCode;
    if (stockrules::answerCode(named).isEmpty())
        named = info.limitStats.stockCode;
    // An answer that names no stock can only be taken as the one of the latest query.
    if (stockrules::answerCode(named).isEmpty() && (fromClient || !latestQueryAnswered))
        named = requestedCode;
    // A late answer for a stock no longer on screen must not bring it back; one naming
    // another stock than asked is no answer to the query.
    if (!stockrules::sameStock(named, currentStockCode) || requestedCode != currentStockCode) {
        if (fromClient && requestedCode == currentStockCode)
            ui->statusLabel->setText(stockrules::foreignReplyStatus(QStringLiteral("综合信息查询"), named));
        return;
    }
    const QString code = currentStockCode;
    latestQueryAnswered = true;
    // The panels take the code on screen as the answer's: a code with its market ("sh600519")
    // would make the next tick see a change.
    info.basicInfo.stockCode = code;

    updateBasicInfo(info.basicInfo);
    onLimitStatsReceived(info.limitStats);
    updateOpeningData(info);
    lastDisplayedCode = code;
    ui->statusLabel->setText(QStringLiteral("已更新 %1 综合信息").arg(code));
}

void StockAnalysisWidget::onQueryError(const QString &error, const QString &requestType)
{
    const bool timedOut = error == QStringLiteral("请求超时");
    if (isFromClient() && supersededQueries.remove(stockApiClient->requestId())) {
        // Not about the stock on screen, but about a service that did not answer.
        if (timedOut) {
            lastQueryTimedOut = true;
            ui->statusLabel->setText(stockrules::queryErrorOutcome(error, QString(), currentStockCode).status);
        }
        return;
    }
    // A failure of a superseded request, or of one the page did not make, says nothing here.
    PendingRequest *road = failedRoad(requestType);
    if (road == &comprehensiveRequest) {
        lastQueryTimedOut = timedOut;
        if (!timedOut)
            supersededQueries.clear(); // what it says is newer than an older time-out
    }
    // The configuration load reports to its own wait; one that ended has nothing to say.
    if (!road || road == &configRequest)
        return;
    onRoadFailed(road, error, requestType);
}

void StockAnalysisWidget::onRoadFailed(PendingRequest *road, const QString &error, const QString &requestType)
{
    const PendingRequest failed = *road;
    *road = PendingRequest();
    if (road == &blacklistChangeRequest) {
        const bool add = requestType == QLatin1String("addToBlacklist");
        setBlacklistStatus(add ? QStringLiteral("添加黑名单失败") : QStringLiteral("移除黑名单失败"), "#e74c3c");
        tellOnPage(QMessageBox::Warning, QStringLiteral("失败"), error);
        return;
    }
    // The request's own type decides the text: a request that could not be sent names none.
    QString type;
    if (road == &comprehensiveRequest) {
        // "No data" of a stock that has left the screen must not empty the panels of this one.
        if (failed.code != currentStockCode && isFromClient())
            return;
        type = QStringLiteral("comprehensiveInfo");
    } else if (road == &limitUpDetailRequest) {
        noteLimitUpDetailFailure(error);
        type = QStringLiteral("limitUpDetailInfo");
    } else if (road == &themeRequest) {
        themeShowPending = false;
        type = QStringLiteral("themeStocks");
    } else if (road == &noteRequest) {
        dynamicShowPending = false;
        type = QStringLiteral("dynamicAnalysis");
    } else if (road == &blacklistCheckRequest) {
        userInitiatedBlacklistCheck = false;
        type = QStringLiteral("checkBlacklist");
    }
    const stockrules::QueryErrorOutcome outcome = stockrules::queryErrorOutcome(error, type, currentStockCode);
    if (outcome.resetPanels)
        resetDisplay();
    ui->statusLabel->setText(outcome.status);
}

void StockAnalysisWidget::onQueryError(const QString &error)
{
    onQueryError(error, QString());
}

void StockAnalysisWidget::onStockInfoReceived(StockInfo)
{
}

void StockAnalysisWidget::onRefreshButtonClicked()
{
    ui->statusLabel->setText(QStringLiteral("正在查询..."));
    if (stockrules::isQueriedCode(currentStockCode))
        queryComprehensiveInfo(currentStockCode);
    else
        resetDisplay();
}

void StockAnalysisWidget::handleAutoRefresh()
{
    if (currentStockCode.isEmpty())
        ui->statusLabel->setText(QStringLiteral("请先选择要查询的股票"));
    else if (currentStockCode != lastDisplayedCode)
        onRefreshButtonClicked();
    else
        ui->statusLabel->setText(QStringLiteral("股票代码未变化: %1").arg(currentStockCode));
}

// Global hotkeys.

void StockAnalysisWidget::noteHotkeyRefusal(const QHotkey *hotkey, const QString &name)
{
    // Only the X11 window system has grabs to refuse.
    if (hotkey->isRegistered() || reportedHotkeyRefusals.contains(name) ||
        QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    reportedHotkeyRefusals.insert(name);
    pendingHotkeyRefusals.append(name);
}

void StockAnalysisWidget::registerThemeHotkey()
{
    replaceHotkey(themeHotkey, ConfigManager::instance()->getThemeDialogHotkey(),
                  &StockAnalysisWidget::onThemeButtonClicked);
}

void StockAnalysisWidget::registerDynamicAnalysisHotkey()
{
    replaceHotkey(dynamicAnalysisHotkey, ConfigManager::instance()->getDynamicAnalysisHotkey(),
                  &StockAnalysisWidget::onSearchStockButtonClicked);
}

void StockAnalysisWidget::unregisterThemeHotkey()
{
    releaseHotkey(themeHotkey, &StockAnalysisWidget::onThemeButtonClicked);
}

void StockAnalysisWidget::unregisterDynamicAnalysisHotkey()
{
    releaseHotkey(dynamicAnalysisHotkey, &StockAnalysisWidget::onSearchStockButtonClicked);
}

// Never two hotkeys of one kind: the old one goes before the new one grabs its key.
void StockAnalysisWidget::replaceHotkey(QHotkey *&hotkey, const QString &name, void (StockAnalysisWidget::*slot)())
{
    releaseHotkey(hotkey, slot);
    hotkey = new QHotkey(QKeySequence(stockrules::hotkeyKey(name)), true, this);
    connect(hotkey, &QHotkey::activated, this, slot);
    noteHotkeyRefusal(hotkey, name);
}

void StockAnalysisWidget::releaseHotkey(QHotkey *&hotkey, void (StockAnalysisWidget::*slot)())
{
    if (!hotkey)
        return;
    disconnect(hotkey, &QHotkey::activated, this, slot);
    delete hotkey; // releases the grab
    hotkey = nullptr;
}

// The settings button.

void StockAnalysisWidget::onSettingsButtonClicked()
{
    onAutoRefreshToggled(false);
    auto *dialog = new StockHelperDialog(m_processes, m_windows, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // A version test reads from the instance the page follows.
    dialog->setChosenInstances(processUtils->tdxPid, processUtils->thsPid);
    connect(dialog, &QDialog::finished, this, [this] {
        loadSettings();
        updateCurrentSoftwareButton();
        ui->statusLabel->setText(QStringLiteral("设置已更新"));
    });
    dialog->open();
}

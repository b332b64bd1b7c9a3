#include "marketstatisticswidget.h"

#include "ui_marketstatisticswidget.h"

#include "app/clock.h"
#include "app/configmanager.h"
#include "net/authmanager.h"
#include "net/stockapiclient.h"
#include "stock/marketrules.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableWidgetItem>
#include <QTimer>

#include <algorithm>

using namespace marketrules;

namespace {

const QString kRequestType = QStringLiteral("marketStatistics");
// The ranking's stock-name column.
constexpr int kNameColumn = 1;

QColor qcolor(const Rgb &c)
{
    return QColor(c.r, c.g, c.b);
}

QFont appFont(int pointSize, bool bold = false)
{
    QFont f(QApplication::font().family());
    f.setPointSize(pointSize);
    f.setBold(bold);
    return f;
}

int valuePointSize()
{
    return fontPointSize(ConfigManager::instance()->getMarketStatsValueFontSize(), 12);
}

int rankingPointSize()
{
    return fontPointSize(ConfigManager::instance()->getMarketStatsBoardRankingFontSize(), 11);
}

} // namespace

MarketStatisticsWidget::MarketStatisticsWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui_MarketStatisticsTab)
    , stockApiClient(new StockApiClient(this))
    , refreshTimer(new QTimer(this))
{
    registerStockMetaTypes();
    ui->setupUi(this);
    ui->staleLabel->setStyleSheet(QStringLiteral("color: #e74c3c; font-weight: bold;"));
    sizeRankingColumns();
    resetDisplay();
    refreshTimer->setObjectName(QStringLiteral("refreshTimer"));
    connect(stockApiClient, &StockApiClient::marketStatisticsReceived, this,
            &MarketStatisticsWidget::onMarketStatisticsReceived);
    connect(stockApiClient, &StockApiClient::queryError, this, &MarketStatisticsWidget::onQueryError);
    connect(refreshTimer, &QTimer::timeout, this, &MarketStatisticsWidget::onRefreshTimerTimeout);
    applyFontSettings();
}

MarketStatisticsWidget::~MarketStatisticsWidget()
{
    refreshTimer->stop();
    delete ui;
}

void MarketStatisticsWidget::setAuthManager(AuthManager *manager)
{
    if (authManager)
        disconnect(authManager, nullptr, this, nullptr);
    authManager = manager;
    if (!manager)
        return;
    // Signing in while the page is on screen should not wait for the next tick.
    connect(manager, &AuthManager::authStatusChanged, this, [this](AuthStatus status) {
        if (status == Authenticated)
            onRefreshTimerTimeout();
        else if (hasData)
            showStale(QStringLiteral("未登录"));
    });
    // No more requests go out: the values shown stop being current.
    connect(manager, &AuthManager::sessionExpired, this, [this] {
        if (hasData)
            showStale(QStringLiteral("会话已过期"));
    });
}

QList<QLabel *> MarketStatisticsWidget::valueLabels() const
{
    return {ui->dowJonesValue, ui->nasdaqValue, ui->hsiValue, ui->hstechValue, ui->a50Value, ui->bse50Value,
            ui->shanghaiValue, ui->cybValue, ui->riseCountValue, ui->fallCountValue, ui->limitUpCountValue,
            ui->limitDownCountValue, ui->consecutiveBoardCountValue, ui->brokenBoardCountValue,
            ui->yesterdayBoardCountValue, ui->boardPromotionRateValue, ui->boardOpenPremiumRateValue,
            ui->boardPremiumRateValue, ui->firstBoardOpenPremiumRateValue, ui->firstBoardPremiumRateValue};
}

QList<QLabel *> MarketStatisticsWidget::captionLabels() const
{
    return {ui->dowJonesLabel, ui->nasdaqLabel, ui->hsiLabel, ui->hstechLabel, ui->a50Label, ui->bse50Label,
            ui->shanghaiLabel, ui->cybLabel, ui->riseCountLabel, ui->fallCountLabel, ui->limitUpCountLabel,
            ui->limitDownCountLabel, ui->consecutiveBoardCountLabel, ui->brokenBoardCountLabel, ui->sealingRateLabel,
            ui->yesterdayBoardCountLabel, ui->boardPromotionRateLabel, ui->boardOpenPremiumRateLabel,
            ui->boardPremiumRateLabel, ui->firstBoardOpenPremiumRateLabel, ui->firstBoardPremiumRateLabel};
}

void MarketStatisticsWidget::resetDisplay()
{
    for (QLabel *label : valueLabels()) {
        label->setTextFormat(Qt::PlainText);
        label->setText(QStringLiteral("--"));
    }
    ui->sealingRateProgressBar->setValue(0);
}

void MarketStatisticsWidget::updateRefreshInterval()
{
    const int stored = ConfigManager::instance()->getMarketStatsRefreshInterval();
    const int seconds = refreshIntervalSeconds(stored);
    if (seconds != stored)
        qWarning("刷新间隔小于10秒，已调整为10秒");
    refreshTimer->stop();
    refreshTimer->start(seconds * 1000);
}

bool MarketStatisticsWidget::mayAsk() const
{
    return isVisible() && authManager && authManager->isAuthenticated() && !requestOut;
}

void MarketStatisticsWidget::onRefreshTimerTimeout()
{
    if (!stockApiClient) {
        qWarning("API客户端未设置，无法刷新市场统计");
        return;
    }
    if (!mayAsk())
        return;
    requestOut = true;
    pendingRequest = stockApiClient->getMarketStatistics(QString());
    if (pendingRequest == 0)
        requestOut = false;
}

void MarketStatisticsWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    onRefreshTimerTimeout();
}

void MarketStatisticsWidget::onMarketStatisticsReceived(const MarketStatisticsData &data)
{
    // The page's client may also carry requests of others (tests, a caller of client()).
    if (stockApiClient->requestId() != pendingRequest)
        return;
    requestOut = false;
    pendingRequest = 0;
    // A reply stamped earlier than what is shown would turn the page back in time.
    if (hasData && isOlderThanShown(data.updateTime, shown.updateTime, Clock::now()))
        return;
    shown = data;
    hasData = true;
    shownAt = data.updateTime.isEmpty() ? Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : data.updateTime;
    ui->staleLabel->hide();
    ui->staleLabel->clear();
    updateMarketCounts(data);
    updateBoardRanking(data.topBoards, data.updateTime);
    updateBoardStats(data);
    updateIndexChanges(data);
}

void MarketStatisticsWidget::onQueryError(const QString &error, const QString &requestType)
{
    if (requestType != kRequestType || stockApiClient->requestId() != pendingRequest)
        return;
    requestOut = false;
    pendingRequest = 0;
    qWarning().noquote() << QStringLiteral("查询市场统计失败:") << error;
    showStale(error);
}

void MarketStatisticsWidget::showStale(const QString &error)
{
    ui->staleLabel->setText(staleText(hasData ? shownAt : QString(), error));
    ui->staleLabel->setToolTip(QString());
    ui->staleLabel->show();
}

void MarketStatisticsWidget::valueColorStyle(QLabel *label, double value)
{
    label->setStyleSheet(valueStyle(value, valuePointSize()));
}

void MarketStatisticsWidget::updateMarketCounts(const MarketStatisticsData &data)
{
    const struct {
        QLabel *label;
        int count;
        double sign;
    } counts[] = {{ui->riseCountValue, data.riseCount, 1},
                  {ui->fallCountValue, data.fallCount, -1},
                  {ui->limitUpCountValue, data.limitUpCount, 1},
                  {ui->limitDownCountValue, data.limitDownCount, -1},
                  {ui->consecutiveBoardCountValue, data.consecutiveBoardCount, 1},
                  {ui->brokenBoardCountValue, data.brokenBoardCount, -1}};
    for (const auto &c : counts) {
        c.label->setText(QString::number(c.count));
        valueColorStyle(c.label, c.sign);
    }
}

void MarketStatisticsWidget::updateBoardStats(const MarketStatisticsData &data)
{
    ui->yesterdayBoardCountValue->setText(QString::number(data.yesterdayBoardCount));
    valueColorStyle(ui->yesterdayBoardCountValue, 1);
    ui->boardPromotionRateValue->setText(percentText(data.boardPromotionRate));
    ui->boardPromotionRateValue->setStyleSheet(promotionRateStyle(data.boardPromotionRate));
    const struct {
        QLabel *label;
        double rate;
    } premiums[] = {{ui->boardPremiumRateValue, data.boardPremiumRate},
                    {ui->firstBoardPremiumRateValue, data.firstBoardPremiumRate},
                    {ui->boardOpenPremiumRateValue, data.boardOpenPremiumRate},
                    {ui->firstBoardOpenPremiumRateValue, data.firstBoardOpenPremiumRate}};
    for (const auto &p : premiums) {
        p.label->setText(percentText(p.rate));
        valueColorStyle(p.label, p.rate);
    }
    ui->sealingRateProgressBar->setValue(sealingBarValue(data.sealingRate));
    ui->sealingRateProgressBar->setStyleSheet(sealingBarStyle(data.sealingRate));
}

void MarketStatisticsWidget::updateIndexChanges(const MarketStatisticsData &data)
{
    const struct {
        QLabel *label;
        double change;
    } indexes[] = {{ui->dowJonesValue, data.dowJonesChange}, {ui->nasdaqValue, data.nasdaqChange},
                   {ui->hsiValue, data.hsiChange},           {ui->hstechValue, data.hstechChange},
                   {ui->a50Value, data.a50Change},           {ui->bse50Value, data.bse50Change},
                   {ui->shanghaiValue, data.shanghaiChange}, {ui->cybValue, data.cybChange}};
    for (const auto &i : indexes) {
        i.label->setText(percentText(i.change));
        valueColorStyle(i.label, i.change);
    }
}

void MarketStatisticsWidget::updateBoardRanking(const QList<TopBoardInfo> &topBoards, const QString &updateTime)
{
    ui->boardRankingUpdateTimeLabel->setText(updateTimeText(updateTime));
    QTableWidget *table = ui->boardRankingTable;
    if (!topBoards.isEmpty() && isRankingStale(Clock::now(), topBoards.first().tradingDate)) {
        // Yesterday's leaders under today's time would mislead.
        table->clearContents();
        table->setShowGrid(false);
        sizeRankingColumns();
        return;
    }
    applyRankingTableLook();
    fillRankingRows(topBoards);
    sizeRankingColumns();
}

void MarketStatisticsWidget::sizeRankingColumns()
{
    QHeaderView *header = ui->boardRankingTable->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The name is the one text of any length: it takes the width the figures leave.
    header->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
}

void MarketStatisticsWidget::applyRankingTableLook()
{
    QTableWidget *table = ui->boardRankingTable;
    const int f = rankingPointSize();
    table->setFont(appFont(f));
    table->setTextElideMode(Qt::ElideNone);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setShowGrid(true);
    table->setWordWrap(false);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int row = 0; row < 3; ++row)
        table->setRowHeight(row, f + 12);
    table->verticalHeader()->setDefaultSectionSize(f + 12);
    table->horizontalHeader()->setDefaultSectionSize(f + 12);
    int height = table->horizontalHeader()->height() + 2 * table->frameWidth();
    for (int row = 0; row < 3; ++row) {
        const int h = table->rowHeight(row);
        height += h > 0 ? h : table->verticalHeader()->defaultSectionSize();
    }
    if (table->horizontalScrollBar()->isVisible())
        height += table->horizontalScrollBar()->height();
    table->setMinimumHeight(height);
    // Three rows and no more: a taller table is an empty white panel under them.
    table->setMaximumHeight(std::max(height, table->minimumHeight()));
}

void MarketStatisticsWidget::fillRankingRows(const QList<TopBoardInfo> &topBoards)
{
    QTableWidget *table = ui->boardRankingTable;
    const bool dark = isDarkLook();
    const auto put = [table](int row, int column, const QString &text, Qt::Alignment align, const QColor &bg,
                             const QColor &fg) {
        auto *item = new QTableWidgetItem(text);
        item->setTextAlignment(int(align));
        item->setBackground(bg);
        item->setForeground(fg);
        table->setItem(row, column, item);
        return item;
    };
    for (int row = 0; row < 3; ++row) {
        if (row >= topBoards.size()) {
            for (int column = 0; column < 6; ++column)
                table->setItem(row, column, [] {
                    auto *item = new QTableWidgetItem;
                    item->setTextAlignment(Qt::AlignCenter);
                    return item;
                }());
            continue;
        }
        const TopBoardInfo &e = topBoards.at(row);
        const RowColors colors = rowColors(e, dark);
        const QColor bg = qcolor(colors.background);
        const QColor fg = qcolor(colors.text);
        const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
        put(row, 0, boardCountText(e.boardCount), Qt::AlignCenter, bg, fg);
        put(row, 1, e.stockName, Qt::AlignLeft | Qt::AlignVCenter, bg, fg)->setToolTip(e.stockCode);
        QTableWidgetItem *change = put(row, 2, priceChangeText(e), right, bg, fg);
        QFont bold = table->font();
        bold.setBold(true);
        change->setFont(bold);
        change->setToolTip(volumeText(e));
        put(row, 3, percentText(e.openingChange), right, bg, qcolor(changeColor(e.openingChange, dark)));
        put(row, 4, percentText(e.lowChange), right, bg, qcolor(changeColor(e.lowChange, dark)));
        put(row, 5, percentText(e.highChange), right, bg, qcolor(changeColor(e.highChange, dark)));
    }
}

bool MarketStatisticsWidget::isDarkLook() const
{
    const QColor w = palette().color(QPalette::Window);
    return isDarkWindow({w.red(), w.green(), w.blue()});
}

void MarketStatisticsWidget::applyTitleColours()
{
    const bool dark = isDarkLook();
    ui->boardRankingTitleLabel->setStyleSheet(
        QStringLiteral("color: %1; font-weight: bold;").arg(dark ? QStringLiteral("#4A9EFF") : QStringLiteral("#1E88E5")));
    ui->boardRankingUpdateTimeLabel->setStyleSheet(
        QStringLiteral("color: %1;").arg(dark ? QStringLiteral("#FFA726") : QStringLiteral("#F57C00")));
}

void MarketStatisticsWidget::applyFontSettings()
{
    ConfigManager *settings = ConfigManager::instance();
    const QFont captionFont = appFont(fontPointSize(settings->getMarketStatsLabelFontSize(), 12));
    for (QLabel *label : captionLabels())
        label->setFont(captionFont);
    const QFont valueFont = appFont(valuePointSize());
    for (QLabel *label : valueLabels())
        label->setFont(valueFont);
    const int titleSize = fontPointSize(settings->getMarketStatsTitleFontSize(), 10);
    ui->boardRankingTitleLabel->setFont(appFont(titleSize, true));
    ui->boardRankingUpdateTimeLabel->setFont(appFont(titleSize));
    applyTitleColours();
    const int rankingSize = rankingPointSize();
    ui->boardRankingTable->setFont(appFont(rankingSize));
    ui->boardRankingTable->horizontalHeader()->setFont(appFont(rankingSize, true));
    // The value styles carry a size of their own: restyle what is shown with the new one.
    if (hasData) {
        updateMarketCounts(shown);
        updateBoardStats(shown);
        updateIndexChanges(shown);
        updateBoardRanking(shown.topBoards, shown.updateTime);
    }
    updateRefreshInterval();
}

void MarketStatisticsWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange || restyling)
        return;
    restyling = true;
    applyTitleColours();
    if (hasData)
        updateBoardRanking(shown.topBoards, shown.updateTime);
    restyling = false;
}

// ---- dragging a frameless window by the page ----

void MarketStatisticsWidget::mousePressEvent(QMouseEvent *event)
{
    QWidget *top = window();
    if (event->button() == Qt::LeftButton && (top->windowFlags() & Qt::FramelessWindowHint)) {
        const QPoint p = top->mapFromGlobal(event->globalPos());
        const bool onBorder = p.x() <= 8 || p.x() >= top->width() - 8 || p.y() <= 8 || p.y() >= top->height() - 8;
        if (!onBorder) {
            dragging = true;
            dragOffset = event->globalPos() - top->frameGeometry().topLeft();
            event->accept();
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void MarketStatisticsWidget::mouseMoveEvent(QMouseEvent *event)
{
    QWidget *top = window();
    if (dragging && (event->buttons() & Qt::LeftButton) && (top->windowFlags() & Qt::FramelessWindowHint)) {
        top->move(event->globalPos() - dragOffset);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void MarketStatisticsWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && (window()->windowFlags() & Qt::FramelessWindowHint)) {
        dragging = false;
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

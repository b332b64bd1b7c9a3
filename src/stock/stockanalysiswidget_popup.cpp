// The limit-up detail pop-up over the recent limit-up value.

#include "stockanalysiswidget.h"
#include "ui_stockanalysiswidget.h"

#include "app/clock.h"
#include "app/configmanager.h"
#include "net/stockapiclient.h"
#include "news/customnotification.h"
#include "stock/stockpanelrules.h"
#include "stock/stockrules.h"

#include <QApplication>
#include <QGuiApplication>
#include <QtMath>
#include <QLabel>
#include <QMargins>
#include <QScreen>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

namespace {

constexpr int kPopupHideDelayMs = 500;
// A detail query that failed on the way is asked again by a later hover, not before this.
constexpr qint64 kDetailRetryMs = 5000;
constexpr qint64 kNeverAgain = std::numeric_limits<qint64>::max();

QString detailKey(const QString &code, const QString &date)
{
    return code + QLatin1Char('|') + date;
}

// Where the news pop-up shows now (the program has one); empty while none is shown.
QList<CustomNotification *> newsPopups()
{
    QList<CustomNotification *> found;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (auto *popup = qobject_cast<CustomNotification *>(w))
            found.append(popup);
    }
    return found;
}

QRect shownNewsPopupArea()
{
    for (const CustomNotification *popup : newsPopups()) {
        if (popup->isVisible())
            return popup->frameGeometry();
    }
    return QRect();
}

QScreen *screenOf(const QRect &anchor)
{
    QScreen *screen = QGuiApplication::screenAt(anchor.center());
    return screen ? screen : QGuiApplication::primaryScreen();
}

} // namespace

void StockAnalysisWidget::createLimitUpPopup()
{
    limitUpPopup = new QWidget(this, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    limitUpPopup->setObjectName(QStringLiteral("limitUpPopup"));
    limitUpPopup->setStyleSheet(
        QStringLiteral("QWidget {background-color: #2c3e50;border: 1px solid #34495e;border-radius: 8px;padding: 12px;}"));
    limitUpPopupLabel = new QLabel(limitUpPopup);
    limitUpPopupLabel->setObjectName(QStringLiteral("limitUpPopupLabel"));
    limitUpPopupLabel->setStyleSheet(
        QStringLiteral("QLabel {color: #ecf0f1;font-family: Arial;font-size: 16px;background: transparent;border: none;}"));
    limitUpPopupLabel->setWordWrap(true);
    limitUpPopupLabel->setTextFormat(Qt::RichText);
    limitUpPopupLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *layout = new QVBoxLayout(limitUpPopup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(limitUpPopupLabel);

    limitUpPopupHideTimer = new QTimer(this);
    limitUpPopupHideTimer->setSingleShot(true);
    connect(limitUpPopupHideTimer, &QTimer::timeout, this, &StockAnalysisWidget::hideLimitUpPopup);
    limitUpPopup->hide();
}

void StockAnalysisWidget::noteLimitUpTradeDate(const QString &date)
{
    // Another stock (the code poll empties the date when one comes up) may be asked again;
    // further answers for the stock on screen keep what was asked.
    if (limitUpTradeDate.isEmpty() || askedLimitUpDetailsCode != currentStockCode) {
        askedLimitUpDetails.clear();
        askedLimitUpDetailsCode = currentStockCode;
    }
    limitUpTradeDate = date;
}

bool StockAnalysisWidget::askLimitUpDetail()
{
    if (currentStockCode.isEmpty() || limitUpTradeDate.isEmpty())
        return false;
    if (cachedLimitUpDetail.stockCode == currentStockCode && cachedLimitUpDetail.tradeDate == limitUpTradeDate)
        return false;
    // Once per stock and date: a service that answers another day must not be asked again and
    // again while the pointer rests on the label. Only a failure on the way is asked again.
    const QString key = detailKey(currentStockCode, limitUpTradeDate);
    const auto asked = askedLimitUpDetails.constFind(key);
    if (asked != askedLimitUpDetails.constEnd() && Clock::currentMSecsSinceEpoch() < asked.value())
        return false;
    askedLimitUpDetails.insert(key, kNeverAgain);
    limitUpDetailInFlight = key;
    ask(limitUpDetailRequest, currentStockCode, [this, code = currentStockCode, date = limitUpTradeDate] {
        return stockApiClient->getLimitUpDetailInfo(code, date);
    });
    return true;
}

void StockAnalysisWidget::noteLimitUpDetailFailure(const QString &error)
{
    const QString key = limitUpDetailInFlight;
    limitUpDetailInFlight.clear();
    // "No record" is the service's answer for that day; a lost connection, a time-out or a
    // server error says nothing about the record.
    if (key.isEmpty() || stockrules::isDetailAnswer(error) || !askedLimitUpDetails.contains(key))
        return;
    askedLimitUpDetails.insert(key, Clock::currentMSecsSinceEpoch() + kDetailRetryMs);
}

void StockAnalysisWidget::onRecentLimitUpLabelEntered()
{
    if (askLimitUpDetail())
        return;
    QLabel *anchorLabel = ui->recentLimitUpValueLabel;
    if (cachedLimitUpDetail.stockCode.isEmpty() || cachedLimitUpDetail.stockCode != currentStockCode) {
        anchorLabel->setToolTip(QStringLiteral("暂无涨停详情数据"));
        return;
    }
    const QRect anchor(anchorLabel->mapToGlobal(QPoint(0, 0)), anchorLabel->size());
    if (!screenOf(anchor))
        return;
    limitUpPopupAnchor = anchor;
    anchorLabel->setToolTip(QString());
    const QString html = stockpanelrules::limitUpDetailHtml(cachedLimitUpDetail, boardColor(cachedLimitUpDetail.stockCode),
                                                            ConfigManager::instance()->getLimitUpDetailFontSize());
    limitUpPopupLabel->setText(html);
    // Sized before it is shown, so it has to be polished first (the padding is its style
    // sheet's). A word-wrapped label would take some 80 characters' width; the table needs
    // only its own.
    limitUpPopup->ensurePolished();
    QTextDocument doc;
    doc.setDefaultFont(limitUpPopupLabel->font());
    doc.setHtml(html);
    const QMargins margins = limitUpPopupLabel->contentsMargins();
    limitUpPopupLabel->setFixedWidth(qCeil(doc.idealWidth()) + margins.left() + margins.right()
                                     + 2 * limitUpPopupLabel->frameWidth());
    limitUpPopup->adjustSize();
    placeLimitUpPopup();
    limitUpPopup->show();
    limitUpPopupHideTimer->stop();
    // A news pop-up that comes up later while this one is open moves it out of its way.
    for (CustomNotification *popup : newsPopups())
        popup->installEventFilter(this);
}

void StockAnalysisWidget::placeLimitUpPopup()
{
    const QScreen *screen = screenOf(limitUpPopupAnchor);
    if (!screen)
        return;
    limitUpPopup->move(stockpanelrules::popupPosition(limitUpPopupAnchor, limitUpPopup->size(),
                                                      screen->availableGeometry(), shownNewsPopupArea()));
}

void StockAnalysisWidget::onNewsPopupShownOrMoved()
{
    if (limitUpPopup && limitUpPopup->isVisible())
        placeLimitUpPopup();
}

void StockAnalysisWidget::onRecentLimitUpLabelLeft()
{
    if (limitUpPopupHideTimer)
        limitUpPopupHideTimer->start(kPopupHideDelayMs);
}

void StockAnalysisWidget::hideLimitUpPopup()
{
    if (limitUpPopup)
        limitUpPopup->hide();
}

void StockAnalysisWidget::onLimitUpDetailInfoReceived(LimitUpDetailInfo info)
{
    if (!isReplyOf(limitUpDetailRequest))
        return; // a superseded query
    limitUpDetailRequest = PendingRequest();
    limitUpDetailInFlight.clear();
    if (!stockrules::sameStock(info.stockCode, currentStockCode))
        return;
    info.stockCode = currentStockCode;
    cachedLimitUpDetail = info;
    if (ui->recentLimitUpValueLabel->underMouse())
        onRecentLimitUpLabelEntered();
}

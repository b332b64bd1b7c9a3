#pragma once

#include "net/stockrecords.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

class AuthManager;
class QLabel;
class QMouseEvent;
class QTimer;
class StockApiClient;
class Ui_MarketStatisticsTab;

// The market-overview page: index changes, market counts, board statistics and the board
// ranking. It polls the stock service only while it is on screen and a user is signed in,
// with at most one request out.
class MarketStatisticsWidget final : public QWidget {
    Q_OBJECT
public:
    explicit MarketStatisticsWidget(QWidget *parent = nullptr);
    ~MarketStatisticsWidget() override;

    // The session client that says whether a user is signed in; without one nobody is.
    void setAuthManager(AuthManager *manager);
    void applyFontSettings();

    StockApiClient *client() const { return stockApiClient; }
    bool isRequestOut() const { return requestOut; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

public slots:
    void onMarketStatisticsReceived(const MarketStatisticsData &data);
    void onQueryError(const QString &error, const QString &requestType);
    void onRefreshTimerTimeout();

private:
    bool mayAsk() const;
    void resetDisplay();
    void updateRefreshInterval();
    void updateMarketCounts(const MarketStatisticsData &data);
    void updateBoardRanking(const QList<TopBoardInfo> &topBoards, const QString &updateTime);
    void updateBoardStats(const MarketStatisticsData &data);
    void updateIndexChanges(const MarketStatisticsData &data);
    void valueColorStyle(QLabel *label, double value);
    void fillRankingRows(const QList<TopBoardInfo> &topBoards);
    void clearRankingRows();
    void applyRankingTableLook();
    void sizeRankingColumns();
    void applyTitleColours();
    void showStale(const QString &error);
    bool isDarkLook() const;
    QList<QLabel *> valueLabels() const;
    QList<QLabel *> captionLabels() const;

    Ui_MarketStatisticsTab *ui = nullptr;
    StockApiClient *stockApiClient = nullptr;
    quint64 pendingRequest = 0;
    QTimer *refreshTimer = nullptr;
    bool dragging = false;
    QPoint dragOffset;
    QPointer<AuthManager> authManager;
    bool requestOut = false;
    // What is on screen: the ranking is redrawn from it when the look changes.
    bool hasData = false;
    MarketStatisticsData shown;
    QString shownAt;
    bool restyling = false;
};

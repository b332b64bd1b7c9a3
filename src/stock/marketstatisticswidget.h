#pragma once

#include <QWidget>

class QLabel;

// The market-statistics page. This is the page's frame only: its data come later.
class MarketStatisticsWidget : public QWidget {
    Q_OBJECT
public:
    explicit MarketStatisticsWidget(QWidget *parent = nullptr);

    void applyFontSettings();

public slots:
    void onRefreshTimerTimeout();

private:
    QLabel *placeholderLabel = nullptr;
};

#pragma once

#include <QWidget>

class AuthManager;
class SpeechManager;

// The stock-analysis page. This is the page's frame only: its data come later.
class StockAnalysisWidget : public QWidget {
    Q_OBJECT
public:
    explicit StockAnalysisWidget(QWidget *parent = nullptr);

    void setAuthManager(AuthManager *manager) { authManager = manager; }
    void setSpeechManager(SpeechManager *manager) { speechManager = manager; }
    void applyFontSettings();

signals:
    void searchStockNameRequested(const QString &stockName);
    void stockCodeChanged(const QString &code);

private:
    AuthManager *authManager = nullptr;
    SpeechManager *speechManager = nullptr;
};

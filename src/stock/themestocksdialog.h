#pragma once

#include "net/stockrecords.h"
#include "stock/floatingstockdialog.h"

#include <QList>
#include <QString>

class QLabel;
class QScrollArea;
class QVBoxLayout;

// The concept and theme sectors of the stock on the stock page: a header card with the
// stock and one tag per sector name, then one card per sector. As tall as its content,
// up to the available height less 40, where the scroll area takes over.
class ThemeStocksDialog final : public FloatingStockDialog {
    Q_OBJECT
public:
    ThemeStocksDialog(const QString &stockCode, const QString &stockName, int positionMode, QWidget *parent = nullptr);
    ~ThemeStocksDialog() override;

    void setStockInfo(const QString &code, const QString &name);
    void setThemes(const QList<ThemeStockInfo> &themes);

    QString shownStockCode() const { return stockCode; }

private:
    void setupUi();
    void applyStyleSettings();
    void applyPosition();
    void adjustHeightToContent();
    QWidget *createHeaderCard(const QList<ThemeStockInfo> &themes);
    QWidget *createThemeCard(const QString &sectorName, const QString &desc);
    // The line saying how many themes or tags a long list left out.
    QLabel *createOmittedNote(const QString &text, QWidget *parent);

    QString stockCode;
    QString stockName;
    int positionMode = 1;
    QScrollArea *scrollArea = nullptr;
    QWidget *contentWidget = nullptr;
    QVBoxLayout *contentLayout = nullptr;
    int maxHeight = 0;
};

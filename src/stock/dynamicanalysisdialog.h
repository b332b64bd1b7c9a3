#pragma once

#include "net/stockrecords.h"
#include "stock/floatingstockdialog.h"

#include <QPointer>
#include <QString>
#include <QUrl>


class QDialog;
class QLineEdit;
class QPushButton;
class QTextBrowser;
class QTextEdit;
class StockApiClient;

// The latest abnormal-move note of the stock on the stock page, rendered with its headings
// and numbered points. With manual editing on, the stock line links to an entry in which
// the user writes or corrects the note and saves it to the stock service.
class DynamicAnalysisDialog final : public FloatingStockDialog {
    Q_OBJECT
public:
    explicit DynamicAnalysisDialog(QWidget *parent = nullptr);
    ~DynamicAnalysisDialog() override;

    void setAnalysisData(const QString &code, const QString &name, const QString &tradeDate, const QString &title,
                         const QString &publishTime, const QString &content, const QString &sourceUrl);
    void setAnalysisData(const DynamicAnalysisRecord &note);

    QString shownStockCode() const { return stockCode; }

public slots:
    void onManualInputClicked();
    void onAnchorClicked(const QUrl &url);

private:
    // What the entry saves: the note as it stood when the entry was opened.
    struct EntryTarget {
        QString stockCode;
        QString stockName;
        QString tradeDate;
    };

    void setupUi();
    void applyStyle();
    void updatePosition();
    void adjustHeight();
    void onEntryConfirmed();
    void onSaveFinished(bool success, const QString &message);
    void onSaveFailed(const QString &error, const QString &requestType);
    void setEntryBusy(bool busy);
    void dropSaveClient();
    void makeSaveClient(int timeoutMs);

    QTextBrowser *textBrowser = nullptr;
    QPushButton *manualInputButton = nullptr;
    QWidget *manualInputBar = nullptr;
    QString stockCode;
    QString stockName;
    QString tradeDate;
    QString title;
    QString publishTime;
    QString content;
    QString sourceUrl;

    QPointer<QDialog> entryDialog;
    QLineEdit *entryTitleEdit = nullptr;
    QTextEdit *entryContentEdit = nullptr;
    EntryTarget entryTarget;
    DynamicAnalysisRecord pendingSave;
    bool saving = false;
    StockApiClient *m_saveClient = nullptr;
};

#pragma once

#include "linkage/followrules.h"
#include "net/stockrecords.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QStringList>
#include <QString>
#include <QWidget>

#include <functional>

class AuthManager;
class DynamicAnalysisDialog;
class ProcessUtils;
struct ProcessInfo;
class QComboBox;
class QHotkey;
class QLabel;
class QTimer;
class SpeechManager;
class StockApiClient;
class StockCodeSender;
class ThemeStocksDialog;
class Ui_StockAnalysisWidget;

namespace stockpanelrules {
struct Look;
} // namespace stockpanelrules

namespace platform {
class ProcessAccess;
class WindowSystem;
} // namespace platform

// The stock-analysis page: follows the stock shown in the linked trading program, passes the
// code on to the other program and shows the stock service's data for it. One class split by
// concern: stockanalysiswidget.cpp (controller), _linkage.cpp, _fonts.cpp and the panels,
// pop-up, window, links, blacklist and dialog files.
class StockAnalysisWidget final : public QWidget {
    Q_OBJECT
public:
    // The page on the real process and window layer.
    explicit StockAnalysisWidget(QWidget *parent = nullptr);
    // The page reaching the trading programs through the given layer (tests pass fakes).
    StockAnalysisWidget(platform::ProcessAccess &processes, platform::WindowSystem &windows,
                        QWidget *parent = nullptr);
    ~StockAnalysisWidget() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    void setAuthManager(AuthManager *manager);
    void setSpeechManager(SpeechManager *manager) { speechManager = manager; }

    // Re-applies the font settings; the main window calls it after its settings dialog.
    void applyFontSettings();
    void updateFontSettings();
    // The main window is the small compact panel now; its size is not the window's own.
    bool isCompactMode() const { return compactMode; }

    // Puts every value back to "--".
    void resetDisplay();
    // Width of an inline badge: the advance of "88888" in the page's own font.
    int badgeWidth() const;

    // Sends a code to "tdx" or "ths" and says how it went in the status line.
    void sendCodeToSoftware(const QString &code, const QString &software);

signals:
    void stockCodeChanged(const QString &code);
    void searchStockNameRequested(const QString &stockName);

public slots:
    void onThemeButtonClicked();
    void onRefreshButtonClicked();
    void handleAutoRefresh();
    void onSettingsButtonClicked();
    void onCurrentSoftwareButtonClicked();
    void onSoftwareSwitchButtonClicked();
    void onSearchStockButtonClicked();
    void onBlacklistButtonClicked();
    void onAutoRefreshToggled(bool enabled);
    void onCompactModeToggled();
    void onLinkageComboBoxChanged(int index);
    void onTdxInstanceChanged(int index);
    void onThsInstanceChanged(int index);
    void onStockInfoReceived(StockInfo info);
    void onLimitStatsReceived(LimitStats stats);
    void onComprehensiveInfoReceived(ComprehensiveStockInfo info);
    void onLimitUpDetailInfoReceived(LimitUpDetailInfo info);
    void onQueryError(const QString &error, const QString &requestType);
    void onQueryError(const QString &error);
    void onStockCodeChanged();
    void onThemeStocksReceived(QList<ThemeStockInfo> themes);
    void onStockNameLinkClicked(const QString &link);
    void onDynamicAnalysisReceived(QList<DynamicAnalysisRecord> items);
    void onClsButtonClicked();
    void onLhbButtonClicked();
    void onEastmoneyButtonClicked();
    void onTaogubaButtonClicked();
    void onJiucaiButtonClicked();
    void onAigupiaoButtonClicked();
    void onSinaButtonClicked();
    void onXueqiuButtonClicked();
    void onCheckBlacklistFinished(bool success, QJsonObject data);
    void onAddToBlacklistFinished(bool success, QString message);
    void onRemoveFromBlacklistFinished(bool success, QString message);
    void updateBlacklistDisplay();
    void onRecentLimitUpLabelEntered();
    void onRecentLimitUpLabelLeft();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    // Controller (stockanalysiswidget.cpp).
    void construct();
    void loadSettings();
    void setupConnections();
    void startAutoRefresh();
    void setAutoRefreshIndicator(bool on);
    void registerThemeHotkey();
    void registerDynamicAnalysisHotkey();
    void unregisterThemeHotkey();
    void unregisterDynamicAnalysisHotkey();
    void onConfigLoaded(const QJsonObject &config);
    void onConfigLoadFailed(const QString &error, const QString &requestType);
    void endConfigWait();
    void stopAutoRefresh(bool keepWish);
    void noteHotkeyRefusal(const QHotkey *hotkey, const QString &name);
    void replaceHotkey(QHotkey *&hotkey, const QString &name, void (StockAnalysisWidget::*slot)());
    void releaseHotkey(QHotkey *&hotkey, void (StockAnalysisWidget::*slot)());
    void showWarning(const QString &title, const QString &text);
    void storeAutoRefresh();
    void queryComprehensiveInfo(const QString &code);
    void resumeAutoRefreshAfterSignIn();

    // Form (stockanalysiswidget.cpp).
    void setupLayout();

    // Linkage (stockanalysiswidget_linkage.cpp).
    void updateCurrentSoftwareButton();
    void updateSoftwareSwitchButton();
    void refreshTdxInstances();
    void refreshThsInstances();
    void switchSoftware(bool startRefresh);
    void passCodeOn(const QString &code);
    bool fillInstanceChooser(QComboBox *chooser, const QList<ProcessInfo> &processes, quint32 &pid,
                             const QString &programName, quint32 reading);
    void chooseInstance(QComboBox *chooser, int index, bool tdx);
    // The poll's read of the followed program; false with the reason said when it changes.
    bool readFollowedCode(QString *code);
    bool readCodeOf(bool ths, QString *code);
    bool followAnotherInstance(bool ths);
    void noteFollowState(const followrules::FollowState &state);
    void forgetFollowState();
    void noteNotQueriedCode(const QString &code);
    followrules::FollowState followState; // what the poll last said about the followed program

    // Panels (filled by the panel files).
    void createLimitUpPopup();
    void placeLimitUpPopup();
    void onNewsPopupShownOrMoved();
    void updateBasicInfo(const StockInfo &info);
    void updateOpeningData(const ComprehensiveStockInfo &info);
    void updateStockNameLabel(const QString &text);
    void updateSiteButtonTooltips();

    // Panels (stockanalysiswidget_panels.cpp).
    QString boardColor(const QString &code) const;
    void applyLook(QLabel *label, const stockpanelrules::Look &look);
    void refreshOpenStockDialogs(const QString &code);

    // Limit-up detail pop-up (stockanalysiswidget_popup.cpp).
    void hideLimitUpPopup();
    void noteLimitUpTradeDate(const QString &date);
    bool askLimitUpDetail();
    void noteLimitUpDetailFailure(const QString &error);
    // "code|date" asked while this stock is on screen -> the time it may be asked again
    // (never, once answered; a few seconds after a failure that may pass).
    QHash<QString, qint64> askedLimitUpDetails;
    QString askedLimitUpDetailsCode;
    QString limitUpDetailInFlight;     // "code|date" of the detail query last sent

    // Compact mode (stockanalysiswidget_window.cpp): what entering it changed, to put back.
    void enterCompactMode();
    void leaveCompactMode();
    void hideForCompactMode(QWidget *widget);
    QPointer<QWidget> compactWindow;
    QRect compactSavedGeometry;
    Qt::WindowStates compactSavedState;
    QList<QPointer<QWidget>> compactHiddenWidgets;

    // Finance site links (stockanalysiswidget_links.cpp).
    void openStockWebsite(const QString &siteKey, const QString &code);

    // Blacklist (stockanalysiswidget_blacklist.cpp).
    void showAddToBlacklistDialog();
    void askToRemoveFromBlacklist();
    // A new stock on screen: its blacklist state is unknown until its own check answers.
    void forgetBlacklistState();
    void setBlacklistStatus(const QString &text, const char *color);
    void tellOnPage(int icon, const QString &title, const QString &text);

    // Theme and abnormal-move dialogs (stockanalysiswidget_dialogs.cpp).
    void askThemeStocks(const QString &code);
    void askDynamicAnalysis(const QString &code);

    // Badge styles (stockanalysiswidget_fonts.cpp).
    void initBadgeStyles();
    QString redBadgeStyle;
    QString greenBadgeStyle;
    QString darkBadgeStyle;
    QString purpleBadgeStyle;
    QString solidGreenBadgeStyle;

    platform::ProcessAccess &m_processes;
    platform::WindowSystem &m_windows;

    Ui_StockAnalysisWidget *ui = nullptr;
    StockApiClient *stockApiClient = nullptr;
    ProcessUtils *processUtils = nullptr;
    QTimer *codePollTimer = nullptr;
    QString currentStockCode;
    QString lastDisplayedCode;
    QWidget *limitUpPopup = nullptr;
    QRect limitUpPopupAnchor;
    QLabel *limitUpPopupLabel = nullptr;
    QTimer *limitUpPopupHideTimer = nullptr;
    LimitUpDetailInfo cachedLimitUpDetail;
    QString limitUpTradeDate;
    bool autoRefreshEnabled = false;
    bool monitoring = false;
    int refreshInterval = 5;
    bool compactMode = false;
    bool dragging = false;
    QPoint dragOffset;
    Qt::WindowFlags normalWindowFlags;
    bool resizing = false;
    QPoint resizeStartPos;
    QRect resizeStartGeometry;
    Qt::Edges resizeEdges;
    QString currentSoftware;
    int linkageMode = 0;
    bool inBlacklist = false;
    QString currentStockName;
    QString blacklistReason;
    bool userInitiatedBlacklistCheck = false;
    SpeechManager *speechManager = nullptr;
    AuthManager *authManager = nullptr;
    StockCodeSender *stockCodeSender = nullptr;
    ThemeStocksDialog *themeStocksDialog = nullptr;
    QHotkey *themeHotkey = nullptr;
    QHotkey *dynamicAnalysisHotkey = nullptr;
    DynamicAnalysisDialog *dynamicAnalysisDialog = nullptr;

    // Controller state beyond the page's settings.
    bool waitingForConfig = false;       // the one configuration fetch of a switch-on runs
    bool resumeAtSignIn = false;         // stored auto refresh still to be resumed
    bool startupResume = false;          // the running wait resumes a stored auto refresh
    QString requestedCode;               // code of the comprehensive query last sent
    int comprehensiveInFlight = 0;       // comprehensive queries not answered yet
    bool latestQueryAnswered = false;    // the query of requestedCode has had its answer
    QSet<QString> reportedHotkeyRefusals;
    QStringList pendingHotkeyRefusals;   // refusals of this registration, said once
    bool tdxInstancesStale = false;      // the TDX chooser was built while none ran
    bool thsInstancesStale = false;
    QString lastSendError;               // the code sender's text of its last failure
    // Blacklist and dialogs beyond the page's own members.
    struct BlacklistTarget {
        QString code;
        QString name;
    };
    BlacklistTarget blacklistTarget;     // the stock a click on the blacklist button is about
    QString blacklistStateCode;          // the stock inBlacklist and blacklistReason belong to
    QWidget *blacklistPrompt = nullptr;  // the reason dialog or the removal question, while open
    bool themeShowPending = false;       // a press asked to show the themes; the answer is due
    bool dynamicShowPending = false;     // the same for the abnormal-move note
    QMetaObject::Connection configReceivedConnection;
    QMetaObject::Connection configFailedConnection;

    // The page's requests by road (stockanalysiswidget.cpp): each road keeps its latest request,
    // and a reply or failure is taken only when the client names that request in its signal.
    struct PendingRequest {
        quint64 id = 0;
        QString code; // the stock it asks about
    };
    quint64 ask(PendingRequest &road, const QString &code, const std::function<quint64()> &send);
    bool isReplyOf(const PendingRequest &road) const;
    bool isFromClient() const;
    bool isAboutShownStock(PendingRequest &road, const QString &namedCode, bool &pressWaiting, const QString &what);
    PendingRequest *failedRoad(const QString &requestType);
    void onRoadFailed(PendingRequest *road, const QString &error, const QString &requestType);
    PendingRequest comprehensiveRequest;
    PendingRequest limitUpDetailRequest;
    PendingRequest themeRequest;
    PendingRequest noteRequest;
    PendingRequest blacklistCheckRequest;
    PendingRequest blacklistChangeRequest;
    PendingRequest configRequest;
    PendingRequest *sendingRoad = nullptr; // the road whose request is being sent right now
    // Comprehensive queries replaced by a newer stock while still out, until the service
    // answers one: their time-out is still said, or flipping stocks would hide a hung service.
    QSet<quint64> supersededQueries;
    bool lastQueryTimedOut = false; // no answer since a comprehensive query timed out
    void supersedeQuery();
};

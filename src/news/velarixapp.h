#pragma once

#include "app/appconfig.h"
#include "net/authmanager.h"
#include "net/newsdata.h"
#include "news/newsrules.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QHash>
#include <QPair>
#include <QJsonObject>
#include <QList>
#include <QMainWindow>
#include <QSet>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QUrl>

class ApiClient;
class AutoStartManager;
class CustomNotification;
class CustomerServiceDialog;
class EnhancedLoginDialog;
class LoginDialog;
class LoginMethodDialog;
class MarketStatisticsWidget;
class QAction;
class QMenu;
class QTableWidget;
class QTextBrowser;
class QTimer;
class SoundReminder;
class SpeechManager;
class StockAnalysisWidget;
class Ui_VelarixApp;
class UserInfoDialog;

// The main window: news tables, tray icon, sign-in handling and the announcement of
// fresh items. It starts hidden; a successful sign-in or the tray brings it up.
class VelarixApp : public QMainWindow {
    Q_OBJECT
public:
    explicit VelarixApp(QWidget *parent = nullptr);
    ~VelarixApp() override;

    static int effectiveRefreshInterval(int seconds);
    // The pauses after a sign-in before the connection test and the first full load
    // (2000 and 3000 ms); tests shorten them.
    static void setSignInDelays(int healthCheckMs, int firstLoadMs);
    static QString formatNewsTime(const QDateTime &time);
    // The detail card of one item; keywordLabel is "关键词" or "自选关键词".
    static QString newsCardHtml(const NewsData &news, bool darkMode, const QString &keywordLabel);
    // Only web links leave the program.
    static bool isOpenableLink(const QUrl &link);

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    // News road.
    void onRefreshTimer();
    void onRefreshButtonClicked();
    void onRefreshIntervalChanged(int interval);
    void onNewsReceived(const QList<NewsData> &newsList, int totalCount);
    void onIncrementalNewsReceived(const QList<NewsData> &newsList);
    void onLatestNewsReceived(const QList<NewsData> &newsList);
    void onSearchButtonClicked();

    // Sign-in and service failures.
    void onLoginClicked();
    void onSelectLoginMethodClicked();
    void onUserInfoButtonClicked();
    void onUserInfoReceived(const QJsonObject &userInfo);
    void updateUserStatusDisplay();
    void onLoginSuccessful(bool success, const QString &message);
    void onApiError(const QString &errorMessage);
    void onNetworkError(const QString &errorMessage);
    void onAuthenticationFailed(const QString &reason);
    void onAuthenticationRequired();
    void onDevicesReceived(const QList<DeviceData> &devices);
    void onDeviceRemoved(const QString &deviceId);
    void onDeviceLimitExceeded(const QString &message);
    void onLoginFinished(bool success, const QString &message);
    void onAuthStatusChanged(AuthStatus status);

    // Tray and window state.
    void onExitClicked();
    // The session ends or the program was told to stop: quit as the Exit command does,
    // without asking, and take the tray icon away at once.
    void onTerminationRequested();
    void onTrayIconActivated(QSystemTrayIcon::ActivationReason reason);
    void onTrayMenuTriggered(QAction *action);
    void onTrayMessageClicked();

    // Menus and theme.
    void onAboutClicked();
    void showAboutDialog();
    void onWebsiteClicked();
    void onUpdateClicked();
    void onToggleThemeClicked();
    void onTopMostToggled(bool enabled);
    void onCustomerServiceClicked();

    // Side tabs and search.
    void onKeywordManagerClicked();
    void onManageSelectedKeywordsClicked();
    void onTabChanged(int index);
    void onNewsItemClicked(int row, int column);
    void onNewsItemDoubleClicked(int row, int column);
    void onClearSearchClicked();
    void onNewSearchClicked();
    void onSearchStockNameRequested(const QString &stockName);
    void onSearchResultItemClicked(int row, int column);
    void onSearchResultItemDoubleClicked(int row, int column);
    void onInteractivePlatformItemClicked(int row, int column);
    void onInteractivePlatformItemDoubleClicked(int row, int column);
    void onRefreshInteractivePlatformClicked();
    void onSelectedNewsItemClicked(int row, int column);
    void onSelectedNewsItemDoubleClicked(int row, int column);
    void onRefreshSelectedNewsClicked();
    void onNewsSearchResult(const QList<NewsData> &newsList, int totalCount);
    void onInteractivePlatformNewsReceived(const QList<NewsData> &newsList, int totalCount);
    void onSelectedNewsReceived(const QList<NewsData> &newsList, int totalCount);

    // Detail panels.
    void onDetailsLinkClicked(const QUrl &link);

    // Settings and volume.
    void onConfigButtonClicked();
    void onNotificationToggled(bool enabled);
    void onSoundToggled(bool enabled);
    void onTTSToggled(bool enabled);
    void onVolumeChanged(int volume);
    void hideVolumeDisplay();
    void updateVolumeTooltipPosition();
    void onVolumeSliderEnter();
    void onVolumeSliderLeave();

    // Connected, with nothing to do.
    void onSearchTextChanged(const QString &text);
    void onStockAnalysisTabChanged();
    void onStockCodeChanged(const QString &code);
    // A stored session refused: at start the sign-in dialog follows, later the way back.
    void onSessionExpired();
    void onSecretStorageUnavailable();
    void onSettingsFileSetAside(const QString &path);
    void onSettingsWriteFailed(const QString &reason);
    void tellSettingsProblem(const QString &text);

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setupTrayIcon();
    void setupConnections();
    void setupTables();
    void setupSearchTab();
    void setupInteractivePlatformTab();
    void setupSelectedNewsTab();
    void removeSearchResultsTab();
    void showSearchResultsTab();
    void leaveSearchPage();
    void applyConfig(bool show);
    void saveConfig();
    void applyTheme(bool dark);
    void setDetailBoxesVisible(bool visible);
    // A page for the browser; one that does not open is said in the status line.
    void openInBrowser(const QUrl &url);

    void loadNews();
    bool mergeIncrementalNews(const QList<NewsData> &newsList);
    void dropCatchUp();
    void populateNewsTable(const QList<NewsData> &newsList);
    void announceNewNews(const QList<NewsData> &newsList);
    void setNewsTableRow(int row, const NewsData &news);
    void showNewsDetails(const NewsData &news);
    void showInteractivePlatformDetails(const NewsData &news);
    void showSelectedNewsDetails(const NewsData &news);
    void showSearchResultDetails(const NewsData &news);
    void requestNewerNews();
    void continueCatchUp(const QList<NewsData> &page);
    void finishCatchUp();
    void mergeCatchUpChunk();
    // The table side of a merge (rows in, counters, bound); returns the rows added.
    int mergeIntoTable(const QList<NewsData> &newsList);
    // The rest, once a merge added rows: count label, mark and announcement.
    void finishMerge(const QList<NewsData> &newsList, int added);
    void updateNewsCountLabel(int added);
    void trimNewsTable();
    // A good reply: the status line loses the error look and says what came.
    void showLoaded(const QString &text);
    void setupStatusBar();
    // Every row and card already shown takes the current look.
    void restyleShownNews();

    // Replies of the news client reach the window through these: each is acted on only
    // when it answers the request the window is waiting for on that road.
    void routeNewsPage(const QList<NewsData> &newsList, int totalCount);
    void routeNewerNews(const QList<NewsData> &newsList);
    void routeFailure(const QString &message, bool network);
    // Whether the reply being reported answers request; it then no longer waits.
    bool takeReply(quint64 &request);
    // The full load, the poll or a catch-up page: the requests of the live table.
    bool isLiveTableRequest(quint64 id) const;
    QList<quint64 *> ownRequests();

    void startLoginFlow();
    // Signed in, and the service has not rejected the session since.
    bool signedIn() const;
    // The stock page has turned the window into its compact panel.
    bool inCompactMode() const;
    // The service rejected the session: sign in again with what is stored, at most once per
    // 30 s; only when the service refuses that sign-in is the user asked.
    void recoverSession();
    void reSignIn();
    // How long until the next automatic sign-in may go out (0: now), on the program's clock.
    qint64 reSignInWaitMs() const;
    QString reSignInTimeText() const;
    // Polling stays stopped until then; text says so.
    void holdReSignIn(const QString &text);
    // A rejected session in the status line (red) and the connection label.
    void showAuthFailure(const QString &status);
    void onReSignInDue();
    void resumeAfterSignIn();
    void showLoginMethodDialog();
    void showEnhancedLoginDialog(int tab);
    void testApiConnection();
    void reportFailure(const QString &status, const QString &connection);
    void showTrayMessage(const QString &title, const QString &text, QSystemTrayIcon::MessageIcon icon, int ms);

    bool confirmExit();
    void setStayOnTop(bool on);
    void bringToFront();
    // The window's size and place from the settings, kept inside the screen's available area.
    void resizeWithinScreen(const QSize &wanted);
    void restoreStoredGeometry(const QByteArray &geometry);
    QSize sizeWithinScreen(const QSize &wanted) const;
    void fitFrameWhenShown(bool oversizedOnly);
    void fitFrameIfFramed();

    Ui_VelarixApp *ui = nullptr;
    QSystemTrayIcon *trayIcon = nullptr;
    QMenu *trayMenu = nullptr;
    QAction *showAction = nullptr;
    QAction *hideAction = nullptr;
    QAction *quitAction = nullptr;
    QAction *stayOnTopAction = nullptr;
    QTimer *refreshTimer = nullptr;
    QTimer *speechTimer = nullptr;
    QTimer *volumeHideTimer = nullptr;
    ApiClient *apiClient = nullptr;
    QList<NewsData> interactivePlatformNews;
    QList<NewsData> selectedNews;
    QList<NewsData> searchResults;
    newsrules::AnnouncedIds announcedIds;
    SpeechManager *speechManager = nullptr;
    SoundReminder *soundReminder = nullptr;
    AutoStartManager *autoStartManager = nullptr;
    UserInfoDialog *userInfoDialog = nullptr;
    CustomerServiceDialog *customerServiceDialog = nullptr;
    LoginDialog *loginDialog = nullptr;
    QJsonObject userInfo;
    AuthManager *authManager = nullptr;
    EnhancedLoginDialog *enhancedLoginDialog = nullptr;
    LoginMethodDialog *loginMethodDialog = nullptr;
    bool loginPending = false;
    bool secretStorageWarned = false;
    QString settingsNoticeTold; // the last settings-file notice, told once
    AppConfig config;
    bool hiddenToTray = false;
    // The window manager frames a shown window a moment later; the frame is fitted then.
    bool frameFitOnShow = false;
    bool frameFitOversizedOnly = false; // a stored place is the user's: only one too large moves
    QDeadlineTimer frameFitUntil;
    QString lastNewsId;
    QDateTime lastNewsTime;
    bool initialLoaded = false;
    QSet<QString> newsIds; // the ids the live table holds
    int totalNewsCount = 0;
    int keywordNewsCount = 0;
    int lastAddedCount = 0; // rows the last merge added
    StockAnalysisWidget *stockAnalysisWidget = nullptr;
    MarketStatisticsWidget *marketStatisticsWidget = nullptr;
    CustomNotification *customNotification = nullptr;

    // A poll that comes back full may leave a gap behind it: the window then walks the
    // pages of the full listing, merging each, until it reaches an item it already had.
    bool catchingUp = false;
    int catchUpPage = 0;
    QList<NewsData> catchUpItems;
    QSet<QString> catchUpItemIds; // the ids of catchUpItems
    QSet<QString> catchUpKnownIds;
    // Once the gap is closed, a large batch goes into the table a chunk per event.
    bool catchUpMerging = false;
    int catchUpMerged = 0; // items of catchUpItems merged so far
    int catchUpAdded = 0;  // rows they added

    // The requests the window waits for, one per road (0: none); a reply of any other
    // request, a superseded one included, is dropped.
    quint64 fullLoadRequest = 0;
    quint64 pollRequest = 0;
    quint64 catchUpRequest = 0;
    quint64 searchRequest = 0;
    quint64 interactivePlatformRequest = 0;
    quint64 selectedNewsRequest = 0;
    quint64 healthRequest = 0;
    // The status text of the last failure of the live table's requests, until an answer.
    QString newsFailureText;

    // The card each detail browser shows, redrawn when the look changes.
    QHash<QTextBrowser *, QPair<NewsData, QString>> shownCards;

    // A rejected session: the window signs in again by itself; until a sign-in succeeds,
    // refresh and the user menu lead to the sign-in.
    bool sessionRejected = false;
    bool reSigningIn = false;
    bool reSignedInOnce = false;
    qint64 lastReSignInMs = 0; // when the last automatic sign-in went out
    QTimer *reSignInTimer = nullptr;

    bool userKnown = false;
    bool authFailureSeen = false;
    qint64 firstAuthFailureMs = 0;
    bool authFailureHandled = false;
    qint64 lastAuthFailureHandledMs = 0;
};

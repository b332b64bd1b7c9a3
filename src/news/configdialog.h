#pragma once

#include "app/appconfig.h"

#include <QColor>
#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QJsonObject;
class QLabel;
class QLineEdit;
class QNetworkReply;
class QNetworkRequest;
class QPushButton;
class QSpinBox;
class QTabWidget;

// The settings dialog: six pages over the settings store. It writes the store on OK
// (and on reset); the main window applies the new values itself from getConfig().
class ConfigDialog : public QDialog {
    Q_OBJECT
public:
    explicit ConfigDialog(const AppConfig &config, QWidget *parent = nullptr);
    ~ConfigDialog() override;

    // The controls as a snapshot. enableTopmost, ttsVolume, windowPosition and
    // windowSize have no control and keep the defaults.
    AppConfig getConfig() const;

public slots:
    void onTestConnectionClicked();
    void onTestApiKeyClicked();
    void onRefreshDeviceInfoClicked();
    void onResetToDefaultsClicked();
    void onPreviewColorsClicked();

private:
    // A colour of the concept dialog: the text as stored and the colour it names.
    // The text is written back untouched unless the user picks a colour, so values
    // such as "transparent" survive an OK.
    struct HeldColor {
        QColor color;
        QString text;
    };

    void setupUi();
    void fillColorCombo(QComboBox *combo);
    void chooseBgColor();
    void chooseCardBgColor();
    void chooseNameColor();
    void chooseDescColor();
    void chooseColor(HeldColor &held, QPushButton *button, const QString &title);
    void holdColor(HeldColor &held, const QString &text, QPushButton *button);
    // Widens the dialog so its tab bar shows every tab without scrolling, within the screen.
    void fitTabBar();
    void refreshDeviceInfo();
    bool validateInput();
    void loadSettings(const AppConfig &config);
    void saveSettings();
    void onAccepted();

    enum class Probe { Health, ApiKey };
    struct ProbeResult {
        bool success = false;
        QString text;
        bool shown = true; // false: the dialog went away meanwhile, no box
    };
    QNetworkRequest probeRequest(Probe probe) const;
    // Sends one test request with the button busy and waits for it in a local loop,
    // at most the time-out of the server page; read judges a reply that came back.
    ProbeResult runProbe(Probe probe, QPushButton *button, const QString &busyText,
                         const std::function<ProbeResult(QNetworkReply *)> &read);
    // A reply without network error and with a JSON body; otherwise the failure text.
    static bool readJsonReply(QNetworkReply *reply, QJsonObject *object, ProbeResult *failure);
    void showResult(bool success, const QString &title, const QString &text);
    // Without a speech engine the speech switches show off and cannot be changed; the
    // stored choice is kept for a machine that has one.
    void setSpeechSwitch(QCheckBox *box, bool on, bool *kept);
    bool speechSwitch(const QCheckBox *box, bool kept) const;

    QTabWidget *tabWidget = nullptr;
    // Every widget below carries its member name as object name.
    // Page 5
    QLineEdit *serverUrlEdit = nullptr;
    QLineEdit *apiKeyEdit = nullptr;
    QSpinBox *timeoutSpinBox = nullptr;
    QPushButton *testConnectionButton = nullptr;
    QPushButton *testApiKeyButton = nullptr;
    // Page 1
    QSpinBox *refreshIntervalSpinBox = nullptr;
    QCheckBox *enableSpeakStockCheckBox = nullptr;
    QCheckBox *enableNotificationCheckBox = nullptr;
    QCheckBox *enableSoundCheckBox = nullptr;
    QCheckBox *enableTtsCheckBox = nullptr;
    bool speechInstalled = true;
    bool ttsKept = true;
    bool speakStockKept = true;
    QCheckBox *enableAutoStartCheckBox = nullptr;
    QComboBox *notificationPositionComboBox = nullptr;
    QCheckBox *rememberWindowStateCheckBox = nullptr;
    QCheckBox *darkModeCheckBox = nullptr;
    QCheckBox *showNewsDetailsCheckBox = nullptr;
    // Page 6
    QLabel *deviceIdLabel = nullptr;
    QLabel *deviceNameLabel = nullptr;
    QLabel *deviceTypeLabel = nullptr;
    QLabel *osInfoLabel = nullptr;
    QPushButton *refreshDeviceInfoButton = nullptr;
    // Page 2
    QComboBox *mainBoardColorComboBox = nullptr;
    QComboBox *gemColorComboBox = nullptr;
    QComboBox *starMarketColorComboBox = nullptr;
    QComboBox *beijingExchangeColorComboBox = nullptr;
    QSpinBox *basicInfoFontSizeSpinBox = nullptr;
    QSpinBox *historyStatsFontSizeSpinBox = nullptr;
    QSpinBox *openingMarketFontSizeSpinBox = nullptr;
    QSpinBox *stockCodeNameFontSizeSpinBox = nullptr;
    QSpinBox *limitUpDetailFontSizeSpinBox = nullptr;
    QPushButton *previewColorsButton = nullptr;
    // Page 3
    QSpinBox *marketStatsTitleFontSizeSpinBox = nullptr;
    QSpinBox *marketStatsLabelFontSizeSpinBox = nullptr;
    QSpinBox *marketStatsValueFontSizeSpinBox = nullptr;
    QSpinBox *marketStatsBoardRankingFontSizeSpinBox = nullptr;
    QSpinBox *marketStatsRefreshIntervalSpinBox = nullptr;
    // Page 4
    QPushButton *bgColorButton = nullptr;
    QSpinBox *themeDialogWidthSpinBox = nullptr;
    QComboBox *themeDialogPositionComboBox = nullptr;
    QPushButton *cardBgColorButton = nullptr;
    QSpinBox *summaryFontSizeSpinBox = nullptr;
    QPushButton *nameColorButton = nullptr;
    QSpinBox *nameFontSizeSpinBox = nullptr;
    QPushButton *descColorButton = nullptr;
    QSpinBox *descFontSizeSpinBox = nullptr;
    QComboBox *themeHotkeyComboBox = nullptr;
    QComboBox *dynamicAnalysisHotkeyComboBox = nullptr;

    HeldColor currentBgColor;
    HeldColor currentCardBgColor;
    HeldColor currentNameColor;
    HeldColor currentDescColor;

    QDialogButtonBox *buttonBox = nullptr;
    QPushButton *resetButton = nullptr;
};

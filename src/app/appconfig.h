#pragma once

#include <QMetaType>
#include <QPoint>
#include <QSize>
#include <QString>

// The user-editable settings in one copyable piece. It never reads or writes the
// settings store itself; the main window and the settings dialog fill it.
struct AppConfig {
    AppConfig();

    QString serverUrl;
    QString apiKey;
    // Seconds, as "API/Timeout" holds them; only the default constructor's 10000 is
    // the 10-second default written in milliseconds, which the settings dialog's
    // reset divides by 1000.
    int timeout = 10000;
    int refreshInterval = 60;
    bool enableSepakStock = true;
    bool enableNotification = true;
    bool enableTopmost = false;
    bool enableSound = true;
    bool tts = true;
    double ttsVolume = 0.5;
    bool enableAutoStart = false;
    QString notificationPosition;
    QPoint windowPosition{100, 100};
    QSize windowSize{1200, 800};
    bool rememberWindowState = true;
    bool darkMode = false;
    bool showNewsDetails = false;
    QString mainBoardColor;
    QString gemColor;
    QString starMarketColor;
    QString beijingExchangeColor;
    int basicInfoFontSize = 14;
    int historyStatsFontSize = 12;
    int openingMarketFontSize = 12;
    int stockCodeNameFontSize = 16;
    int limitUpDetailFontSize = 12;
    int marketStatsTitleFontSize = 16;
    int marketStatsLabelFontSize = 12;
    int marketStatsValueFontSize = 14;
    int marketStatsBoardRankingFontSize = 12;
    int marketStatsRefreshInterval = 20;
    QString themeDialogBgColor;
    int themeDialogWidth = 380;
    int themeDialogPosition = 1;
    QString themeDialogCardBgColor;
    int themeDialogSummaryFontSize = 13;
    QString themeDialogNameColor;
    int themeDialogNameFontSize = 15;
    QString themeDialogDescColor;
    int themeDialogDescFontSize = 13;
    QString themeDialogHotkey;
    QString dynamicAnalysisHotkey;
};

Q_DECLARE_METATYPE(AppConfig)

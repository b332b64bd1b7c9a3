#include "appconfig.h"

#include "configmanager.h"

AppConfig::AppConfig()
    : serverUrl(ConfigManager::defaultServerUrl()),
      notificationPosition(QStringLiteral("bottom_right")),
      mainBoardColor(QStringLiteral("red")),
      gemColor(QStringLiteral("cyan")),
      starMarketColor(QStringLiteral("blue")),
      beijingExchangeColor(QStringLiteral("green")),
      themeDialogBgColor(QStringLiteral("#2c3e50")),
      themeDialogCardBgColor(QStringLiteral("#34495e")),
      themeDialogNameColor(QStringLiteral("#e74c3c")),
      themeDialogDescColor(QStringLiteral("#ecf0f1")),
      dynamicAnalysisHotkey(QStringLiteral("F14"))
{
}

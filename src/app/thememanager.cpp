#include "thememanager.h"

#include <QApplication>
#include <QColor>
#include <QPalette>

namespace {
const QColor kAccent(QStringLiteral("#00D4AA"));
const QColor kWhite(QStringLiteral("#FFFFFF"));

// Dark and light values of one colour, by use.
struct Pair {
    const char *dark;
    const char *light;
};
constexpr Pair kBackground{"#2C2F33", "#F8F9FA"};
constexpr Pair kText{"#DCDDDE", "#2C2F33"};
constexpr Pair kInputBackground{"#36393F", "#FFFFFF"};
constexpr Pair kInputBorder{"#B9BBBE", "#72767D"};
constexpr Pair kPlaceholder{"#72767D", "#B9BBBE"};
constexpr Pair kSecondaryText{"#B9BBBE", "#72767D"};

QString pick(const Pair &pair, bool dark)
{
    return QColor(QLatin1String(dark ? pair.dark : pair.light)).name();
}
} // namespace

ThemeManager *ThemeManager::instance()
{
    static ThemeManager *theInstance = new ThemeManager;
    return theInstance;
}

void ThemeManager::setTheme(int theme)
{
    if (theme == m_theme)
        return;
    m_theme = theme;
    applyPalette();
    emit themeChanged();
}

void ThemeManager::applyPalette()
{
    struct RoleColour {
        QPalette::ColorRole role;
        Pair colour;
    };
    static const RoleColour roles[] = {
        {QPalette::Window, kBackground},
        {QPalette::WindowText, kText},
        {QPalette::Base, kInputBackground},
        {QPalette::AlternateBase, kBackground},
        {QPalette::ToolTipBase, {"#2C2F33", "#FFFFFF"}},
        {QPalette::ToolTipText, kText},
        {QPalette::Text, kText},
        {QPalette::Button, kInputBackground},
        {QPalette::ButtonText, kText},
        {QPalette::BrightText, {"#FFFFFF", "#FFFFFF"}},
        {QPalette::Link, {"#00D4AA", "#00D4AA"}},
    };
    const bool dark = isDark();
    // Start from the application palette so roles a theme leaves alone keep what they had.
    QPalette palette = QApplication::palette();
    for (const RoleColour &entry : roles)
        palette.setBrush(QPalette::All, entry.role, QBrush(QColor(pick(entry.colour, dark))));
    // The light look leaves the selection colours as they are.
    if (dark) {
        palette.setBrush(QPalette::All, QPalette::Highlight, QBrush(kAccent));
        palette.setBrush(QPalette::All, QPalette::HighlightedText, QBrush(kWhite));
    }
    QApplication::setPalette(palette);
}

QString ThemeManager::getButtonStyle() const
{
    return QStringLiteral(
               "QPushButton {    background-color: %1;    color: %2;    border: none;    border-radius: 5px;"
               "    padding: 12px 24px;    font-size: 14px;"
               "    font-family: 'Microsoft YaHei', 'SimHei', Arial, sans-serif;    font-weight: bold;}"
               "QPushButton:hover {    background-color: %3;}"
               "QPushButton:pressed {    background-color: %3;}"
               "QPushButton:disabled {    background-color: #cccccc;    color: #666666;}")
        .arg(kAccent.name(), kWhite.name(), kAccent.darker(120).name());
}

QString ThemeManager::getDialogStyle() const
{
    const bool dark = isDark();
    return QStringLiteral("QDialog {    background-color: %1;    color: %2;    border-radius: 10px;}"
                          "QDialog QLabel {    color: %2;}")
        .arg(pick(kBackground, dark), pick(kText, dark));
}

QString ThemeManager::getInputStyle() const
{
    const bool dark = isDark();
    return QStringLiteral(
               "QLineEdit {    background-color: %1;    color: %2;    border: 1px solid %3;    border-radius: 5px;"
               "    padding: 12px 16px;    font-size: 14px;"
               "    font-family: 'Microsoft YaHei', 'SimHei', Arial, sans-serif;    min-height: 20px;}"
               "QLineEdit:focus {    border-color: %4;    background-color: %1;}"
               "QLineEdit::placeholder {    color: %5;}")
        .arg(pick(kInputBackground, dark), pick(kText, dark), pick(kInputBorder, dark), kAccent.name(),
             pick(kPlaceholder, dark));
}

QString ThemeManager::getLabelStyle() const
{
    const bool dark = isDark();
    return QStringLiteral(
               "QLabel {    color: %1;    font-size: 14px;"
               "    font-family: 'Microsoft YaHei', 'SimHei', Arial, sans-serif;    font-weight: normal;}"
               "QLabel.secondary {    color: %2;    font-size: 13px;"
               "    font-family: 'Microsoft YaHei', 'SimHei', Arial, sans-serif;    font-weight: normal;}")
        .arg(pick(kText, dark), pick(kSecondaryText, dark));
}

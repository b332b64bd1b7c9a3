#pragma once

#include <QObject>
#include <QString>

// Holds the program-wide dark/light choice, puts its palette on the application and hands
// out the style sheets the account dialogs use. 1 is dark; any other value is light.
class ThemeManager : public QObject {
    Q_OBJECT
public:
    // Created on the first call, dark, with nothing applied yet; never deleted.
    static ThemeManager *instance();

    int currentTheme() const { return m_theme; }
    // A different value is stored, its palette applied and themeChanged emitted, in that order.
    void setTheme(int theme);
    void applyPalette();

    QString getButtonStyle() const;
    QString getDialogStyle() const;
    QString getInputStyle() const;
    QString getLabelStyle() const;

signals:
    void themeChanged();

private:
    ThemeManager() = default;
    bool isDark() const { return m_theme == 1; }

    int m_theme = 1;
};

#include "app/thememanager.h"
#include "testsupport.h"

#include <QApplication>
#include <QPalette>
#include <QSignalSpy>

class TestThemeManager : public QObject {
    Q_OBJECT
private slots:
    void startsDarkWithoutApplyingAnything();
    void styleSheets_data();
    void styleSheets();
    void signalOncePerChangeAfterThePalette();
    void lightKeepsTheDarkSelectionColours();
};

static QColor appColour(QPalette::ColorGroup group, QPalette::ColorRole role)
{
    return QApplication::palette().color(group, role);
}

// Must run first: it sees the singleton as created.
void TestThemeManager::startsDarkWithoutApplyingAnything()
{
    const QPalette before = QApplication::palette();
    ThemeManager *themes = ThemeManager::instance();
    QCOMPARE(themes->currentTheme(), 1);
    QSignalSpy spy(themes, &ThemeManager::themeChanged);
    themes->setTheme(1);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(QApplication::palette(), before);
    QCOMPARE(ThemeManager::instance(), themes);
}

void TestThemeManager::styleSheets_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("expected");

    const QString button = QStringLiteral(
        "QPushButton {    background-color: #00d4aa;    color: #ffffff;    border: none;    border-radius: 5px;    padding: 12px 24px;    font-size: 14px;    font-family: 'Microsoft YaHei', 'SimHei', Arial, sans-serif;    font-weight: bold;}QPushButton:hover {    background-color: #00b18e;}QPushButton:pressed {    background-color: #00b18e;}QPushButton:disabled {    background-color: #cccccc;    color: #666666;}");
    QTest::newRow("button dark") << 1 << "button" << button;
    QTest::newRow("button light") << 0 << "button" << button;

    QTest::newRow("dialog dark") << 1 << "dialog"
                                 << "QDialog {    background-color: #2c2f33;    color: #dcddde;    border-radius: 10px;}QDialog QLabel {    color: #dcddde;}";
    QTest::newRow("dialog light") << 0 << "dialog"
                                  << "QDialog {    background-color: #f8f9fa;    color: #2c2f33;    border-radius: 10px;}QDialog QLabel {    color: #2c2f33;}";
    QTest::newRow("dialog, any other value is light") << 2 << "dialog"
                                  << "QDialog {    background-color: #f8f9fa;    color: #2c2f33;    border-radius: 10px;}QDialog QLabel {    color: #2c2f33;}";

    QTest::newRow("input dark") << 1 << "input"
                                << "QLineEdit {    background-color: #36393f;    color: #dcddde;    border: 1px solid #b9bbbe;    border-radius: 5px;    padding: 12px 16px;    font-size: 14px;    font-family: 'Microsoft YaHei', 'SimHei', Arial, sans-serif;    min-height: 20px;}QLineEdit:focus {    border-color: #00d4aa;    background-color: #36393f;}QLineEdit::placeholder {    color: #72767d;}";
    QTest::newRow("input light") << 0 << "input"
                                 << "QLineEdit {    background-color: #ffffff;    color: #2c2f33;    border: 1px solid #72767d;    border-radius: 5px;    padding: 12px 16px;    font-size: 14px;    font-family: 'Microsoft YaHei', 'SimHei', Arial, sans-serif;    min-height: 20px;}QLineEdit:focus {    border-color: #00d4aa;    background-color: #ffffff;}QLineEdit::placeholder {    color: #b9bbbe;}";

    QTest::newRow("label dark") << 1 << "label"
                                << "QLabel {    color: #dcddde;    font-size: 14px;    font-family: 'Microsoft YaHei', 'SimHei', Arial, sans-serif;    font-weight: normal;}QLabel.secondary {    color: #b9bbbe;    font-size: 13px;    font-family: 'Microsoft YaHei', 'SimHei', Arial, sans-serif;    font-weight: normal;}";
    QTest::newRow("label light") << 0 << "label"
                                 << "QLabel {    color: #2c2f33;    font-size: 14px;    font-family: 'Microsoft YaHei', 'SimHei', Arial, sans-serif;    font-weight: normal;}QLabel.secondary {    color: #72767d;    font-size: 13px;    font-family: 'Microsoft YaHei', 'SimHei', Arial, sans-serif;    font-weight: normal;}";
}

void TestThemeManager::styleSheets()
{
    QFETCH(int, theme);
    QFETCH(QString, sheet);
    QFETCH(QString, expected);
    ThemeManager *themes = ThemeManager::instance();
    themes->setTheme(theme);
    QCOMPARE(themes->currentTheme(), theme);
    QString actual;
    if (sheet == "button")
        actual = themes->getButtonStyle();
    else if (sheet == "dialog")
        actual = themes->getDialogStyle();
    else if (sheet == "input")
        actual = themes->getInputStyle();
    else
        actual = themes->getLabelStyle();
    QCOMPARE(actual, expected);
}

void TestThemeManager::signalOncePerChangeAfterThePalette()
{
    ThemeManager *themes = ThemeManager::instance();
    themes->setTheme(1);
    QList<QColor> windowAtSignal;
    auto connection = connect(themes, &ThemeManager::themeChanged, this, [&] {
        windowAtSignal << appColour(QPalette::Active, QPalette::Window);
    });

    themes->setTheme(0);
    themes->setTheme(0);
    QCOMPARE(windowAtSignal, QList<QColor>{QColor("#F8F9FA")});

    themes->setTheme(2); // another light value still counts as a change
    QCOMPARE(themes->currentTheme(), 2);
    themes->setTheme(0);
    themes->setTheme(1);
    QCOMPARE(windowAtSignal,
             (QList<QColor>{QColor("#F8F9FA"), QColor("#F8F9FA"), QColor("#F8F9FA"), QColor("#2C2F33")}));
    disconnect(connection);
}

void TestThemeManager::lightKeepsTheDarkSelectionColours()
{
    ThemeManager *themes = ThemeManager::instance();
    themes->setTheme(0);
    themes->setTheme(1);
    themes->setTheme(0);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QCOMPARE(appColour(group, QPalette::Window), QColor("#F8F9FA"));
        QCOMPARE(appColour(group, QPalette::Text), QColor("#2C2F33"));
        QCOMPARE(appColour(group, QPalette::ToolTipBase), QColor("#FFFFFF"));
        QCOMPARE(appColour(group, QPalette::Highlight), QColor("#00D4AA"));
        QCOMPARE(appColour(group, QPalette::HighlightedText), QColor("#FFFFFF"));
    }
    themes->setTheme(1);
    QCOMPARE(appColour(QPalette::Disabled, QPalette::Base), QColor("#36393F"));
    QCOMPARE(appColour(QPalette::Inactive, QPalette::Link), QColor("#00D4AA"));
}

VELARIX_TEST_MAIN(TestThemeManager)
#include "tst_thememanager.moc"

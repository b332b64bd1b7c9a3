#include "configdialog.h"

#include "app/configmanager.h"
#include "app/deviceinfo.h"
#include "net/jsonreader.h"
#include "net/requestkit.h"
#include "news/configdialogrules.h"
#include "news/speechmanager.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <iterator>

namespace {

struct NamedItem {
    const char *text;
    const char *name;
};

// Item text and the position name the pop-up understands.
const NamedItem kPositions[] = {
    {"左上角", "top_left"},         {"上中", "top_center"},        {"右上角", "top_right"},
    {"居中", "center"},             {"上1/5处", "one_fifth"},      {"上1/3处", "one_third"},
    {"下1/3处", "bottom_one_third"}, {"下1/5处", "bottom_one_fifth"}, {"左下角", "bottom_left"},
    {"下中", "bottom_center"},      {"右下角", "bottom_right"},
};

// Colour name and the swatch of its icon.
const NamedItem kBoardColors[] = {
    {"red", "#FF0000"},     {"green", "#00FF00"}, {"blue", "#0000FF"},   {"yellow", "#FFFF00"},
    {"purple", "#800080"},  {"orange", "#FFA500"}, {"pink", "#FFC0CB"},   {"cyan", "#00FFFF"},
    {"magenta", "#FF00FF"}, {"lime", "#00FF00"},  {"navy", "#000080"},   {"teal", "#008080"},
    {"silver", "#C0C0C0"},  {"gray", "#808080"},  {"maroon", "#800000"}, {"olive", "#808000"},
    {"aqua", "#00FFFF"},    {"fuchsia", "#FF00FF"}, {"black", "#000000"}, {"white", "#FFFFFF"},
};

// Item text and the key name the stock-analysis page registers ("LauchMail" is
// spelled as that page reads it).
const NamedItem kHotkeys[] = {
    {"~ (波浪号)", "Tilde"}, {"Tab", "Tab"},       {"Launch", "Launch"}, {"主页", "HomePage"},
    {"搜索", "Search"},      {"邮件", "LauchMail"}, {"F13", "F13"},       {"F14", "F14"},
    {"F15", "F15"},          {"F16", "F16"},        {"F17", "F17"},       {"F18", "F18"},
    {"F19", "F19"},          {"F20", "F20"},        {"F21", "F21"},       {"F22", "F22"},
    {"F23", "F23"},          {"F24", "F24"},
};

const char kSeconds[] = " 秒";
const char kPixels[] = " 像素";

template <class W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QSpinBox *spinBox(const char *name, int minimum, int maximum, const char *suffix)
{
    auto *box = named(new QSpinBox, name);
    box->setRange(minimum, maximum);
    box->setSingleStep(1);
    box->setSuffix(QString::fromUtf8(suffix));
    return box;
}

QCheckBox *checkBox(const char *name, const char *text)
{
    return named(new QCheckBox(QString::fromUtf8(text)), name);
}

QPushButton *colorButton(const char *name)
{
    auto *button = named(new QPushButton(QStringLiteral("选择颜色")), name);
    button->setFixedWidth(100);
    return button;
}

void addNote(QFormLayout *form, const char *text)
{
    auto *label = new QLabel(QString::fromUtf8(text));
    label->setStyleSheet(QStringLiteral("QLabel { color: gray; font-size: 12px; }"));
    label->setWordWrap(true);
    form->addRow(label);
}

QFormLayout *addGroup(QFormLayout *form, const char *title)
{
    auto *group = new QGroupBox(QString::fromUtf8(title));
    auto *inner = new QFormLayout(group);
    form->addRow(group);
    return inner;
}

void addRow(QFormLayout *form, const char *label, QWidget *field)
{
    form->addRow(QString::fromUtf8(label), field);
}

void fillNamedCombo(QComboBox *combo, const NamedItem *items, int count)
{
    for (int i = 0; i < count; ++i)
        combo->addItem(QString::fromUtf8(items[i].text), QString::fromLatin1(items[i].name));
}

void selectByData(QComboBox *combo, const QString &name)
{
    const int index = combo->findData(name, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

void selectByText(QComboBox *combo, const QString &text)
{
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

QString dataOf(const QComboBox *combo)
{
    return combo->currentData().toString();
}

} // namespace

ConfigDialog::ConfigDialog(const AppConfig &config, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("系统配置"));
    setModal(true);
    resize(500, 600);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setupUi();
    loadSettings(config);

    const QString labelStyle = config.darkMode
        ? QStringLiteral("QLabel { background-color: #2b2b2b; color: white; padding: 5px; border: 1px solid #555555; }")
        : QStringLiteral("QLabel { background-color: #f0f0f0; color: black; padding: 5px; border: 1px solid #ccc; }");
    for (QLabel *label : {deviceIdLabel, deviceNameLabel, deviceTypeLabel, osInfoLabel})
        label->setStyleSheet(labelStyle);
    fitTabBar();
}

ConfigDialog::~ConfigDialog() = default;

void ConfigDialog::fitTabBar()
{
    // The look's style sheet sizes the tabs (the dark look pads them): polish first.
    ensurePolished();
    const QTabBar *bar = tabWidget->tabBar();
    const int needed = bar->sizeHint().width();
    // What the tab widget's style keeps beside its tab bar (corner room, offsets).
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(tabWidget);
    frame.shape = bar->shape();
    frame.rect = QRect(0, 0, needed, bar->sizeHint().height());
    frame.tabBarSize = QSize(2 * needed, bar->sizeHint().height());
    const QRect room = tabWidget->style()->subElementRect(QStyle::SE_TabWidgetTabBar, &frame, tabWidget);
    const QMargins margins = layout()->contentsMargins();
    // A style may reach the bar past the widget's edges; the widget still gives it no more than its width.
    const int tabsWidth = needed + qMax(0, needed - room.width()) + margins.left() + margins.right();
    const QWidget *host = parentWidget() ? parentWidget()->window() : this;
    const QScreen *where = host->screen();
    resize(configdialogrules::dialogSize(size(), tabsWidth, where ? where->availableGeometry().size() : QSize()));
}

void ConfigDialog::setupUi()
{
    auto *layout = new QVBoxLayout(this);
    auto *tabs = tabWidget = named(new QTabWidget(this), "tabWidget");
    layout->addWidget(tabs);

    // Page 1: the news desk's features.
    auto *page1 = new QWidget;
    auto *form1 = new QFormLayout(page1);
    refreshIntervalSpinBox = spinBox("refreshIntervalSpinBox", 10, 300, kSeconds);
    addRow(form1, "刷新间隔:", refreshIntervalSpinBox);
    speechInstalled = SpeechManager::engineInstalled();
    enableTtsCheckBox = checkBox("enableTtsCheckBox", "启用语音播报功能");
    form1->addRow(QString(), enableTtsCheckBox);
    enableSpeakStockCheckBox = checkBox("enableSpeakStockCheckBox", "语音播报 股票名称");
    form1->addRow(QString(), enableSpeakStockCheckBox);
    enableNotificationCheckBox = checkBox("enableNotificationCheckBox", "启用系统通知");
    form1->addRow(QString(), enableNotificationCheckBox);
    notificationPositionComboBox = named(new QComboBox, "notificationPositionComboBox");
    fillNamedCombo(notificationPositionComboBox, kPositions, int(std::size(kPositions)));
    addRow(form1, "通知显示位置:", notificationPositionComboBox);
    enableSoundCheckBox = checkBox("enableSoundCheckBox", "启用提示音");
    form1->addRow(QString(), enableSoundCheckBox);
    enableAutoStartCheckBox = checkBox("enableAutoStartCheckBox", "开机自动启动");
    form1->addRow(QString(), enableAutoStartCheckBox);
    rememberWindowStateCheckBox = checkBox("rememberWindowStateCheckBox", "记住窗口位置和大小");
    form1->addRow(QString(), rememberWindowStateCheckBox);
    darkModeCheckBox = checkBox("darkModeCheckBox", "深色模式");
    form1->addRow(QString(), darkModeCheckBox);
    showNewsDetailsCheckBox = checkBox("showNewsDetailsCheckBox", "显示新闻详情");
    form1->addRow(QString(), showNewsDetailsCheckBox);
    addNote(form1, "说明：\n• 系统通知：在系统托盘显示通知\n• 语音播报：使用系统TTS朗读新闻标题");
    tabs->addTab(page1, QStringLiteral("功能配置"));

    // Page 2: the stock-analysis page.
    auto *page2 = new QWidget;
    auto *form2 = new QFormLayout(page2);
    QFormLayout *colors = addGroup(form2, "股票代码颜色设置");
    mainBoardColorComboBox = named(new QComboBox, "mainBoardColorComboBox");
    gemColorComboBox = named(new QComboBox, "gemColorComboBox");
    starMarketColorComboBox = named(new QComboBox, "starMarketColorComboBox");
    beijingExchangeColorComboBox = named(new QComboBox, "beijingExchangeColorComboBox");
    for (QComboBox *combo : {mainBoardColorComboBox, gemColorComboBox, starMarketColorComboBox, beijingExchangeColorComboBox})
        fillColorCombo(combo);
    addRow(colors, "主板 (00和60开头):", mainBoardColorComboBox);
    addRow(colors, "创业板 (30开头):", gemColorComboBox);
    addRow(colors, "科创板 (68开头):", starMarketColorComboBox);
    addRow(colors, "北交所 (92开头):", beijingExchangeColorComboBox);
    previewColorsButton = named(new QPushButton(QStringLiteral("预览颜色")), "previewColorsButton");
    colors->addRow(QString(), previewColorsButton);
    QFormLayout *stockFonts = addGroup(form2, "字体大小设置");
    stockCodeNameFontSizeSpinBox = spinBox("stockCodeNameFontSizeSpinBox", 8, 24, kPixels);
    basicInfoFontSizeSpinBox = spinBox("basicInfoFontSizeSpinBox", 8, 24, kPixels);
    historyStatsFontSizeSpinBox = spinBox("historyStatsFontSizeSpinBox", 8, 24, kPixels);
    openingMarketFontSizeSpinBox = spinBox("openingMarketFontSizeSpinBox", 8, 24, kPixels);
    limitUpDetailFontSizeSpinBox = spinBox("limitUpDetailFontSizeSpinBox", 8, 24, kPixels);
    addRow(stockFonts, "股票名称字体大小:", stockCodeNameFontSizeSpinBox);
    addRow(stockFonts, "基本信息字体大小:", basicInfoFontSizeSpinBox);
    addRow(stockFonts, "历史统计字体大小:", historyStatsFontSizeSpinBox);
    addRow(stockFonts, "开盘行情字体大小:", openingMarketFontSizeSpinBox);
    addRow(stockFonts, "涨停详情字体大小:", limitUpDetailFontSizeSpinBox);
    addNote(form2, "说明：\n• 颜色选择：从下拉列表中选择预定义的颜色\n• 主板：上海主板(60开头)和深圳主板(00开头)\n"
                   "• 创业板：深圳创业板(30开头)\n• 科创板：上海科创板(68开头)\n• 北交所：北京证券交易所(92开头)\n"
                   "• 字体大小：影响股票分析页面各区域的文字显示");
    tabs->addTab(page2, QStringLiteral("股票分析设置"));

    // Page 3: the market-statistics page.
    auto *page3 = new QWidget;
    auto *form3 = new QFormLayout(page3);
    QFormLayout *statsFonts = addGroup(form3, "字体大小设置");
    marketStatsTitleFontSizeSpinBox = spinBox("marketStatsTitleFontSizeSpinBox", 10, 32, kPixels);
    marketStatsLabelFontSizeSpinBox = spinBox("marketStatsLabelFontSizeSpinBox", 8, 24, kPixels);
    marketStatsValueFontSizeSpinBox = spinBox("marketStatsValueFontSizeSpinBox", 10, 28, kPixels);
    marketStatsBoardRankingFontSizeSpinBox = spinBox("marketStatsBoardRankingFontSizeSpinBox", 8, 24, kPixels);
    addRow(statsFonts, "标题字体大小:", marketStatsTitleFontSizeSpinBox);
    addRow(statsFonts, "标签字体大小:", marketStatsLabelFontSizeSpinBox);
    addRow(statsFonts, "数值字体大小:", marketStatsValueFontSizeSpinBox);
    addRow(statsFonts, "连板排名字体大小:", marketStatsBoardRankingFontSizeSpinBox);
    QFormLayout *statsRefresh = addGroup(form3, "刷新设置");
    marketStatsRefreshIntervalSpinBox = spinBox("marketStatsRefreshIntervalSpinBox", 10, 300, kSeconds);
    marketStatsRefreshIntervalSpinBox->setToolTip(QStringLiteral("设置行情数据自动刷新间隔，最小10秒"));
    addRow(statsRefresh, "数据刷新间隔:", marketStatsRefreshIntervalSpinBox);
    addNote(form3, "说明：\n• 标题字体：影响各区域标题的文字大小\n• 标签字体：影响指标名称的文字大小\n"
                   "• 数值字体：影响数据数值的文字大小\n• 连板排名字体：影响连板排名列表的文字大小\n"
                   "• 刷新间隔：控制行情数据更新频率，最小10秒");
    tabs->addTab(page3, QStringLiteral("行情统计设置"));

    // Page 4: the concept-theme dialog and the two hotkeys.
    auto *page4 = new QWidget;
    auto *form4 = new QFormLayout(page4);
    QFormLayout *look = addGroup(form4, "外观设置");
    bgColorButton = colorButton("bgColorButton");
    cardBgColorButton = colorButton("cardBgColorButton");
    themeDialogWidthSpinBox = spinBox("themeDialogWidthSpinBox", 300, 1800, kPixels);
    summaryFontSizeSpinBox = spinBox("summaryFontSizeSpinBox", 10, 30, kPixels);
    themeDialogPositionComboBox = named(new QComboBox, "themeDialogPositionComboBox");
    themeDialogPositionComboBox->addItem(QStringLiteral("屏幕左边"), 0);
    themeDialogPositionComboBox->addItem(QStringLiteral("屏幕中间"), 1);
    themeDialogPositionComboBox->addItem(QStringLiteral("屏幕右边"), 2);
    themeDialogPositionComboBox->setCurrentIndex(1);
    addRow(look, "背景颜色:", bgColorButton);
    addRow(look, "卡片背景颜色:", cardBgColorButton);
    addRow(look, "对话框宽度:", themeDialogWidthSpinBox);
    addRow(look, "概念标签字体:", summaryFontSizeSpinBox);
    addRow(look, "默认显示位置:", themeDialogPositionComboBox);
    QFormLayout *nameFont = addGroup(form4, "概念名称字体");
    nameColorButton = colorButton("nameColorButton");
    nameFontSizeSpinBox = spinBox("nameFontSizeSpinBox", 12, 30, kPixels);
    addRow(nameFont, "字体颜色:", nameColorButton);
    addRow(nameFont, "字体大小:", nameFontSizeSpinBox);
    QFormLayout *descFont = addGroup(form4, "描述文字字体");
    descColorButton = colorButton("descColorButton");
    descFontSizeSpinBox = spinBox("descFontSizeSpinBox", 10, 30, kPixels);
    addRow(descFont, "字体颜色:", descColorButton);
    addRow(descFont, "字体大小:", descFontSizeSpinBox);
    themeHotkeyComboBox = named(new QComboBox, "themeHotkeyComboBox");
    dynamicAnalysisHotkeyComboBox = named(new QComboBox, "dynamicAnalysisHotkeyComboBox");
    fillNamedCombo(themeHotkeyComboBox, kHotkeys, int(std::size(kHotkeys)));
    fillNamedCombo(dynamicAnalysisHotkeyComboBox, kHotkeys, int(std::size(kHotkeys)));
    addRow(form4, "概念题材快捷键:", themeHotkeyComboBox);
    addRow(form4, "异动解析快捷键:", dynamicAnalysisHotkeyComboBox);
    addNote(form4, "说明：\n• 背景颜色：概念对话框的背景颜色\n• 卡片背景颜色：每个概念卡片的背景颜色（设置为transparent可透明）\n"
                   "• 对话框宽度：概念对话框的宽度（高度自动占满屏幕）\n• 默认显示位置：对话框首次打开时的位置\n"
                   "• 概念名称：每个概念的标题文字样式\n• 描述文字：概念详细描述的文字样式\n"
                   "• 快捷键：开启自动刷新后，按此键可快速打开/关闭概念题材对话框");
    tabs->addTab(page4, QStringLiteral("概念对话框设置"));

    // Page 5: the server.
    auto *page5 = new QWidget;
    auto *form5 = new QFormLayout(page5);
    serverUrlEdit = named(new QLineEdit, "serverUrlEdit");
    serverUrlEdit->setPlaceholderText(QStringLiteral("例如: http://127.0.0.1:8888"));
    apiKeyEdit = named(new QLineEdit, "apiKeyEdit");
    apiKeyEdit->setEchoMode(QLineEdit::Password);
    apiKeyEdit->setPlaceholderText(QStringLiteral("请输入您的API Key"));
    timeoutSpinBox = spinBox("timeoutSpinBox", 5, 30, kSeconds);
    addRow(form5, "API服务器地址:", serverUrlEdit);
    addRow(form5, "API Key:", apiKeyEdit);
    addRow(form5, "请求超时时间:", timeoutSpinBox);
    auto *testRow = new QHBoxLayout;
    testConnectionButton = named(new QPushButton(QStringLiteral("测试连接")), "testConnectionButton");
    testApiKeyButton = named(new QPushButton(QStringLiteral("测试API Key")), "testApiKeyButton");
    testRow->addWidget(testConnectionButton);
    testRow->addWidget(testApiKeyButton);
    testRow->addStretch();
    form5->addRow(QString(), testRow);
    addNote(form5, "说明：\n• 建议先测试连接，再测试API Key\n• 超时时间建议设置为5-30秒");
    tabs->addTab(page5, QStringLiteral("服务器配置"));

    // Page 6: this computer as the server knows it.
    auto *page6 = new QWidget;
    auto *form6 = new QFormLayout(page6);
    deviceIdLabel = named(new QLabel, "deviceIdLabel");
    deviceNameLabel = named(new QLabel, "deviceNameLabel");
    deviceTypeLabel = named(new QLabel, "deviceTypeLabel");
    osInfoLabel = named(new QLabel, "osInfoLabel");
    for (QLabel *label : {deviceIdLabel, deviceNameLabel, deviceTypeLabel, osInfoLabel}) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setTextFormat(Qt::PlainText);
    }
    addRow(form6, "设备ID:", deviceIdLabel);
    addRow(form6, "设备名称:", deviceNameLabel);
    addRow(form6, "设备类型:", deviceTypeLabel);
    addRow(form6, "操作系统:", osInfoLabel);
    refreshDeviceInfoButton = named(new QPushButton(QStringLiteral("刷新设备信息")), "refreshDeviceInfoButton");
    form6->addRow(QString(), refreshDeviceInfoButton);
    tabs->addTab(page6, QStringLiteral("设备信息"));

    auto *bottom = new QHBoxLayout;
    resetButton = named(new QPushButton(QStringLiteral("恢复默认")), "resetButton");
    buttonBox = named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel), "buttonBox");
    buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    bottom->addWidget(resetButton);
    bottom->addStretch();
    bottom->addWidget(buttonBox);
    layout->addLayout(bottom);

    connect(bgColorButton, &QPushButton::clicked, this, &ConfigDialog::chooseBgColor);
    connect(cardBgColorButton, &QPushButton::clicked, this, &ConfigDialog::chooseCardBgColor);
    connect(nameColorButton, &QPushButton::clicked, this, &ConfigDialog::chooseNameColor);
    connect(descColorButton, &QPushButton::clicked, this, &ConfigDialog::chooseDescColor);
    connect(testConnectionButton, &QPushButton::clicked, this, &ConfigDialog::onTestConnectionClicked);
    connect(testApiKeyButton, &QPushButton::clicked, this, &ConfigDialog::onTestApiKeyClicked);
    connect(refreshDeviceInfoButton, &QPushButton::clicked, this, &ConfigDialog::onRefreshDeviceInfoClicked);
    connect(previewColorsButton, &QPushButton::clicked, this, &ConfigDialog::onPreviewColorsClicked);
    connect(resetButton, &QPushButton::clicked, this, &ConfigDialog::onResetToDefaultsClicked);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &ConfigDialog::onAccepted);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void ConfigDialog::fillColorCombo(QComboBox *combo)
{
    for (const NamedItem &item : kBoardColors) {
        const QString swatch = QString::fromLatin1(item.name);
        QPixmap pixmap(20, 20);
        pixmap.fill(QColor(swatch));
        combo->addItem(QIcon(pixmap), QString::fromLatin1(item.text), swatch);
    }
    combo->setCurrentText(QStringLiteral("red"));
}

// ---- colours of the concept dialog ----

void ConfigDialog::holdColor(HeldColor &held, const QString &text, QPushButton *button)
{
    held.text = text;
    held.color = QColor(text);
    // A fully transparent colour (the card background may be "transparent") is shown
    // as such rather than as the black its RGB part would give.
    const QString shown = held.color.isValid() && held.color.alpha() == 0 ? QStringLiteral("transparent")
                                                                           : held.color.name();
    button->setStyleSheet(configdialogrules::colorButtonStyle(shown));
}

void ConfigDialog::chooseColor(HeldColor &held, QPushButton *button, const QString &title)
{
    QColorDialog picker(held.color, this);
    picker.setWindowTitle(title);
    picker.setOption(QColorDialog::DontUseNativeDialog);
    const auto buttons = picker.findChildren<QPushButton *>();
    for (QPushButton *b : buttons) {
        const QString text = b->text();
        if (text == QLatin1String("OK") || text == QLatin1String("&OK"))
            b->setText(QStringLiteral("确定"));
        else if (text == QLatin1String("Cancel"))
            b->setText(QStringLiteral("取消"));
        else if (text.contains(QLatin1String("Pick")))
            b->setText(QStringLiteral("拾取屏幕颜色"));
        else if (text.contains(QLatin1String("Custom")))
            b->setText(QStringLiteral("添加到自定义颜色"));
    }
    if (picker.exec() != QDialog::Accepted)
        return;
    const QColor chosen = picker.selectedColor();
    if (!chosen.isValid())
        return;
    holdColor(held, chosen.name(), button);
}

void ConfigDialog::chooseBgColor()
{
    chooseColor(currentBgColor, bgColorButton, QStringLiteral("选择对话框背景颜色"));
}

void ConfigDialog::chooseCardBgColor()
{
    chooseColor(currentCardBgColor, cardBgColorButton, QStringLiteral("选择卡片背景颜色"));
}

void ConfigDialog::chooseNameColor()
{
    chooseColor(currentNameColor, nameColorButton, QStringLiteral("选择概念名称颜色"));
}

void ConfigDialog::chooseDescColor()
{
    chooseColor(currentDescColor, descColorButton, QStringLiteral("选择描述文字颜色"));
}

void ConfigDialog::onPreviewColorsClicked()
{
    QDialog preview(this);
    preview.setModal(true);
    preview.setWindowTitle(QStringLiteral("股票代码颜色预览"));
    preview.resize(400, 300);
    auto *layout = new QVBoxLayout(&preview);
    auto *heading = new QLabel(QStringLiteral("股票代码颜色预览"));
    heading->setStyleSheet(QStringLiteral("QLabel { font-size: 16px; font-weight: bold; margin-bottom: 10px; }"));
    layout->addWidget(heading);

    struct Sample {
        const char *text;
        QComboBox *combo;
        const char *fallback;
    };
    const Sample samples[] = {
        {"主板 (000001 平安银行)", mainBoardColorComboBox, "#FF6B6B"},
        {"创业板 (300001 特锐德)", gemColorComboBox, "#4ECDC4"},
        {"科创板 (688001 华兴源创)", starMarketColorComboBox, "#45B7D1"},
        {"北交所 (920001 纬达光电)", beijingExchangeColorComboBox, "#96CEB4"},
    };
    static const QRegularExpression hexColor(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    static const QRegularExpression colorName(QStringLiteral("^[a-zA-Z]+$"));
    for (const Sample &sample : samples) {
        const QString chosen = sample.combo->currentText();
        const bool usable = hexColor.match(chosen).hasMatch() || colorName.match(chosen).hasMatch();
        auto *label = new QLabel(QString::fromUtf8(sample.text));
        label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 14px; font-weight: bold; padding: 5px; }")
                                 .arg(usable ? chosen : QString::fromLatin1(sample.fallback)));
        layout->addWidget(label);
    }
    auto *close = new QPushButton(QStringLiteral("关闭"));
    connect(close, &QPushButton::clicked, &preview, &QDialog::accept);
    layout->addWidget(close);
    preview.exec();
}

// ---- device page ----

void ConfigDialog::refreshDeviceInfo()
{
    deviceIdLabel->setText(DeviceInfo::generateDeviceId());
    deviceNameLabel->setText(DeviceInfo::getDeviceName());
    deviceTypeLabel->setText(DeviceInfo::getDeviceType());
    osInfoLabel->setText(DeviceInfo::getOsInfo());
}

void ConfigDialog::onRefreshDeviceInfoClicked()
{
    refreshDeviceInfo();
    QMessageBox::information(this, QStringLiteral("设备信息"), QStringLiteral("设备信息已刷新"));
}

// ---- filling, checking, saving ----

void ConfigDialog::loadSettings(const AppConfig &config)
{
    const ConfigManager *s = ConfigManager::instance();
    serverUrlEdit->setText(s->getServerUrl());
    apiKeyEdit->setText(s->getApiKey());
    timeoutSpinBox->setValue(s->getTimeout());

    refreshIntervalSpinBox->setValue(s->getRefreshInterval());
    // The switches come from the window's snapshot, not the file: the tool strip's
    // speech switch and the auto-start entry found at start-up are newer than what
    // the file holds, and an untouched OK must not undo them.
    setSpeechSwitch(enableTtsCheckBox, config.tts, &ttsKept);
    setSpeechSwitch(enableSpeakStockCheckBox, config.enableSepakStock, &speakStockKept);
    enableNotificationCheckBox->setChecked(config.enableNotification);
    enableSoundCheckBox->setChecked(config.enableSound);
    enableAutoStartCheckBox->setChecked(config.enableAutoStart);
    rememberWindowStateCheckBox->setChecked(config.rememberWindowState);
    darkModeCheckBox->setChecked(config.darkMode);
    showNewsDetailsCheckBox->setChecked(config.showNewsDetails);
    selectByData(notificationPositionComboBox, s->getNotificationPosition());

    selectByText(mainBoardColorComboBox, s->getMainBoardColor());
    selectByText(gemColorComboBox, s->getGemColor());
    selectByText(starMarketColorComboBox, s->getStarMarketColor());
    selectByText(beijingExchangeColorComboBox, s->getBeijingExchangeColor());
    basicInfoFontSizeSpinBox->setValue(s->getBasicInfoFontSize());
    historyStatsFontSizeSpinBox->setValue(s->getHistoryStatsFontSize());
    openingMarketFontSizeSpinBox->setValue(s->getOpeningMarketFontSize());
    stockCodeNameFontSizeSpinBox->setValue(s->getStockCodeNameFontSize());
    limitUpDetailFontSizeSpinBox->setValue(s->getLimitUpDetailFontSize());

    marketStatsTitleFontSizeSpinBox->setValue(s->getMarketStatsTitleFontSize());
    marketStatsLabelFontSizeSpinBox->setValue(s->getMarketStatsLabelFontSize());
    marketStatsValueFontSizeSpinBox->setValue(s->getMarketStatsValueFontSize());
    marketStatsBoardRankingFontSizeSpinBox->setValue(s->getMarketStatsBoardRankingFontSize());
    marketStatsRefreshIntervalSpinBox->setValue(s->getMarketStatsRefreshInterval());

    holdColor(currentBgColor, s->getThemeDialogBgColor(), bgColorButton);
    holdColor(currentCardBgColor, s->getThemeDialogCardBgColor(), cardBgColorButton);
    holdColor(currentNameColor, s->getThemeDialogNameColor(), nameColorButton);
    holdColor(currentDescColor, s->getThemeDialogDescColor(), descColorButton);
    themeDialogWidthSpinBox->setValue(s->getThemeDialogWidth());
    const int position = s->getThemeDialogPosition();
    themeDialogPositionComboBox->setCurrentIndex(position >= 0 && position <= 2 ? position : -1);
    summaryFontSizeSpinBox->setValue(s->getThemeDialogSummaryFontSize());
    nameFontSizeSpinBox->setValue(s->getThemeDialogNameFontSize());
    descFontSizeSpinBox->setValue(s->getThemeDialogDescFontSize());
    selectByData(themeHotkeyComboBox, s->getThemeDialogHotkey());
    selectByData(dynamicAnalysisHotkeyComboBox, s->getDynamicAnalysisHotkey());

    refreshDeviceInfo();
}

bool ConfigDialog::validateInput()
{
    const QString url = serverUrlEdit->text().trimmed();
    QString problem;
    if (url.isEmpty())
        problem = QStringLiteral("API服务器地址不能为空");
    else if (!url.startsWith(QLatin1String("http://")) && !url.startsWith(QLatin1String("https://")))
        problem = QStringLiteral("API服务器地址必须以http://或https://开头");
    else if (apiKeyEdit->text().trimmed().isEmpty())
        problem = QStringLiteral("API Key不能为空");
    if (problem.isEmpty())
        return true;
    QMessageBox::warning(this, QStringLiteral("配置错误"), problem);
    return false;
}

void ConfigDialog::onAccepted()
{
    if (!validateInput())
        return;
    saveSettings();
    accept();
}

void ConfigDialog::saveSettings()
{
    const AppConfig c = getConfig();
    ConfigManager *s = ConfigManager::instance();
    s->setServerUrl(c.serverUrl);
    s->setApiKey(c.apiKey);
    s->setTimeout(c.timeout);

    s->setRefreshInterval(c.refreshInterval);
    s->setTTS(c.tts);
    s->setEnableSepakStock(c.enableSepakStock);
    s->setEnableNotification(c.enableNotification);
    s->setNotificationPosition(c.notificationPosition);
    s->setEnableSound(c.enableSound);
    s->setEnableAutoStart(c.enableAutoStart);
    s->setRememberWindowState(c.rememberWindowState);
    s->setDarkMode(c.darkMode);
    s->setShowNewsDetails(c.showNewsDetails);

    s->setMainBoardColor(c.mainBoardColor);
    s->setGemColor(c.gemColor);
    s->setStarMarketColor(c.starMarketColor);
    s->setBeijingExchangeColor(c.beijingExchangeColor);
    s->setStockCodeNameFontSize(c.stockCodeNameFontSize);
    s->setBasicInfoFontSize(c.basicInfoFontSize);
    s->setHistoryStatsFontSize(c.historyStatsFontSize);
    s->setOpeningMarketFontSize(c.openingMarketFontSize);
    s->setLimitUpDetailFontSize(c.limitUpDetailFontSize);

    s->setMarketStatsTitleFontSize(c.marketStatsTitleFontSize);
    s->setMarketStatsLabelFontSize(c.marketStatsLabelFontSize);
    s->setMarketStatsValueFontSize(c.marketStatsValueFontSize);
    s->setMarketStatsBoardRankingFontSize(c.marketStatsBoardRankingFontSize);
    s->setMarketStatsRefreshInterval(c.marketStatsRefreshInterval);

    s->setThemeDialogBgColor(c.themeDialogBgColor);
    s->setThemeDialogCardBgColor(c.themeDialogCardBgColor);
    s->setThemeDialogWidth(c.themeDialogWidth);
    s->setThemeDialogSummaryFontSize(c.themeDialogSummaryFontSize);
    s->setThemeDialogPosition(c.themeDialogPosition);
    s->setThemeDialogNameColor(c.themeDialogNameColor);
    s->setThemeDialogNameFontSize(c.themeDialogNameFontSize);
    s->setThemeDialogDescColor(c.themeDialogDescColor);
    s->setThemeDialogDescFontSize(c.themeDialogDescFontSize);
    s->setThemeDialogHotkey(c.themeDialogHotkey);
    s->setDynamicAnalysisHotkey(c.dynamicAnalysisHotkey);

    s->sync();
}

void ConfigDialog::setSpeechSwitch(QCheckBox *box, bool on, bool *kept)
{
    *kept = on;
    box->setChecked(speechInstalled && on);
    box->setEnabled(speechInstalled);
    box->setToolTip(speechInstalled ? QString() : SpeechManager::unavailableText());
}

bool ConfigDialog::speechSwitch(const QCheckBox *box, bool kept) const
{
    return speechInstalled ? box->isChecked() : kept;
}

AppConfig ConfigDialog::getConfig() const
{
    AppConfig c;
    c.serverUrl = serverUrlEdit->text().trimmed();
    c.apiKey = apiKeyEdit->text().trimmed();
    c.timeout = timeoutSpinBox->value();

    c.refreshInterval = refreshIntervalSpinBox->value();
    c.tts = speechSwitch(enableTtsCheckBox, ttsKept);
    c.enableSepakStock = speechSwitch(enableSpeakStockCheckBox, speakStockKept);
    c.enableNotification = enableNotificationCheckBox->isChecked();
    c.notificationPosition = dataOf(notificationPositionComboBox);
    c.enableSound = enableSoundCheckBox->isChecked();
    c.enableAutoStart = enableAutoStartCheckBox->isChecked();
    c.rememberWindowState = rememberWindowStateCheckBox->isChecked();
    c.darkMode = darkModeCheckBox->isChecked();
    c.showNewsDetails = showNewsDetailsCheckBox->isChecked();

    c.mainBoardColor = mainBoardColorComboBox->currentText();
    c.gemColor = gemColorComboBox->currentText();
    c.starMarketColor = starMarketColorComboBox->currentText();
    c.beijingExchangeColor = beijingExchangeColorComboBox->currentText();
    c.basicInfoFontSize = basicInfoFontSizeSpinBox->value();
    c.historyStatsFontSize = historyStatsFontSizeSpinBox->value();
    c.openingMarketFontSize = openingMarketFontSizeSpinBox->value();
    c.stockCodeNameFontSize = stockCodeNameFontSizeSpinBox->value();
    c.limitUpDetailFontSize = limitUpDetailFontSizeSpinBox->value();

    c.marketStatsTitleFontSize = marketStatsTitleFontSizeSpinBox->value();
    c.marketStatsLabelFontSize = marketStatsLabelFontSizeSpinBox->value();
    c.marketStatsValueFontSize = marketStatsValueFontSizeSpinBox->value();
    c.marketStatsBoardRankingFontSize = marketStatsBoardRankingFontSizeSpinBox->value();
    c.marketStatsRefreshInterval = marketStatsRefreshIntervalSpinBox->value();

    c.themeDialogBgColor = currentBgColor.text;
    c.themeDialogCardBgColor = currentCardBgColor.text;
    c.themeDialogNameColor = currentNameColor.text;
    c.themeDialogDescColor = currentDescColor.text;
    c.themeDialogWidth = themeDialogWidthSpinBox->value();
    c.themeDialogPosition = themeDialogPositionComboBox->currentIndex() < 0
        ? 0 : themeDialogPositionComboBox->currentData().toInt();
    c.themeDialogSummaryFontSize = summaryFontSizeSpinBox->value();
    c.themeDialogNameFontSize = nameFontSizeSpinBox->value();
    c.themeDialogDescFontSize = descFontSizeSpinBox->value();
    c.themeDialogHotkey = dataOf(themeHotkeyComboBox);
    c.dynamicAnalysisHotkey = dataOf(dynamicAnalysisHotkeyComboBox);
    return c;
}

void ConfigDialog::onResetToDefaultsClicked()
{
    QMessageBox question(QMessageBox::Question, QStringLiteral("确认重置"),
                         QStringLiteral("确定要恢复所有配置到默认值吗？"), QMessageBox::Yes | QMessageBox::No, this);
    question.setDefaultButton(QMessageBox::No);
    question.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
    question.button(QMessageBox::No)->setText(QStringLiteral("否"));
    if (question.exec() != QMessageBox::Yes)
        return;

    ConfigManager::instance()->resetToDefaults();

    const AppConfig d;
    serverUrlEdit->setText(d.serverUrl);
    apiKeyEdit->setText(d.apiKey);
    timeoutSpinBox->setValue(d.timeout / 1000);

    refreshIntervalSpinBox->setValue(d.refreshInterval);
    setSpeechSwitch(enableTtsCheckBox, d.tts, &ttsKept);
    setSpeechSwitch(enableSpeakStockCheckBox, d.enableSepakStock, &speakStockKept);
    enableNotificationCheckBox->setChecked(d.enableNotification);
    selectByData(notificationPositionComboBox, d.notificationPosition);
    enableSoundCheckBox->setChecked(d.enableSound);
    enableAutoStartCheckBox->setChecked(d.enableAutoStart);
    rememberWindowStateCheckBox->setChecked(d.rememberWindowState);
    darkModeCheckBox->setChecked(d.darkMode);
    showNewsDetailsCheckBox->setChecked(d.showNewsDetails);

    selectByText(mainBoardColorComboBox, d.mainBoardColor);
    selectByText(gemColorComboBox, d.gemColor);
    selectByText(starMarketColorComboBox, d.starMarketColor);
    selectByText(beijingExchangeColorComboBox, d.beijingExchangeColor);
    stockCodeNameFontSizeSpinBox->setValue(d.stockCodeNameFontSize);
    basicInfoFontSizeSpinBox->setValue(d.basicInfoFontSize);
    historyStatsFontSizeSpinBox->setValue(d.historyStatsFontSize);
    openingMarketFontSizeSpinBox->setValue(d.openingMarketFontSize);
    limitUpDetailFontSizeSpinBox->setValue(d.limitUpDetailFontSize);

    marketStatsTitleFontSizeSpinBox->setValue(d.marketStatsTitleFontSize);
    marketStatsLabelFontSizeSpinBox->setValue(d.marketStatsLabelFontSize);
    marketStatsValueFontSizeSpinBox->setValue(d.marketStatsValueFontSize);
    marketStatsBoardRankingFontSizeSpinBox->setValue(d.marketStatsBoardRankingFontSize);
    marketStatsRefreshIntervalSpinBox->setValue(d.marketStatsRefreshInterval);

    // The concept-dialog page keeps what it shows; the store's reset leaves its keys too.
    saveSettings();
    QMessageBox::information(this, QStringLiteral("重置完成"), QStringLiteral("所有配置已恢复到默认值"));
}

// ---- connection tests ----

QNetworkRequest ConfigDialog::probeRequest(Probe probe) const
{
    const QString path = probe == Probe::Health ? QStringLiteral("newsapi/health") : QStringLiteral("newsapi/test");
    QNetworkRequest request = requestkit::jsonRequest(requestkit::joinUrl(serverUrlEdit->text().trimmed(), path));
    if (probe == Probe::ApiKey) {
        requestkit::setHeader(request, "X-API-Key", apiKeyEdit->text().trimmed());
        requestkit::setHeader(request, "X-Device-ID", DeviceInfo::generateDeviceId());
        requestkit::setHeader(request, "X-Device-Name", DeviceInfo::getDeviceName());
        requestkit::setHeader(request, "X-Device-Type", DeviceInfo::getDeviceType());
        requestkit::setHeader(request, "X-OS-Info", DeviceInfo::getOsInfo());
        requestkit::setHeader(request, "X-App-Version", requestkit::appVersion());
    }
    return request;
}

ConfigDialog::ProbeResult ConfigDialog::runProbe(Probe probe, QPushButton *button, const QString &busyText,
                                                 const std::function<ProbeResult(QNetworkReply *)> &read)
{
    const QString idleText = button->text();
    button->setEnabled(false);
    button->setText(busyText);

    auto *manager = new QNetworkAccessManager(this);
    auto *timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("probeTimeoutTimer"));
    timer->setSingleShot(true);
    QNetworkReply *reply = manager->get(probeRequest(probe));

    QPointer<ConfigDialog> self(this);
    QEventLoop loop;
    bool timedOut = false;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(timer, &QTimer::timeout, &loop, [&loop, &timedOut, reply] {
        timedOut = true;
        reply->abort();
        loop.quit();
    });
    // Leaving the dialog (OK, Cancel, Escape) ends the test: nobody waits for its box.
    bool dialogClosed = false;
    connect(this, &QDialog::finished, &loop, [&loop, &dialogClosed, reply] {
        dialogClosed = true;
        reply->abort();
        loop.quit();
    });
    timer->start(timeoutSpinBox->value() * 1000);
    if (!reply->isFinished())
        loop.exec();
    if (!self) // destroyed while waiting; manager and timer went with it
        return {false, QString(), false};
    timer->stop();

    ProbeResult result;
    if (dialogClosed)
        result.shown = false;
    else if (timedOut || reply->error() == QNetworkReply::OperationCanceledError)
        result.text = QStringLiteral("连接超时，请检查服务器地址和网络连接");
    else
        result = read(reply);

    reply->deleteLater();
    manager->deleteLater();
    timer->deleteLater();
    button->setEnabled(true);
    button->setText(idleText);
    return result;
}

bool ConfigDialog::readJsonReply(QNetworkReply *reply, QJsonObject *object, ProbeResult *failure)
{
    if (reply->error() != QNetworkReply::NoError) {
        failure->text = QStringLiteral("网络错误: %1").arg(reply->errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = jsonreader::read(reply->readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        failure->text = QStringLiteral("API响应解析失败: %1").arg(parseError.errorString());
        return false;
    }
    *object = doc.object();
    return true;
}

void ConfigDialog::showResult(bool success, const QString &title, const QString &text)
{
    // Server texts go in as plain text, never as markup.
    QMessageBox box(success ? QMessageBox::Information : QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void ConfigDialog::onTestConnectionClicked()
{
    const QString url = serverUrlEdit->text().trimmed();
    if (url.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("配置错误"), QStringLiteral("请填写API服务器地址"));
        return;
    }
    if (!url.startsWith(QLatin1String("http://")) && !url.startsWith(QLatin1String("https://"))) {
        QMessageBox::warning(this, QStringLiteral("配置错误"), QStringLiteral("API服务器地址必须以http://或https://开头"));
        return;
    }
    QPointer<ConfigDialog> self(this);
    const ProbeResult result = runProbe(Probe::Health, testConnectionButton, QStringLiteral("连接中..."),
                                        [](QNetworkReply *reply) {
        ProbeResult r;
        QJsonObject o;
        if (!readJsonReply(reply, &o, &r))
            return r;
        const QString status = o.value(QLatin1String("status")).toString();
        if (status != QLatin1String("ok")) {
            r.text = QStringLiteral("API服务器响应异常: status = %1").arg(status);
            return r;
        }
        const QJsonValue version = o.value(QLatin1String("version"));
        r.success = true;
        r.text = QStringLiteral("API服务器连接成功！\n版本: %1")
                     .arg(version.isString() ? version.toString() : QStringLiteral("未知版本"));
        return r;
    });
    if (self && result.shown)
        showResult(result.success, result.success ? QStringLiteral("连接成功") : QStringLiteral("连接失败"), result.text);
}

void ConfigDialog::onTestApiKeyClicked()
{
    if (serverUrlEdit->text().trimmed().isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("配置错误"), QStringLiteral("请先输入API服务器地址"));
        return;
    }
    if (apiKeyEdit->text().trimmed().isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("配置错误"), QStringLiteral("请先输入API Key"));
        return;
    }
    QPointer<ConfigDialog> self(this);
    const ProbeResult result = runProbe(Probe::ApiKey, testApiKeyButton, QStringLiteral("测试中..."),
                                        [](QNetworkReply *reply) {
        ProbeResult r;
        const QNetworkReply::NetworkError error = reply->error();
        if (error == QNetworkReply::AuthenticationRequiredError || error == QNetworkReply::ContentAccessDenied) {
            // Without a readable "error" (no JSON body, or none in it) the status
            // itself says what happened.
            const QJsonValue reason = jsonreader::read(reply->readAll()).object().value(QLatin1String("error"));
            if (reason.isString() && !reason.toString().isEmpty())
                r.text = reason.toString();
            else
                r.text = error == QNetworkReply::AuthenticationRequiredError ? QStringLiteral("认证失败")
                                                                              : QStringLiteral("禁止访问");
            return r;
        }
        QJsonObject o;
        if (!readJsonReply(reply, &o, &r))
            return r;
        const QJsonValue message = o.value(QLatin1String("message"));
        const bool hasMessage = message.isString() && !message.toString().isEmpty();
        r.success = o.value(QLatin1String("success")).toBool(false);
        if (r.success)
            r.text = QStringLiteral("API Key验证成功！\n%1").arg(hasMessage ? message.toString() : QStringLiteral("API Key验证成功"));
        else
            r.text = hasMessage ? QStringLiteral("API Key验证失败: %1").arg(message.toString())
                                : QStringLiteral("API Key验证失败");
        return r;
    });
    if (self && result.shown)
        showResult(result.success, result.success ? QStringLiteral("验证成功") : QStringLiteral("验证失败"), result.text);
}

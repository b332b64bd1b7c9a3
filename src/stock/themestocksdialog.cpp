#include "themestocksdialog.h"

#include "app/configmanager.h"
#include "stock/floatingdialogrules.h"
#include "stock/stockpanelrules.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A stock has a few dozen themes; a reply with thousands must not build a widget for each.
constexpr int kMaxThemeCards = 50;
constexpr int kMaxTags = 40;

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Sector names and descriptions are the server's text, never markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

ThemeStocksDialog::ThemeStocksDialog(const QString &code, const QString &name, int preset, QWidget *parent)
    : FloatingStockDialog(QStringLiteral("概念题材"), parent)
    , stockCode(code)
    , stockName(name)
    , positionMode(preset)
{
    setObjectName(QStringLiteral("ThemeStocksDialog"));
    setupUi();
    const int stored = ConfigManager::instance()->getThemeDialogPosition();
    if (stored >= 0 && stored <= 2)
        positionMode = stored;
    takeStoredPosition(ConfigManager::instance()->getThemeDialogCustomPosition());
    applyPosition();
}

ThemeStocksDialog::~ThemeStocksDialog()
{
    // Only a dragged place is the dialog's to store: the preset belongs to the settings
    // dialog, and writing it back would undo a change made there meanwhile.
    if (hasCustomPosition) {
        ConfigManager::instance()->setThemeDialogCustomPosition(pos());
        ConfigManager::instance()->sync();
    }
}

void ThemeStocksDialog::setupUi()
{
    const QRect area = availableArea();
    maxHeight = area.height() - 40;
    resize(ConfigManager::instance()->getThemeDialogWidth(), maxHeight);

    scrollArea = new QScrollArea(this);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setWidgetResizable(true);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    contentWidget = new QWidget;
    contentWidget->setObjectName(QStringLiteral("contentWidget"));
    // Preferred, not Maximum: a long list must scroll rather than squeeze the cards into the viewport.
    contentWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    contentLayout = new QVBoxLayout(contentWidget);
    contentLayout->setContentsMargins(0, 2, 0, 2);
    contentLayout->setSpacing(0);
    contentLayout->setAlignment(Qt::AlignTop);
    scrollArea->setWidget(contentWidget);
    frameLayout()->addWidget(scrollArea);
    applyStyleSettings();
}

void ThemeStocksDialog::applyStyleSettings()
{
    const ConfigManager *cm = ConfigManager::instance();
    const int width = cm->getThemeDialogWidth();
    const QString bg = cm->getThemeDialogBgColor();
    applyFrameStyle(bg);
    scrollArea->setStyleSheet(
        QStringLiteral("QScrollArea { border: none; background-color: %1; }"
                       "QScrollBar:vertical { width: 10px; border: none; margin: 0px; background: #34495e; }"
                       "QScrollBar::handle:vertical { background: #7f8c8d; min-height: 20px; border-radius: 5px; }"
                       "QScrollBar::handle:vertical:hover { background: #95a5a6; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }")
            .arg(bg));
    contentWidget->setStyleSheet(QStringLiteral("QWidget { background-color: %1; }").arg(bg));
    if (width > 0 && width != this->width())
        resize(width, height());
}

void ThemeStocksDialog::setStockInfo(const QString &code, const QString &name)
{
    stockCode = code;
    stockName = name;
}

void ThemeStocksDialog::setThemes(const QList<ThemeStockInfo> &themes)
{
    applyStyleSettings();
    contentWidget->setMaximumHeight(QWIDGETSIZE_MAX);
    while (QLayoutItem *item = contentLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    contentLayout->addWidget(createHeaderCard(themes));
    const int shown = std::min<int>(themes.size(), kMaxThemeCards);
    for (int i = 0; i < shown; ++i)
        contentLayout->addWidget(createThemeCard(themes.at(i).sectorName, themes.at(i).desc), 0, Qt::AlignTop);
    if (themes.size() > shown)
        contentLayout->addWidget(createOmittedNote(QStringLiteral("另有 %1 个主题未显示").arg(themes.size() - shown),
                                                   contentWidget), 0, Qt::AlignTop);
    QTimer::singleShot(0, this, &ThemeStocksDialog::adjustHeightToContent);
}

QWidget *ThemeStocksDialog::createHeaderCard(const QList<ThemeStockInfo> &themes)
{
    const ConfigManager *cm = ConfigManager::instance();
    const QString nameColor = cm->getThemeDialogNameColor();
    const int nameSize = cm->getThemeDialogNameFontSize();
    const int summarySize = cm->getThemeDialogSummaryFontSize();

    auto *card = new QWidget(contentWidget);
    card->setObjectName(QStringLiteral("headerCard"));
    card->setStyleSheet(QStringLiteral("QWidget {   background-color: %1;}").arg(cm->getThemeDialogCardBgColor()));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(8);

    QLabel *header = plainLabel(QStringLiteral("%1 %2").arg(stockName, stockCode), card);
    header->setObjectName(QStringLiteral("headerLabel"));
    header->setStyleSheet(QStringLiteral("QLabel {   color: %1;   font-size: %2px;   font-weight: bold;   "
                                         "background-color: transparent;   border: none;}")
                              .arg(stockpanelrules::boardColor(stockCode))
                              .arg(nameSize));
    layout->addWidget(header);

    if (themes.isEmpty()) {
        QLabel *none = plainLabel(QStringLiteral("暂无相关信息"), card);
        none->setObjectName(QStringLiteral("emptyLabel"));
        none->setStyleSheet(QStringLiteral("QLabel {   color: %1;   font-size: %2px;   font-weight: bold;   "
                                           "background-color: transparent;}")
                                .arg(nameColor)
                                .arg(nameSize));
        none->setAlignment(Qt::AlignLeft);
        layout->addWidget(none);
        return card;
    }

    auto *tags = new QWidget(card);
    tags->setObjectName(QStringLiteral("tagsWidget"));
    tags->setStyleSheet(QStringLiteral("QWidget { background-color: transparent; border: none; }"));
    auto *tagsLayout = new QVBoxLayout(tags);
    tagsLayout->setContentsMargins(0, 0, 0, 0);
    tagsLayout->setSpacing(4);
    tagsLayout->setAlignment(Qt::AlignTop);
    const QString tagStyle = QStringLiteral("QLabel {   color: %1;   font-size: %2px;   background-color: transparent;   "
                                            "border: 1px solid %1;   border-radius: 2px;   padding: 3px 8px;   "
                                            "min-height: %3px;   max-height: %3px;}")
                                 .arg(nameColor)
                                 .arg(summarySize)
                                 .arg(summarySize + 6);
    // The tags of the themes that get a card: a list of thousands costs no more than the cards.
    QStringList names = floatingdialogrules::distinctSectorNames(themes.mid(0, kMaxThemeCards));
    const int omittedTags = std::max(0, int(names.size()) - kMaxTags);
    names = names.mid(0, kMaxTags);
    const QList<QStringList> rows = floatingdialogrules::tagRows(names, summarySize, cm->getThemeDialogWidth() - 60);
    for (const QStringList &row : rows) {
        auto *rowLayout = new QHBoxLayout;
        rowLayout->setSpacing(4);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setAlignment(Qt::AlignLeft);
        for (const QString &name : row) {
            QLabel *tag = plainLabel(name, tags);
            tag->setObjectName(QStringLiteral("tagLabel"));
            tag->setWordWrap(false);
            tag->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            tag->setStyleSheet(tagStyle);
            rowLayout->addWidget(tag);
        }
        rowLayout->addStretch();
        tagsLayout->addLayout(rowLayout);
    }
    layout->addWidget(tags);
    if (omittedTags > 0)
        layout->addWidget(createOmittedNote(QStringLiteral("另有 %1 个题材未列出").arg(omittedTags), card));
    return card;
}

QLabel *ThemeStocksDialog::createOmittedNote(const QString &text, QWidget *parent)
{
    const ConfigManager *cm = ConfigManager::instance();
    QLabel *note = plainLabel(text, parent);
    note->setObjectName(QStringLiteral("omittedLabel"));
    note->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: %2px; background-color: transparent; "
                                       "border: none; padding: 6px 10px; }")
                            .arg(cm->getThemeDialogDescColor())
                            .arg(cm->getThemeDialogSummaryFontSize()));
    return note;
}

QWidget *ThemeStocksDialog::createThemeCard(const QString &sectorName, const QString &desc)
{
    const ConfigManager *cm = ConfigManager::instance();
    auto *card = new QWidget(contentWidget);
    card->setObjectName(QStringLiteral("themeCard"));
    card->setStyleSheet(QStringLiteral("QWidget {   background-color: %1;}").arg(cm->getThemeDialogCardBgColor()));
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(0);

    QLabel *name = plainLabel(sectorName, card);
    name->setObjectName(QStringLiteral("sectorNameLabel"));
    name->setStyleSheet(QStringLiteral("QLabel {   color: %1;   font-size: %2px;   font-weight: bold;   "
                                       "background-color: transparent;   padding: 0px;   margin: 0px;}")
                            .arg(cm->getThemeDialogNameColor())
                            .arg(cm->getThemeDialogNameFontSize()));
    QLabel *description = plainLabel(desc.isEmpty() ? QStringLiteral("暂无描述") : desc, card);
    description->setObjectName(QStringLiteral("descLabel"));
    description->setStyleSheet(QStringLiteral("QLabel {   color: %1;   font-size: %2px;   background-color: transparent;   "
                                              "padding: 0px;   margin: 0px;}")
                                   .arg(cm->getThemeDialogDescColor())
                                   .arg(cm->getThemeDialogDescFontSize()));
    description->setTextInteractionFlags(Qt::TextSelectableByMouse);
    for (QLabel *l : {name, description}) {
        l->setWordWrap(true);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    layout->addWidget(name, 0, Qt::AlignTop);
    layout->addSpacing(6);
    layout->addWidget(description, 0, Qt::AlignTop);
    card->setMinimumHeight(0);
    card->setMaximumHeight(QWIDGETSIZE_MAX);
    return card;
}

void ThemeStocksDialog::adjustHeightToContent()
{
    // Word-wrapped labels know their height for a width: ask the layout for the height at
    // the width the content gets, instead of letting pending events run to measure it.
    const QMargins frame = frameLayout()->contentsMargins();
    const int contentWidth = width() - frame.left() - frame.right();
    contentLayout->activate();
    int contentHeight = contentLayout->hasHeightForWidth() ? contentLayout->totalHeightForWidth(contentWidth)
                                                           : contentLayout->totalSizeHint().height();
    int windowHeight = contentHeight + titleBar->height() + frame.top() + frame.bottom();
    if (windowHeight > maxHeight) {
        // The scroll bar takes its width from the text: measure again at the narrower width,
        // and hold the content at that height so the area scrolls instead of squeezing it.
        const int narrower = contentWidth - scrollArea->verticalScrollBar()->sizeHint().width();
        if (contentLayout->hasHeightForWidth())
            contentHeight = contentLayout->totalHeightForWidth(narrower);
        windowHeight = contentHeight + titleBar->height() + frame.top() + frame.bottom();
        contentWidget->setMinimumHeight(contentHeight);
    } else {
        contentWidget->setMinimumHeight(0);
        contentWidget->setMaximumHeight(contentHeight);
    }
    const int newHeight = std::min(windowHeight, maxHeight);
    if (newHeight != height()) {
        resize(width(), newHeight);
        applyPosition();
    }
}

void ThemeStocksDialog::applyPosition()
{
    if (hasCustomPosition && customPosition != QPoint(0, 0)) {
        moveToCustomPosition();
        return;
    }
    move(floatingdialogrules::presetPosition(positionMode, availableArea(), size()));
}

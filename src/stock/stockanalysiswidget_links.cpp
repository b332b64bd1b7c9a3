// The finance site buttons and the stock-name link.

#include "stockanalysiswidget.h"
#include "ui_stockanalysiswidget.h"

#include "app/browserlink.h"
#include "app/configmanager.h"
#include "stock/stocklinkrules.h"

#include <QEvent>
#include <QPushButton>

#include <functional>

namespace {

stocklinkrules::SiteHosts hostsFromSettings()
{
    const ConfigManager *cm = ConfigManager::instance();
    stocklinkrules::SiteHosts h;
    h.cls = cm->getFinanceClsHost();
    h.lhb = cm->getFinanceLhbHost();
    h.eastmoneyForum = cm->getFinanceEastmoneyForumHost();
    h.eastmoneyHome = cm->getFinanceEastmoneyHomeHost();
    h.taoguba = cm->getFinanceTaogubaHost();
    h.taogubaNewsFlash = cm->getFinanceTaogubaNewsFlashHost();
    h.jiucai = cm->getFinanceJiucaiHost();
    h.aigupiao = cm->getFinanceAigupiaoHost();
    h.sinaStockData = cm->getFinanceSinaStockDataHost();
    h.sinaFinanceHome = cm->getFinanceSinaFinanceHomeHost();
    h.xueqiu = cm->getFinanceXueqiuHost();
    return h;
}

// Renews a button's tooltip just before it shows, so it names the stock on screen now.
class TooltipRenewal final : public QObject {
public:
    TooltipRenewal(std::function<void()> renew, QObject *parent)
        : QObject(parent)
        , m_renew(std::move(renew))
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip)
            m_renew();
        return false;
    }

private:
    std::function<void()> m_renew;
};

} // namespace

void StockAnalysisWidget::updateSiteButtonTooltips()
{
    QPushButton *const buttons[] = {ui->clsButton,    ui->lhbButton,      ui->eastmoneyButton, ui->taogubaButton,
                                    ui->jiucaiButton, ui->aigupiaoButton, ui->sinaButton,      ui->xueqiuButton};
    for (QPushButton *b : buttons) {
        b->setToolTip(stocklinkrules::siteButtonTooltip(b->text(), currentStockCode));
        if (!b->findChild<TooltipRenewal *>())
            b->installEventFilter(new TooltipRenewal([this, b] {
                b->setToolTip(stocklinkrules::siteButtonTooltip(b->text(), currentStockCode));
            }, b));
    }
}

void StockAnalysisWidget::openStockWebsite(const QString &siteKey, const QString &code)
{
    const QUrl url = stocklinkrules::siteUrl(siteKey, code, hostsFromSettings());
    if (url.isValid() && url.scheme() == QLatin1String("https") && !browserlink::open(url))
        ui->statusLabel->setText(browserlink::notOpenedText(url));
}

void StockAnalysisWidget::onStockNameLinkClicked(const QString &link)
{
    if (const auto text = stocklinkrules::searchTextOf(link))
        emit searchStockNameRequested(*text);
}

void StockAnalysisWidget::onClsButtonClicked() { openStockWebsite(QStringLiteral("财联社"), currentStockCode); }
void StockAnalysisWidget::onLhbButtonClicked() { openStockWebsite(QStringLiteral("龙虎榜"), currentStockCode); }
void StockAnalysisWidget::onEastmoneyButtonClicked() { openStockWebsite(QStringLiteral("东财股吧"), currentStockCode); }
void StockAnalysisWidget::onTaogubaButtonClicked() { openStockWebsite(QStringLiteral("淘股吧"), currentStockCode); }
void StockAnalysisWidget::onJiucaiButtonClicked() { openStockWebsite(QStringLiteral("韭菜公社"), currentStockCode); }
void StockAnalysisWidget::onAigupiaoButtonClicked() { openStockWebsite(QStringLiteral("爱股票"), currentStockCode); }
void StockAnalysisWidget::onSinaButtonClicked() { openStockWebsite(QStringLiteral("新浪财经"), currentStockCode); }
void StockAnalysisWidget::onXueqiuButtonClicked() { openStockWebsite(QStringLiteral("雪球"), currentStockCode); }

#pragma once

// The stock page following the in-memory TDX of stockpagefixture.h against the stand-in
// service: a test sets the code TDX shows, and the page's poll reads it and asks the service.

#include "stockdialogtestutil.h"
#include "stockpagefixture.h"

#include <QTextDocument>

namespace stockpagetest {

struct PageRig {
    stockpage::FakePrograms programs;
    std::unique_ptr<StockAnalysisWidget> page;

    PageRig()
    {
        programs.addTdx();
        StockApiConfig::instance()->setTdxOffsetAddr(QString::number(stockpage::kOffset, 16));
    }

    void open()
    {
        ConfigManager::instance()->setAutoRefresh(false);
        page = std::make_unique<StockAnalysisWidget>(programs.processes, programs.windows);
        page->resize(420, 600);
        page->show();
        stockpage::child<QCheckBox>(*page, "autoRefreshCheckBox")->setChecked(true);
    }

    template <typename T = QWidget>
    T *child(const char *name) const
    {
        return page->findChild<T *>(QString::fromLatin1(name));
    }
    QString status() const { return stockpage::status(*page); }

    bool show(const QString &code)
    {
        programs.showTdx(code.toLatin1());
        page->onStockCodeChanged();
        const QString done = QStringLiteral("已更新 %1 综合信息").arg(code);
        return testsupport::waitFor([&] { return status() == done; }, 3000);
    }
};

inline QString plainOf(const QLabel *label)
{
    QTextDocument doc;
    doc.setHtml(label->text());
    return doc.toPlainText();
}

} // namespace stockpagetest

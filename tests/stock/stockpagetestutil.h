#pragma once

// The stock page on the in-memory trading program and the stand-in service: a fake TDX whose
// shown code a test sets, and the page's poll that reads it and asks the service.

#include "fakeplatform.h"
#include "net/stockapiconfig.h"
#include "stock/stockanalysiswidget.h"
#include "stockdialogtestutil.h"

#include <QCheckBox>
#include <QLabel>
#include <QTextDocument>

namespace stockpagetest {

constexpr uint32_t kTdxPid = 4343;
constexpr uint64_t kModuleBase = 0x20000000;
constexpr uint64_t kCodeOffset = 0x180;

struct PageRig {
    platform::FakeProcessAccess processes;
    platform::FakeWindowSystem windows;
    std::unique_ptr<StockAnalysisWidget> page;

    PageRig()
    {
        processes.addProcess(kTdxPid, "tdxw64.exe", "/opt/tdx/tdxw64.exe");
        processes.addModule(kTdxPid, "Viewthem64.dll", kModuleBase, 0x1000);
        StockApiConfig::instance()->setTdxOffsetAddr(QString::number(kCodeOffset, 16));
    }

    void open()
    {
        ConfigManager::instance()->setAutoRefresh(false);
        page = std::make_unique<StockAnalysisWidget>(processes, windows);
        page->resize(420, 600);
        page->show();
        page->findChild<QCheckBox *>(QStringLiteral("autoRefreshCheckBox"))->setChecked(true);
    }

    template <typename T = QWidget>
    T *child(const char *name) const
    {
        return page->findChild<T *>(QString::fromLatin1(name));
    }
    QString status() const { return child<QLabel>("statusLabel")->text(); }

    // The trading program shows code; the page's next poll reads it and shows the service's answer.
    bool show(const QString &code)
    {
        const QByteArray bytes = code.toLatin1();
        processes.poke(kTdxPid, kModuleBase + kCodeOffset, std::vector<uint8_t>(bytes.begin(), bytes.end()));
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

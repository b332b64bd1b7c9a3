// Cost of one poll tick of the stock page through the real Linux process layer: with the
// code unchanged while a fake TDX runs (tests/fixtures/tdxw.exe), and with no TDX running.

#include "app/configmanager.h"
#include "net/stockapiconfig.h"
#include "stock/stockanalysiswidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QString fixture(const char *name)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../tests/fixtures/") + QLatin1String(name);
}

// The fake TDX, started and ready; its code offset in offset.
std::unique_ptr<QProcess> startTdx(QString *offset)
{
    auto process = std::make_unique<QProcess>();
    process->start(fixture("tdxw.exe"), QStringList());
    if (!process->waitForStarted(3000))
        return nullptr;
    while (process->waitForReadyRead(3000)) {
        while (process->canReadLine()) {
            const QString line = QString::fromUtf8(process->readLine());
            const auto m = QRegularExpression(QStringLiteral("offset=(\\w+)")).match(line);
            if (line.startsWith(QLatin1String("ready ")) && m.hasMatch()) {
                *offset = m.captured(1);
                return process;
            }
        }
    }
    return nullptr;
}

void stop(QProcess &process)
{
    process.closeWriteChannel();
    if (!process.waitForFinished(2000))
        process.kill();
    process.waitForFinished(1000);
}

// A page with auto refresh on; its first tick has run.
std::unique_ptr<StockAnalysisWidget> runningPage()
{
    ConfigManager::instance()->setAutoRefresh(false); // a stored switch waits for a sign-in
    auto page = std::make_unique<StockAnalysisWidget>();
    page->findChild<QCheckBox *>(QStringLiteral("autoRefreshCheckBox"))->setChecked(true);
    page->onStockCodeChanged();
    QCoreApplication::processEvents();
    return page;
}

void BM_TickUnchangedCode(benchmark::State &state)
{
    QString offset;
    auto tdx = startTdx(&offset);
    if (!tdx) {
        state.SkipWithError("the fake TDX did not start");
        return;
    }
    StockApiConfig::instance()->setTdxOffsetAddr(offset);
    auto page = runningPage();
    for (auto _ : state)
        page->onStockCodeChanged();
    page.reset();
    stop(*tdx);
}
BENCHMARK(BM_TickUnchangedCode)->Unit(benchmark::kMicrosecond);

void BM_TickWithoutProgram(benchmark::State &state)
{
    StockApiConfig::instance()->setTdxOffsetAddr(QStringLiteral("1a2b"));
    auto page = runningPage();
    for (auto _ : state)
        page->onStockCodeChanged();
}
BENCHMARK(BM_TickWithoutProgram)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // No service: the one query of the first tick fails at once.
    ConfigManager::instance()->setServerUrl(QStringLiteral("http://127.0.0.1:9"));
    ConfigManager::instance()->setCurrentSoftware(QStringLiteral("tdx"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

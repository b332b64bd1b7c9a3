// Cost of one poll tick of the stock page through the real Linux process layer: with the
// code unchanged while a fake TDX runs (tests/fixtures/tdxw.exe), with no TDX running, and
// with a TDX listed first that may not be opened (as another user's) beside one that may.

#include "app/configmanager.h"
#include "net/stockapiconfig.h"
#include "platform/processaccess.h"
#include "platform/windowsystem.h"
#include "stock/stockanalysiswidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cerrno>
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

// The system's process layer, except that every TDX but one may not be opened, as the
// instances of another user.
class OtherUsersTdx : public platform::ProcessAccess {
public:
    explicit OtherUsersTdx(uint32_t allowed) : m_allowed(allowed) {}
    bool listProcesses(std::vector<platform::ProcessEntry> &out) override { return m_real.listProcesses(out); }
    std::string executablePath(uint32_t pid) override { return refused(pid) ? std::string() : m_real.executablePath(pid); }
    std::unique_ptr<platform::ProcessHandle> open(uint32_t pid, Rights rights, int *error) override
    {
        if (!refused(pid))
            return m_real.open(pid, rights, error);
        if (error)
            *error = EACCES;
        return nullptr;
    }

private:
    bool refused(uint32_t pid)
    {
        if (pid == m_allowed)
            return false;
        const std::string path = m_real.executablePath(pid);
        const std::string name = platform::asciiLower(path.substr(path.rfind('/') + 1));
        return name == "tdxw.exe" || name == "tdxw64.exe";
    }
    platform::ProcessAccess &m_real = platform::ProcessAccess::system();
    uint32_t m_allowed;
};

// A page with auto refresh on; its first tick has run.
std::unique_ptr<StockAnalysisWidget> runningPage(platform::ProcessAccess &processes = platform::ProcessAccess::system())
{
    ConfigManager::instance()->setAutoRefresh(false); // a stored switch waits for a sign-in
    auto page = std::make_unique<StockAnalysisWidget>(processes, platform::WindowSystem::system());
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

void BM_TickBesideRefusedTdx(benchmark::State &state)
{
    QString offset;
    auto refused = startTdx(&offset); // started first: listed first
    auto allowed = startTdx(&offset);
    if (!refused || !allowed) {
        state.SkipWithError("the fake TDX did not start");
        return;
    }
    OtherUsersTdx processes(uint32_t(allowed->processId()));
    StockApiConfig::instance()->setTdxOffsetAddr(offset);
    auto page = runningPage(processes);
    page->onStockCodeChanged();
    for (auto _ : state)
        page->onStockCodeChanged();
    page.reset();
    stop(*allowed);
    stop(*refused);
}
BENCHMARK(BM_TickBesideRefusedTdx)->Unit(benchmark::kMicrosecond);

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

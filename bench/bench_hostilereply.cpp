// The hostile reply end to end.
// News: a 46 MB page of 110,000 items from the stand-in service, from the request to the
// client's answer (refused while it downloads), and a page just under the size bound made of
// tiny items (read off the GUI thread, 200 items taken).
// Stock: a 100 MB comprehensive answer (the name holds it), with and without a length, refused;
// 30,000 themes; a note of 1 M characters. Each against a normal comprehensive answer, with the
// longest event-loop pause and the peak memory over the idle one. The stock service runs in a
// child process, so its copy of the 100 MB is not counted in this one's memory.

#include "devserver.h"
#include "net/apiclient.h"
#include "net/stockapiclient.h"
#include "app/configmanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

DevServer *server = nullptr;

// The child that serves the stock replies: one command line in, "ok" out once it is scripted.
int toChild = -1;
int fromChild = -1;

std::string hostileBody(int count, int contentLength)
{
    std::string body = "{\"success\":true,\"data\":{\"news\":[";
    const std::string content(size_t(contentLength), 'x');
    for (int i = 0; i < count; ++i) {
        body += "{\"id\":\"h" + std::to_string(i) + "\",\"title\":\"巨量快讯";
        if (contentLength > 0)
            body += "\",\"content\":\"" + content;
        body += "\",\"publish_time\":\"2026-01-05 09:30:00\"},";
    }
    body.back() = ']';
    return body + "}}";
}

// The longest time the event loop went without running a 10 ms timer.
class Probe {
public:
    Probe()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_clock.start();
        m_timer.start(10);
    }
    qint64 stop()
    {
        tick();
        m_timer.stop();
        return m_longest;
    }
    double seconds() const { return double(m_clock.nsecsElapsed()) / 1e9; }

private:
    void tick()
    {
        const qint64 now = m_clock.elapsed();
        m_longest = qMax(m_longest, now - m_last);
        m_last = now;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// Memory of this process in MB, from /proc: the resident size now, or its peak since the
// last resetPeak().
double statusMb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(strlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Time to the answer, and the longest pause of the event loop meanwhile.
void runOnce(benchmark::State &state, const std::string &body, qint64 *longestGap)
{
    server->scriptReply("GET", "/newsapi/news", {200, body});
    ApiClient client;
    client.setBaseUrl(QString::fromStdString(server->baseUrl()));
    client.setTimeout(60000);
    QEventLoop loop;
    QObject::connect(&client, &ApiClient::newsReceived, &loop, &QEventLoop::quit);
    QObject::connect(&client, &ApiClient::errorOccurred, &loop, &QEventLoop::quit);
    Probe probe;
    client.getNews(1, 200);
    loop.exec();
    *longestGap = qMax(*longestGap, probe.stop());
    state.SetIterationTime(probe.seconds());
}

void BM_HostileReply(benchmark::State &state)
{
    const std::string body = hostileBody(110000, int(state.range(0)));
    qint64 longestGap = 0;
    for (auto _ : state)
        runOnce(state, body, &longestGap);
    state.counters["MB"] = double(body.size()) / (1024 * 1024);
    state.counters["longest_loop_pause_ms"] = double(longestGap);
}

// ---- stock ------------------------------------------------------------------------------

void scriptInChild(const std::string &command)
{
    const std::string line = command + "\n";
    if (write(toChild, line.data(), line.size()) != ssize_t(line.size()))
        return;
    char ok[3];
    if (read(fromChild, ok, sizeof ok) <= 0)
        std::fprintf(stderr, "the stock service child is gone\n");
}

struct StockRun {
    double seconds = 0;
    qint64 longestPause = 0;
    double peakOverIdleMb = 0;
};

// One stock request through the client, from sending to its answer or failure.
StockRun stockOnce(const std::function<void(StockApiClient &)> &send)
{
    StockApiClient client;
    client.setRequestTimeout(60000);
    QEventLoop loop;
    const auto quit = [&loop] { QTimer::singleShot(0, &loop, &QEventLoop::quit); };
    QObject::connect(&client, &StockApiClient::comprehensiveInfoReceived, &loop, quit);
    QObject::connect(&client, &StockApiClient::themeStocksReceived, &loop, quit);
    QObject::connect(&client, &StockApiClient::dynamicAnalysisReceived, &loop, quit);
    QObject::connect(&client, &StockApiClient::queryError, &loop, [&loop, quit](const QString &error) {
        if (!error.contains(QStringLiteral("过大")))
            std::fprintf(stderr, "unexpected failure: %s\n", qPrintable(error));
        quit();
    });
    const double idle = statusMb("VmRSS:");
    resetPeak();
    Probe probe;
    send(client);
    loop.exec();
    StockRun run;
    run.longestPause = probe.stop();
    run.seconds = probe.seconds();
    run.peakOverIdleMb = statusMb("VmHWM:") - idle;
    return run;
}

StockRun normalComprehensive()
{
    return stockOnce([](StockApiClient &c) { c.getComprehensiveInfo(QStringLiteral("600519")); });
}

void report(benchmark::State &state, const StockRun &worst, double normalSeconds)
{
    state.counters["longest_loop_pause_ms"] = double(worst.longestPause);
    state.counters["peak_rss_over_idle_MB"] = worst.peakOverIdleMb;
    state.counters["ratio_to_normal"] = normalSeconds > 0 ? worst.seconds / normalSeconds : 0;
}

// range(0): the command that scripts the reply in the child; what the client asks for.
void stockBench(benchmark::State &state, const std::string &command,
                const std::function<void(StockApiClient &)> &send)
{
    StockRun worst;
    double normal = 0;
    for (auto _ : state) {
        state.PauseTiming();
        normal += normalComprehensive().seconds;
        scriptInChild(command);
        state.ResumeTiming();
        const StockRun run = stockOnce(send);
        state.SetIterationTime(run.seconds);
        worst.seconds += run.seconds;
        worst.longestPause = qMax(worst.longestPause, run.longestPause);
        worst.peakOverIdleMb = qMax(worst.peakOverIdleMb, run.peakOverIdleMb);
    }
    report(state, worst, normal);
}

void BM_StockHugeComprehensive(benchmark::State &state)
{
    const bool chunked = state.range(0) != 0;
    stockBench(state, chunked ? "huge-chunked" : "huge",
               [](StockApiClient &c) { c.getComprehensiveInfo(QStringLiteral("600519")); });
    state.counters["MB"] = 100;
}

void BM_StockNormalComprehensive(benchmark::State &state)
{
    StockRun worst;
    for (auto _ : state) {
        const StockRun run = normalComprehensive();
        state.SetIterationTime(run.seconds);
        worst.seconds += run.seconds;
        worst.longestPause = qMax(worst.longestPause, run.longestPause);
        worst.peakOverIdleMb = qMax(worst.peakOverIdleMb, run.peakOverIdleMb);
    }
    report(state, worst, worst.seconds);
}

void BM_StockThirtyThousandThemes(benchmark::State &state)
{
    stockBench(state, "themes", [](StockApiClient &c) { c.getThemeStocks(QStringLiteral("600519")); });
}

void BM_StockMillionCharacterNote(benchmark::State &state)
{
    stockBench(state, "note", [](StockApiClient &c) { c.getDynamicAnalysis(QStringLiteral("600519")); });
}

// ---- the child ----------------------------------------------------------------------------

std::string comprehensiveWithName(size_t bytes)
{
    return "{\"success\":true,\"data\":{\"basic_info\":{\"stock_code\":\"600519\",\"stock_name\":\"" + std::string(bytes, 'x')
           + "\"}}}";
}

std::string themes(int count)
{
    std::string body = "{\"success\":true,\"data\":[";
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        body += "{\"stock_code\":\"600519\",\"stock_name\":\"贵州茅台\",\"sector_code\":\"BK" + n + "\",\"sector_name\":\"板块" + n
                + "\",\"desc\":\"题材说明\"},";
    }
    body.back() = ']';
    return body + "}";
}

std::string millionCharacterNote()
{
    std::string content;
    for (int i = 0; i < 500000; ++i)
        content += "1、";
    return "{\"success\":true,\"data\":[{\"stock_code\":\"600519\",\"title\":\"异动\",\"content\":\"" + content + "\"}]}";
}

int serveStock(int commands, int answers)
{
    DevServer dev;
    if (!dev.start(0))
        return 1;
    const std::string port = std::to_string(dev.port()) + "\n";
    if (write(answers, port.data(), port.size()) <= 0)
        return 1;
    const std::string huge = comprehensiveWithName(100u * 1024 * 1024);
    const std::string themeList = themes(30000);
    const std::string note = millionCharacterNote();
    FILE *in = fdopen(commands, "r");
    char line[64];
    while (in && std::fgets(line, sizeof line, in)) {
        const std::string command(line, strcspn(line, "\n"));
        if (command == "huge" || command == "huge-chunked") {
            ScriptedReply reply{200, huge};
            reply.chunked = command == "huge-chunked";
            dev.scriptReply("GET", "/stockhelper/stock/comprehensive", reply);
        } else if (command == "themes") {
            dev.scriptReply("GET", "/stockhelper/theme_stocks", {200, themeList});
        } else if (command == "note") {
            dev.scriptReply("GET", "/newsapi/dynamic_analysis", {200, note});
        }
        if (write(answers, "ok", 2) != 2)
            break;
    }
    dev.stop();
    return 0;
}

} // namespace

// 360 characters of content: 46 MB, refused; no content: just under the bound, read.
BENCHMARK(BM_HostileReply)->Arg(360)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StockNormalComprehensive)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
// 0: the length announced; 1: sent in pieces without one.
BENCHMARK(BM_StockHugeComprehensive)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StockThirtyThousandThemes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StockMillionCharacterNote)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    // The stock service's child starts before anything of Qt exists in this process.
    int commands[2];
    int answers[2];
    if (pipe(commands) != 0 || pipe(answers) != 0)
        return 1;
    const pid_t child = fork();
    if (child == 0) {
        close(commands[1]);
        close(answers[0]);
        _exit(serveStock(commands[0], answers[1]));
    }
    close(commands[0]);
    close(answers[1]);
    toChild = commands[1];
    fromChild = answers[0];
    char portText[16] = {};
    if (read(fromChild, portText, sizeof portText - 1) <= 0)
        return 1;

    // The settings the client reads its server from stay in a folder of this run.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    registerNewsMetaTypes();
    ConfigManager::instance()->setServerUrl(QStringLiteral("http://127.0.0.1:%1").arg(atoi(portText)));
    DevServer dev;
    if (!dev.start(0))
        return 1;
    server = &dev;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    dev.stop();
    close(toChild);
    waitpid(child, nullptr, 0);
    return 0;
}

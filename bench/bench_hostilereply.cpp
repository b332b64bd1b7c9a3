// The hostile reply end to end: a 46 MB page of 110,000 items from the stand-in service,
// from the request to the client's answer (refused while it downloads), and a page just
// under the size bound made of tiny items (read off the GUI thread, 200 items taken).

#include "devserver.h"
#include "net/apiclient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

DevServer *server = nullptr;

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
    QElapsedTimer clock;
    qint64 last = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        *longestGap = qMax(*longestGap, clock.elapsed() - last);
        last = clock.elapsed();
    });
    clock.start();
    probe.start(10);
    client.getNews(1, 200);
    loop.exec();
    state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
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

} // namespace

// 360 characters of content: 46 MB, refused; no content: just under the bound, read.
BENCHMARK(BM_HostileReply)->Arg(360)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    registerNewsMetaTypes();
    DevServer dev;
    if (!dev.start(0))
        return 1;
    server = &dev;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    dev.stop();
    return 0;
}

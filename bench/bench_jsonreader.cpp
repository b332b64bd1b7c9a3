// Reading a reply: Qt's reader (what the clients used before) against the program's own
// reader with its record readers, on a 7 MB news reply in three shapes and on a 200 kB stock
// reply; and what twenty replies with a repeated key leave in the heap, read either way.
// The Qt rows parse only: the record reading that followed them is not counted, so they are
// a lower bound of the old road.

#include "net/jsonreader.h"
#include "net/newsdata.h"
#include "net/stockrecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <string>

namespace {

// A news page of count items, each with content of contentLength characters.
QByteArray newsPage(int count, int contentLength)
{
    std::string body = R"({"success":true,"data":{"news":[)";
    const std::string content(size_t(contentLength), 'x');
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        body += R"({"id":"n)" + n + R"(","title":"快讯标题第)" + n + R"(条")";
        if (contentLength > 0)
            body += R"(,"content":")" + content + R"(内容")";
        body += R"(,"source":"财联社","publish_time":"2026-12-24 09:30:00","has_keywords":true,)"
                R"("matched_keywords":["芯片","算力"]},)";
    }
    body.back() = ']';
    return QByteArray::fromStdString(body + R"(,"pagination":{"total":)" + std::to_string(count) + "}}}");
}

QByteArray newsShape(int shape)
{
    switch (shape) {
    case 0: return newsPage(64000, 0);    // many small items
    case 1: return newsPage(5000, 1200);  // a usual page size, long texts
    default: return newsPage(200, 34000); // a full page of very long texts
    }
}

// About 200 kB of themes, as the stock service lists them.
QByteArray themeList()
{
    std::string body = R"({"success":true,"data":[)";
    for (int i = 0; i < 1400; ++i) {
        const std::string n = std::to_string(i);
        body += R"({"stock_code":"600519","stock_name":"贵州茅台","sector_code":"BK)" + n + R"(","sector_name":"板块)" + n
                + R"(","desc":"题材说明，白酒龙头"},)";
    }
    body.back() = ']';
    return QByteArray::fromStdString(body + "}");
}

void BM_NewsQtParse(benchmark::State &state)
{
    const QByteArray body = newsShape(int(state.range(0)));
    for (auto _ : state) {
        const QJsonDocument doc = QJsonDocument::fromJson(body);
        benchmark::DoNotOptimize(doc.object().size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
}

void BM_NewsReader(benchmark::State &state)
{
    const QByteArray body = newsShape(int(state.range(0)));
    for (auto _ : state) {
        const jsonreader::Document doc(body);
        const jsonreader::Value data = doc.object().value("data");
        const QList<NewsData> news = newsjson::parseNewsList(data.value("news"), 200);
        benchmark::DoNotOptimize(news.size() + data.value("pagination").value("total").toInt());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
}

void BM_StockQtParse(benchmark::State &state)
{
    const QByteArray body = themeList();
    for (auto _ : state) {
        const QJsonDocument doc = QJsonDocument::fromJson(body);
        benchmark::DoNotOptimize(doc.object().size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
}

void BM_StockReader(benchmark::State &state)
{
    const QByteArray body = themeList();
    for (auto _ : state) {
        const jsonreader::Document doc(body);
        const QList<ThemeStockInfo> themes = stockjson::themeStocksFromJson(doc.object().value("data"));
        benchmark::DoNotOptimize(themes.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
}

// The same 200 kB list of themes built into Qt's values from the reader, as the roads that
// hand JSON on do.
void BM_StockReaderToQt(benchmark::State &state)
{
    const QByteArray body = themeList();
    for (auto _ : state) {
        const QJsonDocument doc = jsonreader::read(body);
        benchmark::DoNotOptimize(doc.object().size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
}

// Twenty replies whose "news" comes twice, first as 200 kB of small arrays.
void BM_RepeatedKeyMemory(benchmark::State &state)
{
    const bool qt = state.range(0) == 0;
    std::string earlier = "[";
    while (earlier.size() < 200 * 1024)
        earlier += "[1],";
    earlier.back() = ']';
    const QByteArray body = QByteArray::fromStdString(R"({"success":true,"data":{"news":)" + earlier
                                                      + R"(,"news":[{"id":"last"}]}})");
    double grownMb = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
        for (int i = 0; i < 20; ++i) {
            if (qt) {
                benchmark::DoNotOptimize(QJsonDocument::fromJson(body).object().size());
            } else {
                const jsonreader::Document doc(body);
                benchmark::DoNotOptimize(newsjson::parseNewsList(doc.object().value("data").value("news")).size());
            }
        }
        const size_t after = mallinfo2().uordblks + mallinfo2().hblkhd;
        grownMb = (double(after) - double(before)) / (1024 * 1024);
    }
    state.counters["heap_grown_MB_per_20"] = grownMb;
}

} // namespace

BENCHMARK(BM_NewsQtParse)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewsReader)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StockQtParse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StockReader)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StockReaderToQt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepeatedKeyMemory)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

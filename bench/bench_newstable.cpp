// Cost of the live news table's work per refresh: one poll bringing 10 new items into a
// table of N rows (finding the fresh ones, adding them, sorting), and the full load of 200.

#include <QTableWidget>
#include "news/newstable.h"

#include <QApplication>
#include <QHeaderView>

#include <benchmark/benchmark.h>

namespace {

QList<NewsData> makeNews(int count, int firstSeq, const QDateTime &newest)
{
    QList<NewsData> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        NewsData n;
        const int seq = firstSeq + count - 1 - i;
        n.id = QString::number(seq);
        n.title = QStringLiteral("快讯 %1：某公司发布公告，拟回购股份用于员工持股计划").arg(seq);
        n.content = n.title;
        n.publishTime = newest.addSecs(-i * 7);
        n.hasKeywords = (seq % 5) == 0;
        list.append(n);
    }
    return list;
}

// A table set up like the window's.
void prepare(QTableWidget &table)
{
    table.setColumnCount(2);
    table.setHorizontalHeaderLabels({QStringLiteral("时间"), QStringLiteral("标题")});
    newstable::setupTable(&table);
    table.sortByColumn(0, Qt::DescendingOrder);
    table.resize(700, 900);
    table.show();
}

void BM_PollTenNew(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const QDateTime base = QDateTime::currentDateTime();
    QTableWidget table;
    prepare(table);
    newstable::fill(&table, makeNews(rows, 0, base), false);
    QSet<QString> ids = newstable::ids(&table);
    QApplication::processEvents();
    int seq = rows;
    int tick = 0;
    for (auto _ : state) {
        ++tick;
        QList<NewsData> reply = makeNews(10, seq, base.addSecs(tick * 100));
        seq += 10;
        // The poll reply also repeats a few items the table already has.
        const QList<NewsData> known = makeNews(3, seq - 13, base.addSecs(tick * 100 - 70));
        reply += known;
        const QList<NewsData> fresh = newstable::merge(&table, reply, false, ids);
        QApplication::processEvents(); // layout and paint of the update
        benchmark::DoNotOptimize(fresh.size());
        state.PauseTiming();
        // Keep the table at its size so every round measures the same N.
        for (const NewsData &n : fresh)
            ids.remove(n.id);
        table.setSortingEnabled(false);
        table.model()->removeRows(0, 10);
        table.setSortingEnabled(true);
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

void BM_FullLoad200(benchmark::State &state)
{
    const QList<NewsData> list = makeNews(200, 0, QDateTime::currentDateTime());
    QTableWidget table;
    prepare(table);
    for (auto _ : state) {
        newstable::fill(&table, list, false);
        QApplication::processEvents();
    }
}

} // namespace

BENCHMARK(BM_PollTenNew)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullLoad200)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    registerNewsMetaTypes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

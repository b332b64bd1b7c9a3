// Cost of the live news table's work as the day grows, in tables set up exactly as the
// window sets up its own: a poll bringing 10 new items into N rows, the largest catch-up
// into a full table, the full load of 200, and a side-tab fill of 100 rows.

#include "news/customtablewidget.h"
#include "news/newstable.h"

#include <QApplication>
#include <QElapsedTimer>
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
        // As the reader gives it: the local time with its offset fixed.
        n.publishTime = newsjson::parseDateTime(newest.addSecs(-i * 7).toString(Qt::ISODate));
        n.hasKeywords = (seq % 5) == 0;
        n.matchedKeywords = n.hasKeywords ? QStringList{QStringLiteral("回购")} : QStringList();
        list.append(n);
    }
    return list;
}

// The window's live table: its own class and the one shared set-up.
void prepare(QTableWidget &table)
{
    newstable::setupTable(&table);
    table.resize(700, 900);
    table.show();
}

// A tick: the poll's fresh items go in, and the table is laid out and painted.
void BM_PollTenNew(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const QDateTime base = QDateTime::currentDateTime();
    CustomTableWidget table(nullptr);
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
        reply += makeNews(3, seq - 13, base.addSecs(tick * 100 - 70));
        const QList<NewsData> fresh = newstable::merge(&table, reply, false, ids);
        newstable::trimOldest(&table, newstable::kMaxLiveRows);
        QApplication::processEvents(); // layout and paint of the update
        benchmark::DoNotOptimize(fresh.size());
        state.PauseTiming();
        // Keep the table at its size so every round measures the same N.
        for (const NewsData &n : fresh)
            ids.remove(n.id);
        table.model()->removeRows(0, int(fresh.size()));
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

// The largest catch-up the window allows, into a table already at its bound.
void BM_CatchUp10000(benchmark::State &state)
{
    const QDateTime base = QDateTime::currentDateTime();
    const QList<NewsData> day = makeNews(newstable::kMaxLiveRows, 0, base);
    const QList<NewsData> gap = makeNews(10000, newstable::kMaxLiveRows, base.addSecs(10000 * 7 + 60));
    for (auto _ : state) {
        CustomTableWidget table(nullptr);
        prepare(table);
        newstable::fill(&table, day, false);
        QSet<QString> ids = newstable::ids(&table);
        QApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        newstable::merge(&table, gap, false, ids);
        newstable::trimOldest(&table, newstable::kMaxLiveRows);
        QApplication::processEvents();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(table.rowCount());
    }
}

void BM_FullLoad200(benchmark::State &state)
{
    const QList<NewsData> list = makeNews(200, 0, QDateTime::currentDateTime());
    CustomTableWidget table(nullptr);
    prepare(table);
    for (auto _ : state) {
        newstable::fill(&table, list, false);
        QApplication::processEvents();
    }
}

// A tab switch to the selected-news page: its 100 rows refilled and painted.
void BM_SideTabFill100(benchmark::State &state)
{
    const QList<NewsData> list = makeNews(100, 0, QDateTime::currentDateTime());
    CustomTableWidget table(nullptr);
    newstable::setupSideTable(&table, newstable::SideTable::SelectedNews);
    table.resize(700, 900);
    table.show();
    for (auto _ : state) {
        newstable::fillSideTable(&table, list, newstable::SideTable::SelectedNews, false);
        QApplication::processEvents();
    }
}

} // namespace

BENCHMARK(BM_PollTenNew)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatchUp10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_FullLoad200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SideTabFill100)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    registerNewsMetaTypes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

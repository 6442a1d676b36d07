// Costs of the pattern and text helpers on a list page of typical size.
#include <benchmark/benchmark.h>

#include <QString>

#include "support/pattern.h"
#include "support/text.h"

using namespace shopharvest;

namespace {

// About 300 KB of list-page markup: a head, then items of the shop-list layout.
const QString& ListPage()
{
    // The page is built once, on the first call, and shared by every benchmark, so building it is
    // never timed.
    static const QString page = []() -> QString {
        QString text = QStringLiteral(
            "<html><head><title>店铺宝贝</title></head><body><ul class=\"shop-list\">\r\n");
        // size() counts UTF-16 units, so items are appended until the text reaches 300 x 1024 of
        // them. Ids start at 500000 and prices cycle from 10 to 99.
        for (int i = 0; text.size() < 300 * 1024; ++i) {
            text +=
                QStringLiteral("<li class=\"item\" data-id=\"%1\">\r\n"
                               "  <a class=\"item-name\" "
                               "href=\"//item.taobao.com/item.htm?id=%1\">新款连衣裙 %1 号</a>\r\n"
                               "  <span class=\"c-price\">%2.00</span>\r\n"
                               "  <img src=\"//img.alicdn.com/bao/uploaded/i%1.jpg\" />\r\n"
                               "</li>\r\n")
                    .arg(500000 + i)
                    .arg(10 + i % 90);
        }
        // The closing tags come after the loop, so the finished page is slightly longer than the
        // loop's limit.
        return text + QStringLiteral("</ul></body></html>");
    }();
    return page;
}

void ExtractListBlocks(benchmark::State& state)
{
    const QString& page = ListPage();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ExtractByPattern(page, u"(<li.*?</li>)", u"$1", {.joinLines = true}));
    // QString holds two bytes per UTF-16 unit, so the byte count is twice size(). A page of about
    // 307200 units counts as about 614400 bytes per pass.
    state.SetBytesProcessed(state.iterations() * page.size() * 2);
}
BENCHMARK(ExtractListBlocks)->Unit(benchmark::kMicrosecond);

void CollectListBlocks(benchmark::State& state)
{
    const QString& page = ListPage();
    // The span list is made once, outside the loop, and the same list is handed to every call.
    QList<TMatchSpan> spans;
    for (auto _ : state)
        benchmark::DoNotOptimize(CollectMatches(u"(<li.*?</li>)", page, spans));
    state.SetBytesProcessed(state.iterations() * page.size() * 2);
}
BENCHMARK(CollectListBlocks)->Unit(benchmark::kMicrosecond);

void ExtractItemLinks(benchmark::State& state)
{
    const QString& page = ListPage();
    for (auto _ : state) {
        // The pattern captures only the digits of each item link; the page has one such link per
        // item.
        benchmark::DoNotOptimize(
            ExtractByPattern(page, u"href=\"//item\\.taobao\\.com/item\\.htm\\?id=(\\d+)\"", u"$1",
                             {.joinLines = true}));
    }
    state.SetBytesProcessed(state.iterations() * page.size() * 2);
}
BENCHMARK(ExtractItemLinks)->Unit(benchmark::kMicrosecond);

void ReplaceTextOverPage(benchmark::State& state)
{
    const QString& page = ListPage();
    // The page contains no "&NBSP;" in any case, so this measures a full search that finds nothing
    // to replace.
    for (auto _ : state)
        benchmark::DoNotOptimize(ReplaceText(page, u"&NBSP;", u" "));
    state.SetBytesProcessed(state.iterations() * page.size() * 2);
}
BENCHMARK(ReplaceTextOverPage)->Unit(benchmark::kMicrosecond);

void ReplaceTextOverPageGrowing(benchmark::State& state)
{
    const QString& page = ListPage();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReplaceText(page, u"<li", u"<li data-seen=\"1\"", true));
    state.SetBytesProcessed(state.iterations() * page.size() * 2);
}
BENCHMARK(ReplaceTextOverPageGrowing)->Unit(benchmark::kMicrosecond);

constexpr char16_t kItemPattern[] =
    u"<a class=\"item-name\" href=\"(.*?)\">(.*?)</a>\\s*<span class=\"c-price\">(.*?)</span>";

// The same pattern is matched against "x" on every iteration, so after the first call no earlier
// state is cleared.
void CompileCached(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(MatchesPattern(u"x", kItemPattern));
}
BENCHMARK(CompileCached);

// This differs from CompileCached only by ClearPatternCache before each match, so the gap between
// the two is the cost of the work that clearing causes on every call.
void CompileUncached(benchmark::State& state)
{
    for (auto _ : state) {
        ClearPatternCache();
        benchmark::DoNotOptimize(MatchesPattern(u"x", kItemPattern));
    }
}
BENCHMARK(CompileUncached);

} // namespace

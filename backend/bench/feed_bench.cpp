// The feed reader against libxml2's own parse of the same bytes.
#include <benchmark/benchmark.h>

#include <libxml/parser.h>

#include "lib/core/text.hpp"
#include "ratio.hpp"
#include "rss/feed_reader.hpp"

namespace {

// Thousands of items with long HTML descriptions, about 8 MB: below the body limit.
const std::string& large_feed() {
    // Built on the first call and shared from then on. The benchmarks fetch it before their loops,
    // so building it is not timed.
    static const std::string doc = [] {
        std::string lead;
        // The markup is escaped, so a parser sees text and not elements: five entity references a
        // paragraph, 200 an item, 600,000 in the whole feed. One lead is 2,630 bytes, and 3,000 of
        // them make 7.89 MB.
        for (int i = 0; i < 40; ++i) lead += "&lt;p&gt;Paragraph " + std::to_string(i) + " with some words in it &amp; more.&lt;/p&gt; ";
        std::string d = R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0" xmlns:media="http://search.yahoo.com/mrss/"><channel><title>Bench</title><image><url>logo.png</url></image>)";
        for (int i = 0; i < 3000; ++i) {
            d += "<item><title>Item " + std::to_string(i) + "</title><description>" + lead +
                 "</description><media:thumbnail url=\"t" + std::to_string(i) + ".jpg\"/></item>\n";
        }
        return d + "</channel></rss>";
    }();
    return doc;
}

void BM_Libxml2Parse(benchmark::State& state) {
    const std::string& doc = large_feed();
    for (auto _ : state) {
        // XML_PARSE_NONET keeps the parser from fetching anything over the network.
        xmlDoc* d = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), nullptr, "UTF-8", XML_PARSE_NONET);
        benchmark::DoNotOptimize(d);
        // Freeing the tree is part of the time, as the reader's result is also destroyed within
        // its iteration.
        xmlFreeDoc(d);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_Libxml2Parse)->Unit(benchmark::kMillisecond);

void BM_ReadFeed(benchmark::State& state) {
    const std::string& doc = large_feed();
    for (auto _ : state) {
        auto r = zr::rss::read_feed(doc);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_ReadFeed)->Unit(benchmark::kMillisecond);

// What a fetched body goes through: UTF-8 check and repair, then the reader.
void BM_DecodeAndReadFeed(benchmark::State& state) {
    const std::string& doc = large_feed();
    for (auto _ : state) {
        // The feed is plain ASCII, so this run meets the check but nothing to repair.
        auto r = zr::rss::read_feed(zr::utf8_lossy(doc));
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_DecodeAndReadFeed)->Unit(benchmark::kMillisecond);

// Each entity from lol2 on refers ten times to the one before it. Expanded, lol2 is 10 words and
// lol9 10^8 words of three bytes, about 300 MB from a document of less than a kilobyte. The run
// counts only if the reader returns an error.
void BM_BillionLaughsRefused(benchmark::State& state) {
    std::string doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n <!ENTITY lol \"lol\">\n";
    for (int i = 2; i <= 9; ++i) {
        doc += " <!ENTITY lol" + std::to_string(i) + " \"";
        // The first entity is called lol, without a number, so lol2 has to refer to it with an
        // empty suffix.
        for (int k = 0; k < 10; ++k) doc += "&lol" + (i == 2 ? std::string() : std::to_string(i - 1)) + ";";
        doc += "\">\n";
    }
    doc += "]>\n<rss><channel><title>&lol9;</title></channel></rss>";
    for (auto _ : state) {
        auto r = zr::rss::read_feed(doc);
        if (r.ok()) state.SkipWithError("billion laughs was accepted");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_BillionLaughsRefused)->Unit(benchmark::kMicrosecond);

}  // namespace

// Each entry gives a label, the measured benchmark and its reference, by the names they are
// registered under. The refusal run has no reference and is in no ratio.
int main(int argc, char** argv) {
    return zr::bench::run_with_ratios(argc, argv, {{"feed_read_8mb", "BM_ReadFeed", "BM_Libxml2Parse"},
                                                   {"feed_decode_and_read_8mb", "BM_DecodeAndReadFeed", "BM_Libxml2Parse"}});
}

// Engine benchmarks: loading against a bare JSON parse, search over a mixed query
// list, deinflection. Uses data/ when it exists, else a synthetic set of the same size.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "synthetic_data.h"
#include "veltori/deinflect.h"
#include "veltori/read_file.h"
#include "veltori/search.h"
#include "veltori/segment.h"
#include "veltori/store.h"
#include "veltori/utf8.h"

namespace {

using namespace veltori;

struct DataFiles {
  std::string word, kanji, origin;
};

const DataFiles& dataFiles() {
  // Chosen once per process: the VELTORI_DATA environment variable overrides the build-time
  // VELTORI_DATA_DIR, and only when both JSON files exist there are they read; otherwise synthetic
  // text of 22,000 word entries and 12,600 kanji records is generated and origin reads
  // "synthetic".
  static const DataFiles files = [] {
    const char* env = std::getenv("VELTORI_DATA");
    const std::filesystem::path dir = env ? env : VELTORI_DATA_DIR;
    if (std::filesystem::exists(dir / "jmdict-lite.json") && std::filesystem::exists(dir / "kanjidic2-lite.json")) {
      // readFileOrThrow throws if a file exists but cannot be read.
      return DataFiles{readFileOrThrow(dir / "jmdict-lite.json"), readFileOrThrow(dir / "kanjidic2-lite.json"),
                       dir.string()};
    }
    return DataFiles{bench::syntheticWordFile(22000), bench::syntheticKanjiFile(12600), "synthetic"};
  }();
  return files;
}

const LoadedDictionary& dictionary() {
  // Built once from dataFiles() and shared by the index, search and segment benchmarks; a load
  // error ends the process with status 1 before any of them can time anything.
  static const auto loaded = [] {
    auto built = buildDictionary(dataFiles().word, dataFiles().kanji);
    if (auto* error = std::get_if<LoadError>(&built)) {
      std::cerr << "cannot load benchmark data: " << error->message << "\n";
      std::exit(1);
    }
    return std::get<std::shared_ptr<const LoadedDictionary>>(built);
  }();
  return *loaded;
}

void BM_LoadDictionary(benchmark::State& state) {
  const auto& files = dataFiles();
  for (auto _ : state) {
    auto built = buildDictionary(files.word, files.kanji);
    benchmark::DoNotOptimize(built);
    state.PauseTiming();  // the app never frees its dictionary; keep that out of the figure
    // Assigning an empty LoadError replaces the variant and releases the loaded dictionary while
    // the timer is paused.
    built = LoadError{};
    state.ResumeTiming();
  }
  // Bytes per iteration are the two files' sizes together, so the reported rate is input consumed
  // per second.
  state.SetBytesProcessed(
      static_cast<int64_t>(static_cast<std::size_t>(state.iterations()) * (files.word.size() + files.kanji.size())));
  state.SetLabel(files.origin);
}
BENCHMARK(BM_LoadDictionary)->Unit(benchmark::kMillisecond);

// The yardstick: RapidJSON's own DOM parse of the same bytes (plus the copy the loader makes).
void BM_BareJsonParse(benchmark::State& state) {
  const auto& files = dataFiles();
  for (auto _ : state) {
    std::string word = files.word, kanji = files.kanji;
    rapidjson::Document a, b;
    // Parsing with an explicit length reads exactly the file's bytes rather than stopping at a
    // NUL.
    a.Parse(word.c_str(), word.size());
    b.Parse(kanji.c_str(), kanji.size());
    benchmark::DoNotOptimize(a.HasParseError() || b.HasParseError());
  }
  state.SetBytesProcessed(
      static_cast<int64_t>(static_cast<std::size_t>(state.iterations()) * (files.word.size() + files.kanji.size())));
}
BENCHMARK(BM_BareJsonParse)->Unit(benchmark::kMillisecond);

void BM_BuildSearchIndex(benchmark::State& state) {
  const auto& entries = dictionary().store.entries;
  // Rebuilds the index from the already loaded entries on each iteration, so only index
  // construction is timed.
  for (auto _ : state) benchmark::DoNotOptimize(buildSearchIndex(entries));
}
BENCHMARK(BM_BuildSearchIndex)->Unit(benchmark::kMillisecond);

// The shared query list (engine/bench/queries.txt): one query a line, # for comments.
std::vector<std::string> benchmarkQueries() {
  std::vector<std::string> queries;
  const std::string text = readFileOrThrow(VELTORI_QUERY_LIST);
  std::size_t start = 0;
  // Splits on line feeds; std::min turns a missing final newline (npos) into the text's end, so
  // the last line is kept, and empty lines and lines starting with # are dropped.
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string line = text.substr(start, end - start);
    if (!line.empty() && line[0] != '#') queries.push_back(line);
    start = end + 1;
  }
  return queries;
}

void BM_Search(benchmark::State& state, const std::string& query) {
  const auto& d = dictionary();
  std::size_t hits = 0;
  for (auto _ : state) {
    auto result = search(d.store, d.index, query);
    // hits keeps the count from the last iteration, reported as a counter next to the time.
    hits = result.size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["hits"] = static_cast<double>(hits);
}

void BM_Deinflect(benchmark::State& state) {
  const char* const inputs[] = {"たべました",       "かって",   "しずかじゃなかった", "持って来た",
                                "べんきょうします", "たかそう", "食べさせられた",     "行っておきます",
                                "食べちゃった",     "読んでる", "勉強なさいます",     "したくなかった"};
  for (auto _ : state) {
    for (const char* input : inputs) benchmark::DoNotOptimize(deinflect(input));
  }
  // Items are inputs deinflected, twelve per iteration.
  state.SetItemsProcessed(static_cast<int64_t>(static_cast<std::size_t>(state.iterations()) * std::size(inputs)));
}
BENCHMARK(BM_Deinflect)->Unit(benchmark::kMicrosecond);

// A 2,000-character text of real, varied sentences: the dictionary's own example
// sentences in file order (news, conversation, polite and casual speech), segmented whole.
std::string realisticText(const DictionaryStore& store, std::size_t characters) {
  std::string text;
  std::size_t count = 0;
  for (const auto& entry : store.entries) {
    for (const auto& example : entry.x) {
      const std::size_t n = codePointCount(example.j);
      // An example that would overflow the budget is skipped while later, shorter ones may still
      // fit; the scan over entries stops once fewer than eight characters of room remain.
      if (count + n > characters) continue;
      text += example.j;
      count += n;
    }
    if (count + 8 > characters) break;
  }
  // Pads with 。, one code point each, so the text is exactly `characters` code points long: a scan
  // that stopped at 1995 adds five.
  while (count < characters) {
    text += "。";
    ++count;
  }
  return text;
}

void BM_Segment2000(benchmark::State& state) {
  const auto& d = dictionary();
  // The text is built once outside the timed loop, so only segmentation is measured.
  const std::string text = realisticText(d.store, 2000);
  std::size_t tokens = 0;
  for (auto _ : state) {
    auto result = segment(d.store, d.index, text);
    tokens = result.size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["tokens"] = static_cast<double>(tokens);
  state.counters["chars"] = static_cast<double>(codePointCount(text));
}
BENCHMARK(BM_Segment2000)->Unit(benchmark::kMillisecond);

const bool searchRegistered = [] {
  // Initialising this namespace-scope constant registers one BM_Search instance per query, named
  // BM_Search/ plus the query; an exception from reading a missing query list escapes the
  // initialiser and calls std::terminate.
  for (const std::string& query : benchmarkQueries()) {
    benchmark::RegisterBenchmark(("BM_Search/" + query).c_str(), BM_Search, query)->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();

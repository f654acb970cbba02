// Engine benchmarks: loading against a bare JSON parse, search over a mixed query
// list, deinflection. Uses data/ when it exists, else a synthetic set of the same size.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "synthetic_data.h"
#include "veltori/deinflect.h"
#include "veltori/search.h"
#include "veltori/segment.h"
#include "veltori/utf8.h"
#include "veltori/store.h"

namespace {

using namespace veltori;

struct DataFiles {
  std::string word, kanji, origin;
};

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

const DataFiles& dataFiles() {
  static const DataFiles files = [] {
    const char* env = std::getenv("VELTORI_DATA");
    const std::filesystem::path dir = env ? env : VELTORI_DATA_DIR;
    if (std::filesystem::exists(dir / "jmdict-lite.json") && std::filesystem::exists(dir / "kanjidic2-lite.json")) {
      return DataFiles{readFile(dir / "jmdict-lite.json"), readFile(dir / "kanjidic2-lite.json"), dir.string()};
    }
    return DataFiles{bench::syntheticWordFile(22000), bench::syntheticKanjiFile(12600), "synthetic"};
  }();
  return files;
}

const LoadedDictionary& dictionary() {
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
    built = LoadError{};
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(static_cast<std::size_t>(state.iterations()) * (files.word.size() + files.kanji.size())));
  state.SetLabel(files.origin);
}
BENCHMARK(BM_LoadDictionary)->Unit(benchmark::kMillisecond);

// The yardstick: RapidJSON's own DOM parse of the same bytes (plus the copy the loader makes).
void BM_BareJsonParse(benchmark::State& state) {
  const auto& files = dataFiles();
  for (auto _ : state) {
    std::string word = files.word, kanji = files.kanji;
    rapidjson::Document a, b;
    a.Parse(word.c_str(), word.size());
    b.Parse(kanji.c_str(), kanji.size());
    benchmark::DoNotOptimize(a.HasParseError() || b.HasParseError());
  }
  state.SetBytesProcessed(static_cast<int64_t>(static_cast<std::size_t>(state.iterations()) * (files.word.size() + files.kanji.size())));
}
BENCHMARK(BM_BareJsonParse)->Unit(benchmark::kMillisecond);

void BM_BuildSearchIndex(benchmark::State& state) {
  const auto& entries = dictionary().store.entries;
  for (auto _ : state) benchmark::DoNotOptimize(buildSearchIndex(entries));
}
BENCHMARK(BM_BuildSearchIndex)->Unit(benchmark::kMillisecond);

// Romaji, kana, kanji, conjugated, Chinese, English and one-letter queries.
const char* const QUERIES[] = {"taberu", "tokyo",  "k",        "a",         "shi",      "たべる",   "かって",
                               "食べる", "日本",   "たべました", "食べました", "しずかじゃない", "いかない",
                               "学习",   "跑步",   "eat",      "delicious", "hot water", "ｔａｂｅｒｕ", "の",
                               "e",      "食べさせられた", "行っておきます", "読んでる", "しました", "ko-hi-", "kōhī",
                               "tyotto", "ﾀﾍﾞﾙ",   "to eat",   "train station", "book", "red", "图书馆", "吃",
                               "驿",     "电脑",   "a b",      "the"};

void BM_Search(benchmark::State& state, const char* query) {
  const auto& d = dictionary();
  std::size_t hits = 0;
  for (auto _ : state) {
    auto result = search(d.store, d.index, query);
    hits = result.size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["hits"] = static_cast<double>(hits);
}

void BM_Deinflect(benchmark::State& state) {
  const char* const inputs[] = {"たべました", "かって",         "しずかじゃなかった", "持って来た",
                                "べんきょうします", "たかそう", "食べさせられた",   "行っておきます",
                                "食べちゃった", "読んでる",     "勉強なさいます",   "したくなかった"};
  for (auto _ : state) {
    for (const char* input : inputs) benchmark::DoNotOptimize(deinflect(input));
  }
  state.SetItemsProcessed(static_cast<int64_t>(static_cast<std::size_t>(state.iterations()) * std::size(inputs)));
}
BENCHMARK(BM_Deinflect)->Unit(benchmark::kMicrosecond);

// A 2,000-character text of everyday sentences, segmented whole.
void BM_Segment2000(benchmark::State& state) {
  const auto& d = dictionary();
  const std::string sentences =
      "私は昨日、新しい本を買いました。コーヒーを飲みながら新聞を読んでる。もう全部食べちゃった！"
      "政府は新しい経済政策を発表した。３時に駅で会いましょう。この部屋はとても静かです。";
  std::string text;
  while (codePointCount(text) + codePointCount(sentences) <= 2000) text += sentences;
  while (codePointCount(text) < 2000) text += "あ";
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
  for (const char* query : QUERIES) {
    benchmark::RegisterBenchmark((std::string("BM_Search/") + query).c_str(), BM_Search, query)
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();

// JavaScript bindings: few, coarse calls. Strings cross as UTF-8, hit lists as typed arrays.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "veltori/conjugate.h"
#include "veltori/deinflect.h"
#include "veltori/search.h"
#include "veltori/segment.h"
#include "veltori/store.h"
#include "veltori/study.h"
#include "veltori/text.h"
#include "veltori/utf8.h"

using emscripten::val;

namespace veltori::wasm {
namespace {

// The two files' bytes land here straight from the page, then move into the store.
std::string staged[2];

// The page's dictionary: replaced only by a load that succeeds. The module runs on one
// thread, so a plain pointer is enough.
std::shared_ptr<const LoadedDictionary> current;

val strings(const std::vector<std::string>& items) {
  val out = val::array();
  for (std::size_t n = 0; n < items.size(); ++n) out.set(n, items[n]);
  return out;
}

// Text that may begin with U+FEFF crosses as UTF-32: the UTF-8 path decodes with a
// TextDecoder, which would drop a leading byte-order mark.
std::wstring wide(const std::string& text) {
  const std::u32string cps = decodeUtf8(text);
  return std::wstring(cps.begin(), cps.end());
}

const DictionaryStore* storeOrNull() { return current ? &current->store : nullptr; }

bool validIndex(int idx) {
  const auto* store = storeOrNull();
  return store && idx >= 0 && static_cast<std::size_t>(idx) < store->entries.size();
}

// Reserves `size` bytes for file `kind` (0 word file, 1 kanji file) and returns their address.
std::uintptr_t stagingBuffer(int kind, std::size_t size) {
  std::string& buffer = staged[kind == 0 ? 0 : 1];
  buffer.assign(size, '\0');
  return reinterpret_cast<std::uintptr_t>(buffer.data());
}

// Builds store and index from the staged bytes; returns "" or the error message.
std::string loadStaged() {
  std::string word = std::move(staged[0]), kanji = std::move(staged[1]);
  staged[0].clear();
  staged[1].clear();
  auto built = buildDictionary(std::move(word), std::move(kanji));
  if (auto* error = std::get_if<LoadError>(&built)) return error->message;
  current = std::get<std::shared_ptr<const LoadedDictionary>>(std::move(built));
  return {};
}

val searchHits(const std::string& query) {
  const auto hits = current ? search(current->store, current->index, query) : std::vector<SearchHit>{};
  std::vector<std::int32_t> idx(hits.size());
  std::vector<double> score(hits.size());
  for (std::size_t n = 0; n < hits.size(); ++n) {
    idx[n] = hits[n].idx;
    score[n] = hits[n].score;
  }
  val out = val::object();
  out.set("idx", val::global("Int32Array").new_(emscripten::typed_memory_view(idx.size(), idx.data())));
  out.set("score", val::global("Float64Array").new_(emscripten::typed_memory_view(score.size(), score.data())));
  return out;
}

std::string entryJsonAt(int idx) {
  return validIndex(idx) ? std::string(entryJson(*storeOrNull(), idx)) : std::string();
}

std::string kanjiJsonOf(const std::string& character) {
  const auto* store = storeOrNull();
  return store ? std::string(kanjiJson(*store, character)) : std::string();
}

int indexOfId(double id) { return current ? indexOfEntryId(current->store, static_cast<EntryId>(id)) : -1; }

val wordOfTheDayOn(int year, int month, int day) {
  const auto hit = current ? wordOfTheDay(current->store, LocalDate{year, month, day}) : std::nullopt;
  if (!hit) return val::null();
  val out = val::object();
  out.set("idx", hit->idx);
  out.set("score", hit->score);
  return out;
}

val storeInfo() {
  const auto* store = storeOrNull();
  if (!store) return val::null();
  val out = val::object();
  out.set("entries", static_cast<double>(store->entries.size()));
  out.set("kanji", static_cast<double>(store->kanjiMap.size()));
  out.set("src", store->meta.src);
  out.set("updated", store->meta.updated);
  out.set("kanjiSrc", store->meta.kanjiSrc);
  return out;
}

val deinflectText(const std::string& text) { return strings(deinflect(text)); }

// The distinct kanji of a text, first appearance first (the engine's one kanji rule).
val kanjiIn(const std::string& text) {
  std::vector<std::string> found;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    if (!isKanji(nextCodePoint(text, pos))) continue;
    std::string character = text.substr(start, pos - start);
    if (std::find(found.begin(), found.end(), character) == found.end()) found.push_back(std::move(character));
  }
  return strings(found);
}

val conjugateWord(const std::string& word, const std::string& pos) {
  val out = val::array();
  const auto rows = conjugate(word, pos);
  for (std::size_t n = 0; n < rows.size(); ++n) {
    val row = val::object();
    row.set("name", rows[n].name);
    row.set("forms", strings(rows[n].forms));
    out.set(n, row);
  }
  return out;
}

// Tokens as plain objects: {text, begin, end, idx (-1 for no word), alternatives, base, inflection}.
val segmentText(const std::string& text) {
  val out = val::array();
  const auto tokens = current ? segment(current->store, current->index, text) : std::vector<SegmentToken>{};
  for (std::size_t n = 0; n < tokens.size(); ++n) {
    const auto& t = tokens[n];
    val token = val::object();
    token.set("text", t.text);
    token.set("begin", t.begin);
    token.set("end", t.end);
    token.set("idx", t.idx);
    val alternatives = val::array();
    for (std::size_t a = 0; a < t.alternatives.size(); ++a) alternatives.set(a, t.alternatives[a]);
    token.set("alternatives", alternatives);
    token.set("base", t.base);
    token.set("inflection", strings(t.inflection));
    out.set(n, token);
  }
  return out;
}

val cardFacesAt(int idx, const std::string& direction) {
  if (!validIndex(idx)) return val::null();
  const auto faces =
      cardFaces(storeOrNull()->entries[idx], direction == "cj" ? ReviewDirection::cj : ReviewDirection::jc);
  val back = val::object();
  back.set("reading", faces.back.reading);
  back.set("gloss", faces.back.gloss);
  back.set("eng", faces.back.eng);
  if (faces.back.ex) {
    val ex = val::object();
    ex.set("j", std::string(faces.back.ex->j));
    ex.set("z", std::string(faces.back.ex->z));
    ex.set("s", std::string(faces.back.ex->s));
    back.set("ex", ex);
  } else {
    back.set("ex", val::null());
  }
  val out = val::object();
  out.set("front", faces.front);
  out.set("back", back);
  return out;
}

// The entry's gloss line (first sense with a gloss: Chinese, else English); "" for a bad index.
// The gloss line of senses the page already holds ({c, e} records as stored): the page
// draws result rows without a round trip, and in the desktop host this engine has no data.
std::vector<std::string> glossTexts(const val& list) {
  std::vector<std::string> out;
  if (!list.isArray()) return out;
  const auto n = list["length"].as<unsigned>();
  for (unsigned i = 0; i < n; ++i) {
    const val item = list[i];
    out.push_back(item.isString() ? item.as<std::string>() : std::string());
  }
  return out;
}

std::string glossLineOfSenses(const val& senses) {
  if (!senses.isArray()) return {};
  const auto n = senses["length"].as<unsigned>();
  for (unsigned i = 0; i < n; ++i) {
    const auto chinese = glossTexts(senses[i]["c"]);
    const auto english = glossTexts(senses[i]["e"]);
    const std::vector<std::string_view> c(chinese.begin(), chinese.end());
    const std::vector<std::string_view> e(english.begin(), english.end());
    Sense sense;
    sense.c = c;
    sense.e = e;
    std::string line = senseGloss(sense);
    if (!line.empty()) return line;
  }
  return {};
}

std::string glossLineAt(int idx) { return validIndex(idx) ? glossLine(storeOrNull()->entries[idx]) : std::string(); }

val headwordAt(int idx, const std::string& query) {
  if (!validIndex(idx)) return val::null();
  const auto head = headwordOf(storeOrNull()->entries[idx], query);
  val out = val::object();
  out.set("word", head.word);
  out.set("others", strings(head.others));
  return out;
}

// Entry indexes in, CSV text out; indexes the store does not hold are skipped.
std::wstring ankiCsvFor(const val& indexes) {
  const auto list = emscripten::vecFromJSArray<int>(indexes);
  std::vector<const DictionaryEntry*> entries;
  entries.reserve(list.size());
  for (int idx : list) {
    if (validIndex(idx)) entries.push_back(&storeOrNull()->entries[idx]);
  }
  return wide(buildAnkiCsv(entries));
}

}  // namespace
}  // namespace veltori::wasm

EMSCRIPTEN_BINDINGS(veltori) {
  using namespace veltori;
  using namespace veltori::wasm;
  emscripten::function("stagingBuffer", &stagingBuffer);
  emscripten::function("loadStaged", &loadStaged);
  emscripten::function("search", &searchHits);
  emscripten::function("entryJson", &entryJsonAt);
  emscripten::function("kanjiJson", &kanjiJsonOf);
  emscripten::function("indexOfEntryId", &indexOfId);
  emscripten::function("wordOfTheDay", &wordOfTheDayOn);
  emscripten::function("storeInfo", &storeInfo);
  emscripten::function("toHiragana",
                       emscripten::optional_override([](const std::string& t) { return wide(toHiragana(t)); }));
  emscripten::function("toHalfWidth",
                       emscripten::optional_override([](const std::string& t) { return wide(toHalfWidth(t)); }));
  emscripten::function("toRomaji",
                       emscripten::optional_override([](const std::string& t) { return wide(toRomaji(t)); }));
  emscripten::function("foldLongVowels",
                       emscripten::optional_override([](const std::string& t) { return wide(foldLongVowels(t)); }));
  emscripten::function("normalizeQuery",
                       emscripten::optional_override([](const std::string& t) { return wide(normalizeQuery(t)); }));
  emscripten::function("deinflect", &deinflectText);
  emscripten::function("isConjugable",
                       emscripten::optional_override([](const std::string& pos) { return isConjugable(pos); }));
  emscripten::function("conjugate", &conjugateWord);
  emscripten::function("segment", &segmentText);
  emscripten::function("cardFaces", &cardFacesAt);
  emscripten::function("buildAnkiCsv", &ankiCsvFor);
  emscripten::function("headword", &headwordAt);
  emscripten::function("glossLine", &glossLineAt);
  emscripten::function("glossLineOf", &glossLineOfSenses);
  emscripten::function("kanjiIn", &kanjiIn);
  // The white-space set the whole program trims with (ideographic space and BOM included).
  emscripten::function("trimWhiteSpace",
                       emscripten::optional_override([](const std::string& t) { return wide(trimWhiteSpace(t)); }));
}

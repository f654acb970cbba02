/*
 * Generates deterministic JSON text in the shape the loader reads: word entries with written
 * forms, readings, senses and example sentences, and kanji records. Randomness comes from an Rng
 * with a fixed seed, created fresh in each syntheticWordFile call, so equal entry counts give
 * identical bytes every time. Entries are produced in six groups of falling ranking weight whose
 * sizes follow fixed percentages. The kanji file uses no randomness at all.
 */
#include "synthetic_data.h"

#include <cstdint>
#include <random>
#include <vector>

#include "veltori/utf8.h"

namespace veltori::bench {
namespace {

const std::vector<std::string> KANA = {
    "あ", "い", "う", "え", "お", "か", "き", "く", "け", "こ",   "さ",   "し",   "す", "せ", "そ", "た", "ち",
    "つ", "て", "と", "な", "に", "ぬ", "ね", "の", "は", "ひ",   "ふ",   "へ",   "ほ", "ま", "み", "む", "め",
    "も", "や", "ゆ", "よ", "ら", "り", "る", "れ", "ろ", "わ",   "ん",   "が",   "ぎ", "ぐ", "げ", "ご", "じ",
    "ず", "だ", "で", "ど", "ば", "び", "ぶ", "ぼ", "ぱ", "しょ", "きゃ", "ちゅ", "っ", "ー"};
const std::vector<std::string> WORDS = {"to eat", "water",   "hot",       "letter",   "study",
                                        "to go",  "person",  "time",      "house",    "big",
                                        "small",  "red",     "quickly",   "mountain", "river",
                                        "to see", "to buy",  "delicious", "Tokyo",    "car",
                                        "book",   "rain",    "snow",      "friend",   "(polite language)",
                                        "school", "teacher", "money",     "bright",   "to write"};
const std::vector<std::string> POS = {"n", "v1", "v5r", "v5k", "adj-i", "adj-na", "adv", "exp", "vs"};

struct Rng {
  std::mt19937 engine{20261216};
  // Uniform over 0 to n − 1; n must be at least 1.
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine); }
};

std::string ideographs(Rng& rng, int count) {
  std::string out;
  // Draws from 3,000 consecutive code points starting at 0x4E00.
  for (int n = 0; n < count; ++n) appendUtf8(out, static_cast<char32_t>(0x4E00 + rng.below(3000)));
  return out;
}

std::string kana(Rng& rng, int count, bool katakana) {
  std::string out;
  for (int n = 0; n < count; ++n) out += KANA[static_cast<std::size_t>(rng.below(static_cast<int>(KANA.size())))];
  if (!katakana) return out;
  std::u32string cps = decodeUtf8(out);
  for (auto& cp : cps) {
    // Adding 0x60 moves each hiragana code point in this range to its katakana counterpart; ー lies
    // outside the range and is kept as it is.
    if (cp >= 0x3041 && cp <= 0x3096) cp += 0x60;
  }
  return encodeUtf8(cps);
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

std::string syntheticWordFile(int entries) {
  Rng rng;
  std::string out = R"({"v":1,"src":"synthetic","updated":"2026-12-16","entries":[)";
  const int weights[] = {46, 42, 38, 36, 34, 32};
  const int share[] = {3, 3, 7, 69, 7, 11};  // percent per weight, shaped like the real file
  int produced = 0;
  for (int group = 0; group < 6; ++group) {
    // With 22,000 entries the first five groups get 660, 660, 1,540, 15,180 and 1,540, and the
    // last takes the remainder, 2,420, so integer rounding never loses an entry.
    const int count = group == 5 ? entries - produced : entries * share[group] / 100;
    for (int n = 0; n < count; ++n, ++produced) {
      if (produced > 0) out += ",";
      // On average one entry in five has no written form, and half of those get a katakana
      // reading.
      const bool kanaOnly = rng.below(5) == 0;
      const bool katakana = kanaOnly && rng.below(2) == 0;
      // Ids step by 37 from 1000000, so they are distinct and ascending.
      out += R"({"i":)" + std::to_string(1000000 + produced * 37) + R"(,"k":[)";
      if (!kanaOnly) out += quoted(ideographs(rng, 1 + rng.below(3)) + (rng.below(2) ? kana(rng, 1, false) : ""));
      out += R"(],"r":[)" + quoted(kana(rng, 2 + rng.below(4), katakana)) + R"(],"s":[)";
      const int senses = 1 + rng.below(3);
      for (int s = 0; s < senses; ++s) {
        if (s > 0) out += ",";
        out += R"({"p":[")" + POS[static_cast<std::size_t>(rng.below(static_cast<int>(POS.size())))] + R"("],"c":[)" +
               quoted(ideographs(rng, 2)) + "," + quoted(ideographs(rng, 2)) + R"(],"e":[)";
        const int glosses = 1 + rng.below(3);
        for (int g = 0; g < glosses; ++g)
          out += (g ? "," : "") + quoted(WORDS[static_cast<std::size_t>(rng.below(static_cast<int>(WORDS.size())))]);
        out += R"(],"m":[]})";
      }
      out += R"(],"w":)" + std::to_string(weights[group]);
      // Every entry carries the same two example sentences.
      out += R"(,"x":[{"j":"例文です。","z":"例句。","s":"l"},{"j":"二つ目の例文。","z":"第二个例句。","s":"l"}]})";
    }
  }
  return out + "]}";
}

std::string syntheticKanjiFile(int records) {
  std::string out = R"({"v":1,"src":"synthetic","updated":"2026-12-16","kanji":[)";
  for (int n = 0; n < records; ++n) {
    if (n > 0) out += ",";
    std::string c;
    appendUtf8(c, static_cast<char32_t>(0x4E00 + n));
    // Record n holds code point 0x4E00 + n, so characters are distinct; stroke counts cycle
    // through 1–30 and radicals through 1–214.
    out += R"({"c":")" + c + R"(","on":["カン"],"kun":["かん"],"m":["meaning"],"s":)" + std::to_string(1 + n % 30) +
           R"(,"rad":)" + std::to_string(1 + n % 214) + "}";
  }
  return out + "]}";
}

}  // namespace veltori::bench

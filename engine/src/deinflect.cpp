#include "veltori/deinflect.h"

#include <algorithm>

#include "veltori/text.h"
#include "veltori/utf8.h"

namespace veltori {
namespace {

using Text = std::u32string;
using Candidates = std::vector<Text>;

bool endsWith(const Text& s, std::u32string_view suffix) { return std::u32string_view(s).ends_with(suffix); }

Text dropLast(const Text& s) { return s.empty() ? s : s.substr(0, s.size() - 1); }

Text lastOf(const Text& s) { return s.empty() ? Text() : s.substr(s.size() - 1); }

bool inRow(const Text& kana, KanaRow row) {
  return KANA_ROWS[static_cast<int>(row)].find(kana) != std::u32string_view::npos;
}

// The kana in the same column of `row`; callers check membership first.
Text shift(const Text& kana, KanaRow row) {
  for (const auto& candidate : KANA_ROWS) {
    const auto column = candidate.find(kana);
    if (column != std::u32string_view::npos) return Text(1, KANA_ROWS[static_cast<int>(row)][column]);
  }
  return Text();
}

void lastIToU(const Text& s, Candidates& out) {
  const Text last = lastOf(s);
  if (inRow(last, KanaRow::i)) out.push_back(dropLast(s) + shift(last, KanaRow::u));
}

void lastAToU(const Text& s, Candidates& out) {
  const Text last = lastOf(s);
  if (inRow(last, KanaRow::a)) out.push_back(dropLast(s) + shift(last, KanaRow::u));
}

void lastEToU(const Text& s, Candidates& out) {
  const Text last = lastOf(s);
  if (inRow(last, KanaRow::e)) out.push_back(dropLast(s) + shift(last, KanaRow::u));
}

void teStemCandidates(const Text& s, std::u32string_view marker, Candidates& out) {
  const Text stem = dropLast(s);
  if (endsWith(s, U"っ")) {
    for (const char32_t* ending : {U"う", U"く", U"つ", U"る", U"む", U"ぶ"}) out.push_back(stem + ending);
  } else if (endsWith(s, U"い")) {
    out.push_back(stem + U"く");
    if (marker == U"だ" || marker == U"で") out.push_back(stem + U"ぐ");
  } else if (endsWith(s, U"ん")) {
    for (const char32_t* ending : {U"む", U"ぶ", U"ぬ"}) out.push_back(stem + ending);
  }
}

void teFormCandidates(const Text& s, std::u32string_view marker, Candidates& out) {
  out.push_back(s + U"る");
  lastIToU(s, out);
  teStemCandidates(s, marker, out);
  if (s == U"し") out.push_back(U"する");
  if (s == U"い") out.push_back(U"いう");
  if (s == U"こ") {
    out.push_back(U"くる");
    out.push_back(U"来る");
  }
}

void negativeCandidates(const Text& s, Candidates& out) {
  out.push_back(s + U"る");
  lastAToU(s, out);
  if (s == U"し") out.push_back(U"する");
  if (s == U"せ") out.push_back(U"する");
  if (s == U"こ") {
    out.push_back(U"くる");
    out.push_back(U"来る");
  }
  if (s == U"来") {
    out.push_back(U"来る");
    out.push_back(U"くる");
  }
}

void volitionalCandidates(const Text& s, Candidates& out) {
  const Text last = lastOf(s);
  if (inRow(last, KanaRow::o)) out.push_back(dropLast(s) + shift(last, KanaRow::u));
  out.push_back(s + U"る");
  if (s == U"し") out.push_back(U"する");
  if (s == U"こ") {
    out.push_back(U"くる");
    out.push_back(U"来る");
  }
}

void plusRu(const Text& s, Candidates& out) { out.push_back(s + U"る"); }
void plusI(const Text& s, Candidates& out) { out.push_back(s + U"い"); }
void itself(const Text& s, Candidates& out) { out.push_back(s); }
void politeCandidates(const Text& s, Candidates& out) {
  plusRu(s, out);
  lastIToU(s, out);
}
void causativeCandidates(const Text& s, Candidates& out) {
  plusRu(s, out);
  lastAToU(s, out);
}
void suruCandidates(const Text& s, Candidates& out) {
  out.push_back(s + U"する");
  out.push_back(s);
}
void kuruCandidates(const Text&, Candidates& out) {
  out.push_back(U"来る");
  out.push_back(U"くる");
}
void excessiveCandidates(const Text& s, Candidates& out) {
  if (endsWith(s, U"さ")) out.push_back(dropLast(s) + U"い");
}

struct Rule {
  std::u32string_view suffix;
  void (*candidates)(const Text& stem, Candidates& out);
};

// Every matching rule applies, in this order.
const Rule DEINFLECT_RULES[] = {
    {U"じゃなくて", itself},
    {U"ではなくて", itself},
    {U"じゃなかった", itself},
    {U"ではなかった", itself},
    {U"じゃない", itself},
    {U"ではない", itself},
    {U"でした", itself},
    {U"だった", itself},
    {U"すぎる", excessiveCandidates},
    {U"すぎ", excessiveCandidates},
    {U"そう", plusI},
    {U"ませんでした", politeCandidates},
    {U"なければ", negativeCandidates},
    {U"なかった", negativeCandidates},
    {U"なくて", negativeCandidates},
    {U"ましたら", politeCandidates},
    {U"ました", politeCandidates},
    {U"ません", politeCandidates},
    {U"ませ", politeCandidates},
    {U"ます", politeCandidates},
    {U"させて", causativeCandidates},
    {U"させる", causativeCandidates},
    {U"せる",
     [](const Text& s, Candidates& out) {
       lastAToU(s, out);
       if (endsWith(s, U"さ")) out.push_back(U"する");
     }},
    {U"れた", causativeCandidates},
    {U"れる",
     [](const Text& s, Candidates& out) {
       plusRu(s, out);
       lastEToU(s, out);
       if (endsWith(s, U"さ")) out.push_back(U"する");
     }},
    {U"られる", causativeCandidates},
    {U"たい", politeCandidates},
    {U"たがる", politeCandidates},
    {U"たら", [](const Text& s, Candidates& out) { teFormCandidates(s, U"た", out); }},
    {U"たり", [](const Text& s, Candidates& out) { teFormCandidates(s, U"た", out); }},
    {U"しよう", suruCandidates},
    {U"します", suruCandidates},
    {U"しません", suruCandidates},
    {U"しなかった", suruCandidates},
    {U"しなくて", suruCandidates},
    {U"しない", suruCandidates},
    {U"して", suruCandidates},
    {U"した", suruCandidates},
    {U"れば",
     [](const Text& s, Candidates& out) {
       plusRu(s, out);
       lastEToU(s, out);
       if (s == U"す") out.push_back(U"する");
       if (s == U"く") {
         out.push_back(U"くる");
         out.push_back(U"来る");
       }
       if (endsWith(s, U"け")) out.push_back(dropLast(s) + U"い");
     }},
    {U"ば",
     [](const Text& s, Candidates& out) {
       lastEToU(s, out);
       if (endsWith(s, U"け")) out.push_back(dropLast(s) + U"い");
     }},
    {U"ましょう", politeCandidates},
    {U"よう", volitionalCandidates},
    {U"おう", volitionalCandidates},
    {U"ろ", plusRu},
    {U"ない", negativeCandidates},
    {U"ています",
     [](const Text& s, Candidates& out) { teFormCandidates(endsWith(s, U"て") ? dropLast(s) : s, U"て", out); }},
    {U"でいます",
     [](const Text& s, Candidates& out) { teFormCandidates(endsWith(s, U"で") ? dropLast(s) : s, U"で", out); }},
    {U"て", [](const Text& s, Candidates& out) { teFormCandidates(s, U"て", out); }},
    {U"た", [](const Text& s, Candidates& out) { teFormCandidates(s, U"た", out); }},
    {U"だ", [](const Text& s, Candidates& out) { teFormCandidates(s, U"だ", out); }},
    {U"で", [](const Text& s, Candidates& out) { teFormCandidates(s, U"で", out); }},
    {U"かった", plusI},
    {U"くて", plusI},
    {U"くない", plusI},
    {U"くなかった", plusI},
    {U"く", plusI},
    {U"的に", itself},
    {U"な", [](const Text& s, Candidates& out) { if (s.size() >= 2) out.push_back(s); }},
    {U"に", [](const Text& s, Candidates& out) { if (s.size() >= 2) out.push_back(s); }},
    {U"来い", kuruCandidates},
    {U"こい", kuruCandidates},
    {U"来た", kuruCandidates},
    {U"来て", kuruCandidates},
    {U"来ない", kuruCandidates},
    {U"来ます", kuruCandidates},
    {U"来れば", kuruCandidates},
    {U"来よう", kuruCandidates},
    {U"きた", kuruCandidates},
};
static_assert(std::size(DEINFLECT_RULES) == 68);

struct Special {
  std::u32string_view query;
  std::u32string_view first, second;
};
const Special DEINFLECT_SPECIAL[] = {
    {U"きた", U"来る", U"くる"}, {U"来た", U"来る", U"くる"}, {U"した", U"する", U""},
    {U"して", U"する", U""},     {U"しない", U"する", U""},   {U"しよう", U"する", U""},
};

void addDistinct(std::vector<Text>& list, Text candidate) {
  if (std::find(list.begin(), list.end(), candidate) == list.end()) list.push_back(std::move(candidate));
}

}  // namespace

std::vector<std::string> deinflect(std::string_view text) {
  const Text n = decodeUtf8(trimWhiteSpace(text));
  if (n.size() < 2) return {};
  std::vector<Text> result;
  for (const auto& special : DEINFLECT_SPECIAL) {
    if (n == special.query) {
      addDistinct(result, Text(special.first));
      if (!special.second.empty()) addDistinct(result, Text(special.second));
    }
  }
  Candidates candidates;
  for (const auto& rule : DEINFLECT_RULES) {
    if (!endsWith(n, rule.suffix)) continue;
    const Text stem = n.substr(0, n.size() - rule.suffix.size());
    if (stem.empty()) continue;
    candidates.clear();
    rule.candidates(stem, candidates);
    for (auto& candidate : candidates) {
      if (!candidate.empty() && candidate != n) addDistinct(result, std::move(candidate));
    }
  }
  const Text last = lastOf(n);
  if (inRow(last, KanaRow::e)) addDistinct(result, dropLast(n) + shift(last, KanaRow::u));
  if (n.size() >= 3 && last == U"う") {
    const Text before = n.substr(n.size() - 2, 1);
    if (inRow(before, KanaRow::o)) {
      const Text base = n.substr(0, n.size() - 2);
      addDistinct(result, base + shift(before, KanaRow::u));
      addDistinct(result, base + U"る");
    }
  }
  std::vector<std::string> out;
  out.reserve(result.size());
  for (const auto& candidate : result) out.push_back(encodeUtf8(candidate));
  return out;
}

}  // namespace veltori

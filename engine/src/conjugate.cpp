// Conjugation tables: the forms a learner looks up for a verb or adjective, built from
// its kana (or written) form and its JMdict part-of-speech code.
//
// The code decides the class (godan, ichidan, する, 来る, ずる, i- and na-adjectives); a
// code that says nothing about conjugation falls back to the word's shape. Each class
// has one rows function listing its rows in the order the table shows them; a godan verb
// moves its last kana along the kana rows (書く: 書か, 書き, 書け, 書こ), and the few verbs
// with an irregularity of their own (行く, 問う, ある, the honorifics in -aru) are named
// by their code. Row names are the table's own labels.
#include "veltori/conjugate.h"

#include "veltori/text.h"
#include "veltori/utf8.h"

namespace veltori {
namespace {

// The tables there are: one per conjugation pattern.
enum class ConjugationClass { none, iAdjective, naAdjective, kuru, suru, zuru, ichidan, godan };

// Godan verbs whose code names an irregularity of their own.
enum class GodanKind { plain, iku, uSpecial, aru, rI };

bool endsWithAny(std::string_view t, std::initializer_list<std::string_view> endings) {
  for (auto ending : endings) {
    if (t.ends_with(ending)) return true;
  }
  return false;
}

// Classes decided by the word's shape alone, for codes that say nothing about conjugation.
ConjugationClass classifyByShape(std::string_view t) {
  if (t == "くる" || t == "来る") return ConjugationClass::kuru;
  if (t.ends_with("する")) return ConjugationClass::suru;
  if (endsWithAny(t, {"いる", "える"}) && codePointCount(t) >= 3) return ConjugationClass::ichidan;
  if (endsWithAny(t, {"う", "く", "す", "つ", "ぬ", "ぶ", "む", "る", "ぐ", "ず", "づ"}))
    return ConjugationClass::godan;
  return ConjugationClass::none;
}

// The code wins over the shape; only codes that name no class fall back to it.
ConjugationClass classify(std::string_view t, std::string_view n) {
  if (n.starts_with("adj-i")) return ConjugationClass::iAdjective;
  if (n.starts_with("adj-na")) return ConjugationClass::naAdjective;
  if (n == "vk") return ConjugationClass::kuru;
  if (n.starts_with("vs")) return ConjugationClass::suru;
  if (n == "vz") return ConjugationClass::zuru;
  if (n == "v1" || n == "v1-s") return ConjugationClass::ichidan;
  if (n.starts_with("v5")) return ConjugationClass::godan;
  // 得る (うる) conjugates in modern Japanese as the ichidan える.
  if ((n == "v2a-s" || n == "v-unspec") && (t == "うる" || t == "える")) return ConjugationClass::ichidan;
  // Classical and unspecified classes have no modern table worth showing.
  if (n.starts_with("v2") || n.starts_with("v4") || n == "vn" || n == "vr" || n == "v-unspec") {
    return ConjugationClass::none;
  }
  return classifyByShape(t);
}

// The godan irregularity a code names (v5k-s is 行く, v5u-s 問う, v5aru the honorifics, v5r-i ある).
GodanKind godanKind(std::string_view n) {
  if (n == "v5k-s") return GodanKind::iku;
  if (n == "v5u-s") return GodanKind::uSpecial;
  if (n == "v5aru") return GodanKind::aru;
  if (n == "v5r-i") return GodanKind::rI;
  return GodanKind::plain;
}

std::string withoutLast(std::string_view t) { return std::string(t.substr(0, t.size() - lastChar(t).size())); }

// `t` without `suffix` when it ends with it, else `t`.
std::string withoutSuffix(std::string_view t, std::string_view suffix) {
  return std::string(t.ends_with(suffix) ? t.substr(0, t.size() - suffix.size()) : t);
}

using Rows = std::vector<ConjugationRow>;

void add(Rows& out, const char* name, std::string form) { out.push_back({name, {std::move(form)}}); }

// The rows a learner looks for beyond the basic ones, shared by every verb class.
void addVerbExtras(Rows& out, const std::string& masuStem, const std::string& negativeStem,
                   const std::string& conditional, const std::string& past) {
  add(out, "礼貌否定", masuStem + "ません");
  add(out, "礼貌过去", masuStem + "ました");
  add(out, "过去否定", negativeStem + "なかった");
  add(out, "假定形（ば）", conditional);
  add(out, "条件形（たら）", past + "ら");
}

// i-adjectives conjugate on the stem without the final い (高い: 高かった, 高くない).
Rows iAdjectiveRows(const std::string& t, std::string_view n) {
  // いい and its compounds (かっこいい) conjugate on よい.
  const bool ii = n == "adj-ix" && t.ends_with("いい");
  const std::string base = ii ? withoutSuffix(t, "いい") + "よい" : t;
  const std::string p = withoutLast(base);
  // ない and よい keep さ before そう; other adjectives drop the い.
  const bool withSa = base == "ない" || base.ends_with("よい");
  Rows out;
  add(out, "过去", p + "かった");
  add(out, "否定", p + "くない");
  add(out, "て形", p + "くて");
  add(out, "副词", p + "く");
  add(out, "样态", p + (withSa ? "さそう" : "そう"));
  add(out, "名词化", p + "さ");
  add(out, "过去否定", p + "くなかった");
  add(out, "假定形（ば）", p + "ければ");
  add(out, "条件形（たら）", p + "かったら");
  return out;
}

// na-adjectives take the copula's forms after the word itself (静かだった, 静かに).
Rows naAdjectiveRows(const std::string& t) {
  Rows out;
  add(out, "过去", t + "だった");
  add(out, "否定", t + "じゃない");
  add(out, "副词", t + "に");
  add(out, "样态", t + "そう");
  add(out, "で形", t + "で");
  add(out, "过去否定", t + "じゃなかった");
  add(out, "假定形（なら）", t + "なら");
  add(out, "条件形（たら）", t + "だったら");
  return out;
}

// Whatever precedes くる or 来る (ついてくる) stays in front of the 来 forms.
Rows kuruRows(const std::string& t) {
  const std::string p = t.ends_with("来る") ? withoutSuffix(t, "来る") : withoutSuffix(t, "くる");
  const std::string k = p + "来";
  Rows out;
  add(out, "ます", k + "ます");
  add(out, "て形", k + "て");
  add(out, "た形", k + "た");
  add(out, "ない形", k + "ない");
  add(out, "可能", k + "られる");
  add(out, "被动", k + "られる");
  add(out, "使役", k + "させる");
  add(out, "意志", k + "よう");
  add(out, "命令", k + "い");
  addVerbExtras(out, k, k, k + "れば", k + "た");
  return out;
}

// する and the nouns and stems before it (勉強する: 勉強します, 勉強できる).
Rows suruRows(const std::string& t, std::string_view n) {
  const std::string p = withoutSuffix(t, "する");
  // 愛する, 達する: the potential is 愛せる; できる belongs to する and to nouns with する.
  const bool soundChange = n == "vs-s" && !p.empty();
  Rows out;
  add(out, "ます", p + "します");
  add(out, "て形", p + "して");
  add(out, "た形", p + "した");
  add(out, "ない形", p + "しない");
  add(out, "可能", p + (soundChange ? "せる" : "できる"));
  add(out, "被动", p + "される");
  add(out, "使役", p + "させる");
  add(out, "意志", p + "しよう");
  out.push_back({"命令", {p + "しろ", p + "せよ"}});
  addVerbExtras(out, p + "し", p + "し", p + "すれば", p + "した");
  return out;
}

// Ichidan rows on the stem p; `conditional` is the ば form, `imperative` the 命令 form.
Rows ichidanRows(const std::string& p, const std::string& conditional, const std::string& imperative) {
  Rows out;
  add(out, "ます", p + "ます");
  add(out, "て形", p + "て");
  add(out, "た形", p + "た");
  add(out, "ない形", p + "ない");
  add(out, "可能", p + "られる");
  add(out, "被动", p + "られる");
  add(out, "使役", p + "させる");
  add(out, "意志", p + "よう");
  add(out, "命令", imperative);
  addVerbExtras(out, p, p, conditional, p + "た");
  return out;
}

// Te- and ta-endings after the sound change of a godan ending.
std::pair<std::string, std::string> godanTeTa(std::string_view last, GodanKind kind) {
  if (kind == GodanKind::iku) return {"って", "った"};
  if (kind == GodanKind::uSpecial) return {"うて", "うた"};
  if (last == "う" || last == "つ" || last == "る") return {"って", "った"};
  if (last == "く") return {"いて", "いた"};
  if (last == "ぐ") return {"いで", "いだ"};
  if (last == "ぬ" || last == "ぶ" || last == "む") return {"んで", "んだ"};
  if (last == "す") return {"して", "した"};
  return {"", ""};
}

// Godan verbs: the last kana moves along its column (a, i, e, o rows), te and ta follow
// the sound change of that kana.
Rows godanRows(const std::string& t, GodanKind kind) {
  const std::string last = lastChar(t);
  const std::string stem = withoutLast(t);
  const auto rowStem = [&](KanaRow row) {
    const auto shifted = shiftKanaRow(last, row);
    return shifted ? stem + *shifted : t;
  };
  const std::string a = rowStem(KanaRow::a), e = rowStem(KanaRow::e);
  // なさる, くださる, いらっしゃる, おっしゃる: い where other る verbs have り.
  const std::string i = kind == GodanKind::aru ? stem + "い" : rowStem(KanaRow::i);
  // The volitional of a verb in う is formed with お (かおう), not with the を of the kana row.
  const std::string o = last == "う" ? stem + "お" : rowStem(KanaRow::o);
  const auto [teEnding, taEnding] = godanTeTa(last, kind);
  const std::string te = teEnding.empty() ? i + "て" : stem + teEnding;
  const std::string ta = taEnding.empty() ? i + "た" : stem + taEnding;
  // ある has the negative ない and no potential or passive of its own.
  const std::string negative = kind == GodanKind::rI ? withoutSuffix(t, "ある") : a;

  Rows out;
  add(out, "ます", i + "ます");
  add(out, "て形", te);
  add(out, "た形", ta);
  add(out, "ない形", negative + "ない");
  if (kind != GodanKind::rI) {
    add(out, "可能", e + "る");
    add(out, "被动", a + "れる");
  }
  add(out, "使役", a + "せる");
  add(out, "意志", o + "う");
  add(out, "命令", kind == GodanKind::aru ? i : e);
  addVerbExtras(out, i, negative, e + "ば", ta);
  return out;
}

}  // namespace

bool isConjugable(std::string_view pos) {
  return pos.starts_with("v") || pos.starts_with("adj-i") || pos.starts_with("adj-na");
}

std::vector<ConjugationRow> conjugate(std::string_view word, std::string_view pos) {
  const std::string t(word);
  if (t.empty()) return {};
  switch (classify(t, pos)) {
    case ConjugationClass::iAdjective:
      return iAdjectiveRows(t, pos);
    case ConjugationClass::naAdjective:
      return naAdjectiveRows(t);
    case ConjugationClass::kuru:
      return kuruRows(t);
    case ConjugationClass::suru:
      return suruRows(t, pos);
    case ConjugationClass::zuru: {
      // 信ずる conjugates as the ichidan 信じる, except for the ば form.
      const std::string p = withoutSuffix(t, "ずる");
      return ichidanRows(p + "じ", p + "ずれば", p + "じろ");
    }
    case ConjugationClass::ichidan: {
      const std::string p = t == "うる" ? "え" : withoutLast(t);
      // くれる (v1-s) has the imperative くれ.
      return ichidanRows(p, p + "れば", p + (pos == "v1-s" ? "" : "ろ"));
    }
    case ConjugationClass::godan:
      return godanRows(t, godanKind(pos));
    case ConjugationClass::none:
      break;
  }
  return {};
}

}  // namespace veltori

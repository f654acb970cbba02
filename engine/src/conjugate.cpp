#include "veltori/conjugate.h"

#include "veltori/text.h"
#include "veltori/utf8.h"

namespace veltori {
namespace {

enum class ConjugationClass { none, iAdjective, naAdjective, kuru, suru, ichidan, godan };

bool endsWithAny(std::string_view t, std::initializer_list<std::string_view> endings) {
  for (auto ending : endings) {
    if (t.ends_with(ending)) return true;
  }
  return false;
}

ConjugationClass classify(std::string_view t, std::string_view n) {
  if (n.starts_with("adj-i")) return ConjugationClass::iAdjective;
  if (n.starts_with("adj-na")) return ConjugationClass::naAdjective;
  if (n == "vk" || t == "くる" || t == "来る") return ConjugationClass::kuru;
  if (n.starts_with("vs") || t.ends_with("する")) return ConjugationClass::suru;
  if (n == "v1" || n == "vz" || (endsWithAny(t, {"いる", "える"}) && codePointCount(t) >= 3)) {
    return ConjugationClass::ichidan;
  }
  if (n.starts_with("v5") ||
      endsWithAny(t, {"う", "く", "す", "つ", "ぬ", "ぶ", "む", "る", "ぐ", "ず", "づ"})) {
    return ConjugationClass::godan;
  }
  return ConjugationClass::none;
}

std::string withoutLast(std::string_view t) { return std::string(t.substr(0, t.size() - lastChar(t).size())); }

std::vector<ConjugationRow> rows(std::initializer_list<std::pair<const char*, std::vector<std::string>>> list) {
  std::vector<ConjugationRow> out;
  out.reserve(list.size());
  for (const auto& [name, forms] : list) out.push_back({name, forms});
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
    case ConjugationClass::iAdjective: {
      const std::string p = withoutLast(t);
      return rows({{"过去", {p + "かった"}},
                   {"否定", {p + "くない"}},
                   {"て形", {p + "くて"}},
                   {"副词", {p + "く"}},
                   {"样态", {p + "さそう"}},
                   {"名词化", {p + "さ"}}});
    }
    case ConjugationClass::naAdjective:
      return rows({{"过去", {t + "だった"}},
                   {"否定", {t + "じゃない"}},
                   {"副词", {t + "に"}},
                   {"样态", {t + "そう"}},
                   {"で形", {t + "で"}}});
    case ConjugationClass::kuru:
      return rows({{"ます", {"来ます"}},
                   {"て形", {"来て"}},
                   {"た形", {"来た"}},
                   {"ない形", {"来ない"}},
                   {"可能", {"来られる"}},
                   {"被动", {"来られる"}},
                   {"使役", {"来させる"}},
                   {"意志", {"来よう"}},
                   {"命令", {"来い"}}});
    case ConjugationClass::suru: {
      const std::string p = t.ends_with("する") ? t.substr(0, t.size() - std::string_view("する").size()) : t;
      return rows({{"ます", {p + "します"}},
                   {"て形", {p + "して"}},
                   {"た形", {p + "した"}},
                   {"ない形", {p + "しない"}},
                   {"可能", {p + "できる"}},
                   {"被动", {p + "される"}},
                   {"使役", {p + "させる"}},
                   {"意志", {p + "しよう"}},
                   {"命令", {p + "しろ", p + "せよ"}}});
    }
    case ConjugationClass::ichidan: {
      const std::string p = withoutLast(t);
      return rows({{"ます", {p + "ます"}},
                   {"て形", {p + "て"}},
                   {"た形", {p + "た"}},
                   {"ない形", {p + "ない"}},
                   {"可能", {p + "られる"}},
                   {"被动", {p + "られる"}},
                   {"使役", {p + "させる"}},
                   {"意志", {p + "よう"}},
                   {"命令", {p + "ろ"}}});
    }
    case ConjugationClass::godan: {
      const std::string last = lastChar(t);
      const std::string stem = withoutLast(t);
      const auto rowStem = [&](KanaRow row) {
        const auto shifted = shiftKanaRow(last, row);
        return shifted ? stem + *shifted : t;
      };
      const std::string a = rowStem(KanaRow::a), i = rowStem(KanaRow::i), e = rowStem(KanaRow::e),
                        o = rowStem(KanaRow::o);
      const bool endsInU = lastChar(i) == "い";
      const std::string te = endsInU ? stem + "って" : i + "て";
      const std::string ta = endsInU ? stem + "った" : i + "た";
      return rows({{"ます", {i + "ます"}},
                   {"て形", {te}},
                   {"た形", {ta}},
                   {"ない形", {a + "ない"}},
                   {"可能", {e + "る"}},
                   {"被动", {a + "れる"}},
                   {"使役", {a + "せる"}},
                   {"意志", {o + "う"}},
                   {"命令", {e}}});
    }
    case ConjugationClass::none:
      break;
  }
  return {};
}

}  // namespace veltori

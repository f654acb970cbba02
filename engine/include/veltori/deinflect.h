// Candidate dictionary forms for conjugated input, most likely first.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace veltori {

// The candidates of the single rule pass come first, in their fixed order; the forms
// found by chaining rules (stacked and colloquial endings) follow from `firstChained`,
// each with the number of rules applied (`steps`, one per chained candidate).
struct Deinflection {
  std::vector<std::string> forms;
  std::size_t firstChained = 0;
  std::vector<int> steps;
};

Deinflection deinflectAll(std::string_view text);

// Word classes of a chained form, as bits of `ChainedForm::wordClass`.
enum : unsigned {
  CLASS_ICHIDAN = 1,
  CLASS_GODAN = 2,
  CLASS_SURU = 4,
  CLASS_KURU = 8,
  CLASS_ZURU = 16,
  CLASS_ADJECTIVE = 32,
  CLASS_NOUN = 128,  // noun or na-adjective before する or the copula
};

// The forms the chained rules reach from `text` (no first pass, no whitespace folding),
// nearest first: the form, its steps, its word class and what each ending meant, from
// the dictionary form outwards (食べさせられた → 食べる: 使役, 被动, 过去).
struct ChainedForm {
  std::string form;
  int steps = 0;
  unsigned wordClass = 0;
  std::vector<std::string_view> labels;  // static texts
};
// With `changedWithin`, only the forms that differ from `text` somewhere in its first
// `changedWithin` bytes (a reader wants endings that reach back into a known stem).
std::vector<ChainedForm> deinflectChained(std::string_view text, std::size_t changedWithin = std::string_view::npos);

// Whether any chained rule ends the way `text` does: when not, deinflectChained(text) is
// empty. Cheap, so a caller trying many spans can skip most of them.
bool mayDeinflectChained(std::string_view text);

// Kanji that begin a verb following another verb's stem as an auxiliary (上がり続ける,
// 読み始める): an inflected form may run on past kana into one of them.
inline constexpr std::u32string_view STEM_AUXILIARY_KANJI = U"続始終出直";
std::vector<std::string> deinflect(std::string_view text);  // deinflectAll(text).forms

// The single pass alone, each candidate with what the ending that first made it means
// (食べました → 食べる, 礼貌过去), for tests and tools.
struct RuleForm {
  std::string form;
  std::string_view label;  // static text
};
std::vector<RuleForm> deinflectSingle(std::string_view text);

}  // namespace veltori

// Deinflection: the dictionary forms a conjugated word may come from.
//
// Two passes, kept apart because search ranks them differently.
//
// The single pass (SINGLE_RULES) applies every rule whose ending matches, once, to the
// whole text and lists candidates in rule order: cheap and predictable, it finds most
// words. A rule is a row of data: the inflected ending, the forms made from what precedes
// it (the stem), what the ending means and the word classes the result may have. The
// forms are short shared lists (MASU_STEM, TE_FORM, ...), each entry one way to rebuild a
// dictionary form: add a text to the stem, move the stem's last kana to the u-row, swap
// the stem's ending, or a fixed word when the stem is exactly some text (し → する). Rules
// guess freely: most candidates name no word, and that costs less than missing one.
//
// The chained pass (buildChainRules) walks rule after rule, each row an inflected ending,
// the ending that replaces it, the word classes the inflected form may have and the class
// the result has, so stacked endings unwind in order (食べさせられた → 食べさせられる →
// 食べさせる → 食べる) and a rule applies only where the grammar allows it. Candidates are
// not checked against the dictionary here: search and segmentation keep those that name
// an entry.
#include "veltori/deinflect.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <unordered_map>

#include "veltori/text.h"
#include "veltori/utf8.h"

namespace veltori {
namespace {

using Text = std::u32string;
using Candidates = std::vector<Text>;

bool endsWith(const Text& s, std::u32string_view suffix) { return std::u32string_view(s).ends_with(suffix); }

Text dropLast(const Text& s) { return s.empty() ? s : s.substr(0, s.size() - 1); }

// `s` with its last kana moved from row `from` to row `to` (書き → 書く), when it is in `from`.
void addShiftedLast(const Text& s, KanaRow from, KanaRow to, Candidates& out) {
  if (s.empty() || !inKanaRow(s.back(), from)) return;
  if (const auto shifted = shiftKanaRow(s.back(), to)) out.push_back(dropLast(s) + *shifted);
}

// Word classes: of a dictionary form the single pass may reach, and in the chained pass.
enum WordClass : std::uint16_t {
  V1 = 1,          // ichidan verb
  V5 = 2,          // godan verb
  VS = 4,          // する verb
  VK = 8,          // 来る
  VZ = 16,         // ずる verb
  ADJ = 32,        // i-adjective, also what ない and たい endings make
  TE = 64,         // te-form, which auxiliaries like いる, おく, しまう attach to
  NOUN = 128,      // noun or na-adjective stem; nothing inflects further from it
  TERMINAL = 256,  // a form nothing else is built on: only the query itself has this class
};
constexpr std::uint16_t ANY_CLASS = 0xFFFF;
constexpr std::uint16_t VERB = V1 | V5 | VS | VK;

// One way to rebuild a dictionary form from the stem before a rule's ending.
enum class Make : std::uint8_t {
  append,      // stem + text (食べ → 食べる)
  shift,       // the stem's last kana moved from `row` to the u-row (書き → 書く)
  swapEnd,     // a stem ending in `end`: that ending replaced by text (読ん → 読む)
  ifStemIs,    // the stem is exactly `end`: text alone (し → する)
  ifStemEnds,  // a stem ending in `end`: text alone (勉強さ → する)
  fixed,       // text alone, whatever the stem (持って来た → 来る)
};

struct Form {
  Make make;
  std::u32string_view end;
  std::u32string_view text;
  KanaRow row = KanaRow::u;
};

constexpr Form append(std::u32string_view text) { return {Make::append, U"", text, KanaRow::u}; }
constexpr Form shift(KanaRow row) { return {Make::shift, U"", U"", row}; }
constexpr Form swapEnd(std::u32string_view end, std::u32string_view text) {
  return {Make::swapEnd, end, text, KanaRow::u};
}
constexpr Form ifStemIs(std::u32string_view stem, std::u32string_view text) {
  return {Make::ifStemIs, stem, text, KanaRow::u};
}
constexpr Form ifStemEnds(std::u32string_view end, std::u32string_view text) {
  return {Make::ifStemEnds, end, text, KanaRow::u};
}
constexpr Form fixed(std::u32string_view text) { return {Make::fixed, U"", text, KanaRow::u}; }

// The shared lists of forms.
constexpr Form SAME[] = {append(U"")};
constexpr Form PLUS_I[] = {append(U"い")};  // adjective stems: 高 → 高い
constexpr Form PLUS_RU[] = {append(U"る")};
// The stem before ます, たい, たがる: an ichidan stem (食べ) or a godan i-row stem (書き).
constexpr Form MASU_STEM[] = {append(U"る"), shift(KanaRow::i)};
// The stem before the causative and passive: an ichidan stem or a godan a-row stem (書か).
constexpr Form A_STEM[] = {append(U"る"), shift(KanaRow::a)};
constexpr Form EXCESSIVE[] = {swapEnd(U"さ", U"い")};  // なさすぎる → ない
constexpr Form SURU_NOUN[] = {append(U"する"), append(U"")};
constexpr Form KURU[] = {fixed(U"来る"), fixed(U"くる")};
constexpr Form NEGATIVE[] = {append(U"る"),
                             shift(KanaRow::a),
                             ifStemIs(U"し", U"する"),
                             ifStemIs(U"せ", U"する"),
                             ifStemIs(U"こ", U"くる"),
                             ifStemIs(U"こ", U"来る"),
                             ifStemIs(U"来", U"来る"),
                             ifStemIs(U"来", U"くる")};
constexpr Form VOLITIONAL[] = {shift(KanaRow::o), append(U"る"), ifStemIs(U"し", U"する"), ifStemIs(U"こ", U"くる"),
                               ifStemIs(U"こ", U"来る")};
// The te- and ta-form stem: ichidan, godan i-row, and the sound changes (っ, い, ん).
constexpr Form TE_FORM[] = {
    append(U"る"),
    shift(KanaRow::i),
    swapEnd(U"っ", U"う"),
    swapEnd(U"っ", U"く"),
    swapEnd(U"っ", U"つ"),
    swapEnd(U"っ", U"る"),
    swapEnd(U"っ", U"む"),
    swapEnd(U"っ", U"ぶ"),
    swapEnd(U"い", U"く"),
    swapEnd(U"ん", U"む"),
    swapEnd(U"ん", U"ぶ"),
    swapEnd(U"ん", U"ぬ"),
    ifStemIs(U"し", U"する"),
    ifStemIs(U"い", U"いう"),
    ifStemIs(U"こ", U"くる"),
    ifStemIs(U"こ", U"来る"),
};
constexpr bool sameForm(const Form& a, const Form& b) {
  return a.make == b.make && a.end == b.end && a.text == b.text && a.row == b.row;
}

// `rows` with `extra` added right after the row equal to `after`; the order of rows is the
// order of the candidates they make.
template <std::size_t N>
constexpr std::array<Form, N + 1> withRowAfter(const Form (&rows)[N], const Form& after, const Form& extra) {
  std::array<Form, N + 1> out{};
  std::size_t n = 0;
  for (const Form& row : rows) {
    out[n++] = row;
    if (sameForm(row, after)) out[n++] = extra;
  }
  return out;
}

// Before で and だ, an い may also stand for ぐ (泳いだ).
constexpr auto DE_FORM = withRowAfter(TE_FORM, swapEnd(U"い", U"く"), swapEnd(U"い", U"ぐ"));
// せる after a godan a-row stem (書かせる), or させる read as the causative of する.
constexpr Form CAUSATIVE[] = {shift(KanaRow::a), ifStemEnds(U"さ", U"する")};
// れる after an ichidan stem, a potential e-row stem (書け), or される.
constexpr Form PASSIVE[] = {append(U"る"), shift(KanaRow::e), ifStemEnds(U"さ", U"する")};
constexpr Form REBA[] = {append(U"る"),
                         shift(KanaRow::e),
                         ifStemIs(U"す", U"する"),
                         ifStemIs(U"く", U"くる"),
                         ifStemIs(U"く", U"来る"),
                         swapEnd(U"け", U"い")};
constexpr Form BA[] = {shift(KanaRow::e), swapEnd(U"け", U"い")};

// What a rule asks of the stem besides being non-empty.
enum class Stem : std::uint8_t {
  any,
  twoOrMore,   // at least two characters: a single kana before な or に is a particle
  dropMarker,  // a て or で before the ending, as the ending's own first character, goes too
};

struct Rule {
  std::u32string_view suffix;
  std::span<const Form> forms;
  const char* label;    // what the ending means, as the reader shows it
  std::uint16_t types;  // word classes the dictionary form may have
  Stem stem;
};

// Every matching rule applies, in this order.
const Rule SINGLE_RULES[] = {
    {U"じゃなくて", SAME, "否定", NOUN, Stem::any},
    {U"ではなくて", SAME, "否定", NOUN, Stem::any},
    {U"じゃなかった", SAME, "过去否定", NOUN, Stem::any},
    {U"ではなかった", SAME, "过去否定", NOUN, Stem::any},
    {U"じゃない", SAME, "否定", NOUN, Stem::any},
    {U"ではない", SAME, "否定", NOUN, Stem::any},
    {U"でした", SAME, "过去", NOUN, Stem::any},
    {U"だった", SAME, "过去", NOUN, Stem::any},
    {U"すぎる", EXCESSIVE, "过度", ADJ, Stem::any},
    {U"すぎ", EXCESSIVE, "过度", ADJ, Stem::any},
    {U"そう", PLUS_I, "样态", ADJ, Stem::any},
    {U"ませんでした", MASU_STEM, "礼貌过去否定", V1 | V5, Stem::any},
    {U"なければ", NEGATIVE, "否定假定", VERB, Stem::any},
    {U"なかった", NEGATIVE, "过去否定", VERB, Stem::any},
    {U"なくて", NEGATIVE, "否定", VERB, Stem::any},
    {U"ましたら", MASU_STEM, "礼貌条件", V1 | V5, Stem::any},
    {U"ました", MASU_STEM, "礼貌过去", V1 | V5, Stem::any},
    {U"ません", MASU_STEM, "礼貌否定", V1 | V5, Stem::any},
    {U"ませ", MASU_STEM, "礼貌", V1 | V5, Stem::any},
    {U"ます", MASU_STEM, "礼貌", V1 | V5, Stem::any},
    {U"させて", A_STEM, "使役", V1 | V5, Stem::any},
    {U"させる", A_STEM, "使役", V1 | V5, Stem::any},
    {U"せる", CAUSATIVE, "使役", V5 | VS, Stem::any},
    {U"れた", A_STEM, "被动过去", V1 | V5, Stem::any},
    {U"れる", PASSIVE, "被动/可能", V1 | V5 | VS, Stem::any},
    {U"られる", A_STEM, "被动/可能", V1 | V5, Stem::any},
    {U"たい", MASU_STEM, "愿望", V1 | V5, Stem::any},
    {U"たがる", MASU_STEM, "愿望", V1 | V5, Stem::any},
    {U"たら", TE_FORM, "条件", VERB, Stem::any},
    {U"たり", TE_FORM, "列举", VERB, Stem::any},
    {U"しよう", SURU_NOUN, "意志", VS | NOUN, Stem::any},
    {U"します", SURU_NOUN, "礼貌", VS | NOUN, Stem::any},
    {U"しません", SURU_NOUN, "礼貌否定", VS | NOUN, Stem::any},
    {U"しなかった", SURU_NOUN, "过去否定", VS | NOUN, Stem::any},
    {U"しなくて", SURU_NOUN, "否定", VS | NOUN, Stem::any},
    {U"しない", SURU_NOUN, "否定", VS | NOUN, Stem::any},
    {U"して", SURU_NOUN, "て形", VS | NOUN, Stem::any},
    {U"した", SURU_NOUN, "过去", VS | NOUN, Stem::any},
    {U"れば", REBA, "假定", VERB | ADJ, Stem::any},
    {U"ば", BA, "假定", V5 | ADJ, Stem::any},
    {U"ましょう", MASU_STEM, "礼貌意志", V1 | V5, Stem::any},
    {U"よう", VOLITIONAL, "意志", VERB, Stem::any},
    {U"おう", VOLITIONAL, "意志", VERB, Stem::any},
    {U"ろ", PLUS_RU, "命令", V1, Stem::any},
    {U"ない", NEGATIVE, "否定", VERB, Stem::any},
    {U"ています", TE_FORM, "进行", VERB, Stem::dropMarker},
    {U"でいます", DE_FORM, "进行", VERB, Stem::dropMarker},
    {U"て", TE_FORM, "て形", VERB, Stem::any},
    {U"た", TE_FORM, "过去", VERB, Stem::any},
    {U"だ", DE_FORM, "过去", VERB, Stem::any},
    {U"で", DE_FORM, "て形", VERB, Stem::any},
    {U"かった", PLUS_I, "过去", ADJ, Stem::any},
    {U"くて", PLUS_I, "て形", ADJ, Stem::any},
    {U"くない", PLUS_I, "否定", ADJ, Stem::any},
    {U"くなかった", PLUS_I, "过去否定", ADJ, Stem::any},
    {U"く", PLUS_I, "副词", ADJ, Stem::any},
    {U"的に", SAME, "副词", NOUN, Stem::any},
    {U"な", SAME, "连体", NOUN, Stem::twoOrMore},
    {U"に", SAME, "副词", NOUN, Stem::twoOrMore},
    {U"来い", KURU, "命令", VK, Stem::any},
    {U"こい", KURU, "命令", VK, Stem::any},
    {U"来た", KURU, "过去", VK, Stem::any},
    {U"来て", KURU, "て形", VK, Stem::any},
    {U"来ない", KURU, "否定", VK, Stem::any},
    {U"来ます", KURU, "礼貌", VK, Stem::any},
    {U"来れば", KURU, "假定", VK, Stem::any},
    {U"来よう", KURU, "意志", VK, Stem::any},
    {U"きた", KURU, "过去", VK, Stem::any},
};

// The candidates `form` makes from `stem`, if any.
void make(const Form& form, const Text& stem, Candidates& out) {
  switch (form.make) {
    case Make::append:
      out.push_back(stem);
      out.back() += form.text;
      break;
    case Make::shift:
      addShiftedLast(stem, form.row, KanaRow::u, out);
      break;
    case Make::swapEnd:
      if (endsWith(stem, form.end)) {
        out.emplace_back(stem, 0, stem.size() - form.end.size());
        out.back() += form.text;
      }
      break;
    case Make::ifStemIs:
      if (stem == form.end) out.emplace_back(form.text);
      break;
    case Make::ifStemEnds:
      if (endsWith(stem, form.end)) out.emplace_back(form.text);
      break;
    case Make::fixed:
      out.emplace_back(form.text);
      break;
  }
}

// Whole words the single pass puts first, before any rule.
struct Special {
  std::u32string_view query;
  std::u32string_view first, second;
  const char* label;
};
const Special DEINFLECT_SPECIAL[] = {
    {U"きた", U"来る", U"くる", "过去"}, {U"来た", U"来る", U"くる", "过去"}, {U"した", U"する", U"", "过去"},
    {U"して", U"する", U"", "て形"},     {U"しない", U"する", U"", "否定"},   {U"しよう", U"する", U"", "意志"},
};

// Adds `candidate` unless listed already; with `labels`, keeps `label` beside it.
void addDistinct(std::vector<Text>& list, Text candidate, std::vector<const char*>* labels = nullptr,
                 const char* label = "") {
  if (std::find(list.begin(), list.end(), candidate) != list.end()) return;
  list.push_back(std::move(candidate));
  if (labels != nullptr) labels->push_back(label);
}

// Chained deinflection. Each rule turns an inflected ending into a dictionary ending and
// says which word class the inflected form itself belongs to (`in`) and which class the
// result belongs to (`out`). A rule may follow another only when it accepts the class
// the other produced; the query itself may be of any class. So 食べさせられた goes
// た→る (a v1 verb 食べさせられる), られる→る (食べさせる), させる→る (食べる).
struct ChainRule {
  Text in, out;
  std::uint16_t accepts;   // classes the inflected form may have
  std::uint16_t result;    // class of the deinflected form
  int cost = 1;            // steps counted: more for readings that are rarely the right one
  const char* label = "";  // what the ending means, as the reader shows it
};

std::size_t utf8Length(char32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

bool startsInRow(const Text& s, KanaRow row) { return !s.empty() && inKanaRow(s[0], row); }

// The meaning of an inflected ending, from its longest telling suffix.
const char* labelOf(const Text& in, const Text& out) {
  static const std::pair<std::u32string_view, const char*> BY_SUFFIX[] = {
      {U"続ける", "持续"},       {U"つづける", "持续"},
      {U"始める", "开始"},       {U"はじめる", "开始"},
      {U"出す", "开始"},         {U"だす", "开始"},
      {U"終わる", "完成"},       {U"おわる", "完成"},
      {U"終える", "完成"},       {U"おえる", "完成"},
      {U"直す", "重做"},         {U"なおす", "重做"},
      {U"ください", "请求"},     {U"ませんでした", "礼貌过去否定"},
      {U"ましょう", "礼貌意志"}, {U"ましたら", "礼貌条件"},
      {U"ました", "礼貌过去"},   {U"ません", "礼貌否定"},
      {U"まして", "礼貌"},       {U"ます", "礼貌"},
      {U"ませ", "礼貌"},         {U"させる", "使役"},
      {U"される", "被动"},       {U"られる", "被动/可能"},
      {U"できる", "可能"},       {U"なさい", "命令"},
      {U"なさる", "尊敬"},       {U"すぎる", "过度"},
      {U"ながら", "同时"},       {U"ている", "进行"},
      {U"でいる", "进行"},       {U"てる", "进行"},
      {U"でる", "进行"},         {U"ておく", "预先"},
      {U"でおく", "预先"},       {U"とく", "预先"},
      {U"どく", "预先"},         {U"てしまう", "完了"},
      {U"でしまう", "完了"},     {U"ちゃう", "完了"},
      {U"じゃう", "完了"},       {U"ちまう", "完了"},
      {U"じまう", "完了"},       {U"てある", "存续"},
      {U"ていく", "趋向"},       {U"でいく", "趋向"},
      {U"てくる", "趋向"},       {U"でくる", "趋向"},
      {U"てみる", "尝试"},       {U"でみる", "尝试"},
      {U"てあげる", "授受"},     {U"であげる", "授受"},
      {U"てくれる", "授受"},     {U"でくれる", "授受"},
      {U"てもらう", "授受"},     {U"でもらう", "授受"},
      {U"ていただく", "授受"},   {U"でいただく", "授受"},
      {U"てくださる", "授受"},   {U"でくださる", "授受"},
      {U"てください", "请求"},   {U"でください", "请求"},
      {U"じゃなくて", "否定"},   {U"ではなくて", "否定"},
      {U"じゃない", "否定"},     {U"ではない", "否定"},
      {U"ない", "否定"},         {U"ずに", "否定"},
      {U"ず", "否定"},           {U"ては", "条件"},
      {U"では", "条件"},         {U"ちゃ", "条件"},
      {U"じゃ", "条件"},         {U"ても", "让步"},
      {U"でも", "让步"},         {U"たら", "条件"},
      {U"だら", "条件"},         {U"たり", "列举"},
      {U"だり", "列举"},         {U"でした", "过去"},
      {U"た", "过去"},           {U"だ", "过去"},
      {U"て", "て形"},           {U"で", "て形"},
      {U"れば", "假定"},         {U"ば", "假定"},
      {U"なら", "假定"},         {U"たい", "愿望"},
      {U"そう", "样态"},         {U"れる", "被动/可能"},
      {U"せる", "使役"},         {U"よう", "意志"},
      {U"ろ", "命令"},           {U"せよ", "命令"},
      {U"さい", "命令"},         {U"しゃい", "命令"},
      {U"くなる", "变化"},       {U"く", "副词"},
      {U"に", "目的"},           {U"さ", "名词化"},
      {U"な", "连体"},           {U"です", "礼貌"},
  };
  if (out.empty()) return "";  // the noun or stem before する or the copula
  if (in.size() == 2 && in[1] == U'る' && startsInRow(in, KanaRow::e)) return "可能";
  if (in.size() == 2 && in[1] == U'う' && startsInRow(in, KanaRow::o)) return "意志";
  if (in.size() == 2 && in[1] == U'う' && in[0] == U'お') return "意志";
  if (in == U"て" || in == U"で") return "て形";
  if (in.size() == 1 && startsInRow(in, KanaRow::e)) return "命令";
  for (const auto& [suffix, label] : BY_SUFFIX) {
    if (std::u32string_view(in).ends_with(suffix)) return label;
  }
  return "";
}

constexpr std::u32string_view POLITE_ENDINGS[] = {U"ます",     U"ました",   U"ません", U"ませんでした",
                                                  U"ましょう", U"ましたら", U"ませ"};

struct GodanColumn {
  std::u32string_view u, i, a, e, o, te, ta;
};
constexpr GodanColumn GODAN_COLUMNS[] = {
    {U"う", U"い", U"わ", U"え", U"お", U"って", U"った"}, {U"く", U"き", U"か", U"け", U"こ", U"いて", U"いた"},
    {U"ぐ", U"ぎ", U"が", U"げ", U"ご", U"いで", U"いだ"}, {U"す", U"し", U"さ", U"せ", U"そ", U"して", U"した"},
    {U"つ", U"ち", U"た", U"て", U"と", U"って", U"った"}, {U"ぬ", U"に", U"な", U"ね", U"の", U"んで", U"んだ"},
    {U"ぶ", U"び", U"ば", U"べ", U"ぼ", U"んで", U"んだ"}, {U"む", U"み", U"ま", U"め", U"も", U"んで", U"んだ"},
    {U"る", U"り", U"ら", U"れ", U"ろ", U"って", U"った"},
};

std::vector<ChainRule> buildChainRules() {
  std::vector<ChainRule> rules;
  const auto add = [&](std::u32string_view in, std::u32string_view out, std::uint16_t accepts, std::uint16_t result,
                       int cost = 1) {
    rules.push_back({Text(in), Text(out), accepts, result, cost, labelOf(Text(in), Text(out))});
  };
  const auto cat = [](std::u32string_view a, std::u32string_view b) { return Text(a) + Text(b); };

  // Ichidan endings after the stem; ずる verbs take them after じ.
  struct Ending {
    Text in;
    std::uint16_t accepts;
  };
  std::vector<Ending> ichidan = {
      {U"ない", ADJ},      {U"ず", TERMINAL},   {U"ずに", TERMINAL},   {U"た", TERMINAL}, {U"て", TE},
      {U"たら", TERMINAL}, {U"たり", TERMINAL}, {U"られる", V1},       {U"させる", V1},   {U"れる", V1},
      {U"よう", TERMINAL}, {U"ろ", TERMINAL},   {U"れば", TERMINAL},   {U"たい", ADJ},    {U"なさい", TERMINAL},
      {U"そう", TERMINAL}, {U"すぎる", V1},     {U"ながら", TERMINAL}, {U"まして", TE},
  };
  for (auto p : POLITE_ENDINGS) ichidan.push_back({Text(p), TERMINAL});
  for (const auto& e : ichidan) {
    add(e.in, U"る", e.accepts, V1);
    add(cat(U"じ", e.in), U"ずる", e.accepts, VZ);
  }
  // Verbs that follow the stem as auxiliaries (上がり続ける, 読み始める, 書き直す), and the
  // stem before ください after an honorific お (お待ちください).
  const std::pair<std::u32string_view, std::uint16_t> stemAuxiliaries[] = {
      {U"続ける", V1}, {U"つづける", V1}, {U"始める", V1},         {U"はじめる", V1}, {U"終える", V1},
      {U"おえる", V1}, {U"終わる", V5},   {U"おわる", V5},         {U"出す", V5},     {U"だす", V5},
      {U"直す", V5},   {U"なおす", V5},   {U"ください", TERMINAL},
  };
  for (const auto& [aux, accepts] : stemAuxiliaries) add(aux, U"る", accepts, V1);
  // 見に行く: the stem before a verb of motion; rarely what a word ending in に is.
  add(U"に", U"る", TERMINAL, V1, 2);
  add(U"ずれば", U"ずる", TERMINAL, VZ);

  // 行く before the regular columns: the one く verb with っ.
  for (std::u32string_view stem : {U"行", U"い", U"ゆ"}) {
    add(cat(stem, U"って"), cat(stem, U"く"), TE, V5);
    add(cat(stem, U"った"), cat(stem, U"く"), TERMINAL, V5);
    add(cat(stem, U"ったら"), cat(stem, U"く"), TERMINAL, V5);
  }
  for (const auto& c : GODAN_COLUMNS) {
    for (auto p : POLITE_ENDINGS) add(cat(c.i, p), c.u, TERMINAL, V5);
    add(cat(c.i, U"まして"), c.u, TE, V5);
    add(cat(c.i, U"たい"), c.u, ADJ, V5);
    add(cat(c.i, U"なさい"), c.u, TERMINAL, V5);
    add(cat(c.i, U"そう"), c.u, TERMINAL, V5);
    add(cat(c.i, U"すぎる"), c.u, V1, V5);
    add(cat(c.i, U"ながら"), c.u, TERMINAL, V5);
    add(cat(c.i, U"に"), c.u, TERMINAL, V5, 2);
    for (const auto& [aux, accepts] : stemAuxiliaries) add(cat(c.i, aux), c.u, accepts, V5);
    add(cat(c.a, U"ない"), c.u, ADJ, V5);
    add(cat(c.a, U"ず"), c.u, TERMINAL, V5);
    add(cat(c.a, U"ずに"), c.u, TERMINAL, V5);
    add(cat(c.a, U"れる"), c.u, V1, V5);
    add(cat(c.a, U"せる"), c.u, V1, V5);
    // 書かされる: the short causative-passive, read after the passive of 書かす.
    if (c.u != U"す") add(cat(c.a, U"される"), c.u, V1, V5, 2);
    add(cat(c.e, U"る"), c.u, V1, V5);  // potential
    add(cat(c.e, U"ば"), c.u, TERMINAL, V5);
    add(c.e, c.u, TERMINAL, V5);  // imperative
    add(cat(c.o, U"う"), c.u, TERMINAL, V5);
    add(c.te, c.u, TE, V5);
    add(c.ta, c.u, TERMINAL, V5);
    add(cat(c.ta, U"ら"), c.u, TERMINAL, V5);
    add(cat(c.ta, U"り"), c.u, TERMINAL, V5);
  }
  // 問う, the honorific verbs in -aru, ある.
  add(U"うて", U"う", TE, V5);
  add(U"うた", U"う", TERMINAL, V5);
  add(U"うたら", U"う", TERMINAL, V5);
  for (auto p : POLITE_ENDINGS) add(cat(U"い", p), U"る", TERMINAL, V5);
  add(U"さい", U"さる", TERMINAL, V5);
  add(U"しゃい", U"しゃる", TERMINAL, V5);
  add(U"ない", U"ある", ADJ, V5);
  // 得る (うる) conjugates on え.
  add(U"える", U"うる", V1, NOUN);

  // する, and the noun or stem it follows.
  std::vector<Ending> suru = {
      {U"しない", ADJ},    {U"せず", TERMINAL},   {U"せずに", TERMINAL}, {U"した", TERMINAL},
      {U"して", TE},       {U"したら", TERMINAL}, {U"したり", TERMINAL}, {U"される", V1},
      {U"させる", V1},     {U"できる", V1},       {U"しよう", TERMINAL}, {U"しろ", TERMINAL},
      {U"せよ", TERMINAL}, {U"すれば", TERMINAL}, {U"したい", ADJ},      {U"しなさい", TERMINAL},
      {U"せる", V1},       {U"さない", ADJ},      {U"なさる", V5},       {U"しそう", TERMINAL},
      {U"しまして", TE},
  };
  for (auto p : POLITE_ENDINGS) suru.push_back({cat(U"し", p), TERMINAL});
  for (const auto& e : suru) add(e.in, U"する", e.accepts, VS);
  // The noun before する: after the verb itself (愛 after 愛する).
  add(U"する", U"", VS, NOUN, 3);

  // 来る in kanji and in kana.
  std::vector<std::pair<Text, std::uint16_t>> kuru = {{U"て", TE},         {U"た", TERMINAL}, {U"たら", TERMINAL},
                                                      {U"たり", TERMINAL}, {U"たい", ADJ},    {U"まして", TE}};
  for (auto p : POLITE_ENDINGS) kuru.push_back({Text(p), TERMINAL});
  for (const auto& [e, accepts] : kuru) {
    add(cat(U"来", e), U"来る", accepts, VK);
    add(cat(U"き", e), U"くる", accepts, VK);
  }
  const std::pair<std::u32string_view, std::uint16_t> kuruNai[] = {
      {U"ない", ADJ}, {U"ず", TERMINAL}, {U"られる", V1}, {U"させる", V1}, {U"よう", TERMINAL}, {U"い", TERMINAL}};
  for (const auto& [e, accepts] : kuruNai) {
    add(cat(U"来", e), U"来る", accepts, VK);
    add(cat(U"こ", e), U"くる", accepts, VK);
  }
  add(U"来れば", U"来る", TERMINAL, VK);
  add(U"くれば", U"くる", TERMINAL, VK);

  // Auxiliaries after the te-form.
  const std::tuple<std::u32string_view, std::u32string_view, std::uint16_t> auxiliaries[] = {
      {U"ている", U"て", V1},
      {U"でいる", U"で", V1},
      {U"てる", U"て", V1},
      {U"でる", U"で", V1},
      {U"ておく", U"て", V5},
      {U"でおく", U"で", V5},
      {U"とく", U"て", V5},
      {U"どく", U"で", V5},
      {U"てしまう", U"て", V5},
      {U"でしまう", U"で", V5},
      {U"ちゃう", U"て", V5},
      {U"じゃう", U"で", V5},
      {U"ちまう", U"て", V5},
      {U"じまう", U"で", V5},
      {U"てある", U"て", V5},
      {U"ていく", U"て", V5},
      {U"でいく", U"で", V5},
      {U"てくる", U"て", VK},
      {U"でくる", U"で", VK},
      {U"てみる", U"て", V1},
      {U"でみる", U"で", V1},
      {U"てあげる", U"て", V1},
      {U"であげる", U"で", V1},
      {U"てくれる", U"て", V1},
      {U"でくれる", U"で", V1},
      {U"てもらう", U"て", V5},
      {U"でもらう", U"で", V5},
      {U"ていただく", U"て", V5},
      {U"でいただく", U"で", V5},
      {U"てくださる", U"て", V5},
      {U"でくださる", U"で", V5},
      {U"てください", U"て", TERMINAL},
      {U"でください", U"で", TERMINAL},
      {U"ては", U"て", TERMINAL},
      {U"では", U"で", TERMINAL},
      {U"ちゃ", U"て", TERMINAL},
      {U"じゃ", U"で", TERMINAL},
      {U"ても", U"て", TERMINAL},
      {U"でも", U"で", TERMINAL},
  };
  for (const auto& [in, out, accepts] : auxiliaries) add(in, out, accepts, TE);

  // i-adjectives, and いい on its stem よ.
  const std::pair<std::u32string_view, std::uint16_t> adjective[] = {
      {U"かった", TERMINAL}, {U"かったら", TERMINAL}, {U"かったり", TERMINAL}, {U"くて", TE},
      {U"くない", ADJ},      {U"く", TERMINAL},       {U"ければ", TERMINAL},   {U"さ", TERMINAL},
      {U"そう", TERMINAL},   {U"さそう", TERMINAL},   {U"すぎる", V1},         {U"くなる", V5},
  };
  for (const auto& [e, accepts] : adjective) {
    add(e, U"い", accepts, ADJ);
    add(cat(U"よ", e), U"いい", accepts, ADJ);
  }
  // The negative te-form of verbs (撮らないでください).
  add(U"ないで", U"ない", TE, ADJ);

  // The copula after nouns and na-adjectives.
  const std::pair<std::u32string_view, std::uint16_t> copula[] = {
      {U"だった", TERMINAL},     {U"だったら", TERMINAL},   {U"じゃない", ADJ},  {U"ではない", ADJ},
      {U"なら", TERMINAL},       {U"で", TERMINAL},         {U"に", TERMINAL},   {U"な", TERMINAL},
      {U"そう", TERMINAL},       {U"でした", TERMINAL},     {U"です", TERMINAL}, {U"だ", TERMINAL},
      {U"じゃなくて", TERMINAL}, {U"ではなくて", TERMINAL},
  };
  for (const auto& [e, accepts] : copula) add(e, U"", accepts, NOUN);
  return rules;
}

// Rules grouped by the last two characters of their inflected ending (a one-character
// ending under its character alone), each group in rule order.
struct ChainRuleTable {
  std::vector<ChainRule> rules;
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> byEnding;

  static std::uint64_t ending(char32_t beforeLast, char32_t last) {
    return (static_cast<std::uint64_t>(beforeLast) << 32) | last;
  }
  const std::vector<std::uint32_t>* group(char32_t beforeLast, char32_t last) const {
    const auto found = byEnding.find(ending(beforeLast, last));
    return found == byEnding.end() ? nullptr : &found->second;
  }
};

const ChainRuleTable& chainRules() {
  static const ChainRuleTable table = [] {
    ChainRuleTable t;
    t.rules = buildChainRules();
    for (std::uint32_t n = 0; n < t.rules.size(); ++n) {
      const Text& in = t.rules[n].in;
      t.byEnding[ChainRuleTable::ending(in.size() >= 2 ? in[in.size() - 2] : 0, in.back())].push_back(n);
    }
    return t;
  }();
  return table;
}

constexpr std::size_t CHAIN_MAX_TERMS = 96;
constexpr int CHAIN_MAX_STEPS = 6;

struct ChainTerm {
  Text text;
  std::uint16_t wordClass;
  int steps;
  int parent;                       // index of the term it came from, -1 for the query
  const ChainRule* rule = nullptr;  // the rule that made it
};

// Every form reachable from the query by chained rules, nearest first.
std::vector<ChainTerm> chainTerms(const Text& n) {
  std::vector<ChainTerm> terms;
  terms.reserve(CHAIN_MAX_TERMS);
  terms.push_back({n, ANY_CLASS, 0, -1, nullptr});
  const ChainRuleTable& table = chainRules();
  std::vector<std::uint32_t> matching;
  Text next;  // reused: most candidates are dropped as already known
  for (std::size_t at = 0; at < terms.size() && terms.size() < CHAIN_MAX_TERMS; ++at) {
    if (terms[at].steps >= CHAIN_MAX_STEPS || terms[at].text.empty()) continue;
    // The rules whose ending can match, in rule order.
    const Text& text = terms[at].text;
    const auto* one = table.group(0, text.back());
    const auto* two = text.size() >= 2 ? table.group(text[text.size() - 2], text.back()) : nullptr;
    matching.clear();
    if (one != nullptr) matching.insert(matching.end(), one->begin(), one->end());
    if (two != nullptr) matching.insert(matching.end(), two->begin(), two->end());
    if (one != nullptr && two != nullptr)
      std::inplace_merge(matching.begin(), matching.begin() + std::ssize(*one), matching.end());
    for (std::uint32_t r : matching) {
      const ChainRule& rule = table.rules[r];
      const ChainTerm& term = terms[at];
      if ((rule.accepts & term.wordClass) == 0 || !endsWith(term.text, rule.in)) continue;
      next.assign(term.text, 0, term.text.size() - rule.in.size());
      next += rule.out;
      if (next.empty() || next == n) continue;
      const bool known = std::any_of(terms.begin(), terms.end(), [&](const ChainTerm& t) {
        return t.text == next && (t.wordClass & rule.result) == rule.result;
      });
      if (known) continue;
      const int steps = term.steps + rule.cost;
      terms.push_back({next, rule.result, steps, static_cast<int>(at), &rule});
      if (terms.size() >= CHAIN_MAX_TERMS) break;
    }
  }
  return terms;
}

std::vector<std::pair<Text, int>> chainedCandidates(const Text& n) {
  const std::vector<ChainTerm> terms = chainTerms(n);
  std::vector<std::pair<Text, int>> out;
  for (std::size_t k = 1; k < terms.size(); ++k) {
    const bool seen = std::any_of(out.begin(), out.end(), [&](const auto& o) { return o.first == terms[k].text; });
    if (!seen) out.emplace_back(terms[k].text, terms[k].steps);
  }
  return out;
}

// The first pass: every rule once over the whole text. With `labels`, what the ending
// that first made each candidate means.
std::vector<Text> ruleCandidates(const Text& n, std::vector<const char*>* labels = nullptr) {
  std::vector<Text> result;
  for (const auto& special : DEINFLECT_SPECIAL) {
    if (n == special.query) {
      addDistinct(result, Text(special.first), labels, special.label);
      if (!special.second.empty()) addDistinct(result, Text(special.second), labels, special.label);
    }
  }
  Candidates candidates;
  Text stem;
  for (const auto& rule : SINGLE_RULES) {
    if (!endsWith(n, rule.suffix)) continue;
    stem.assign(n, 0, n.size() - rule.suffix.size());
    if (stem.empty() || (rule.stem == Stem::twoOrMore && stem.size() < 2)) continue;
    if (rule.stem == Stem::dropMarker && stem.back() == rule.suffix.front()) stem.pop_back();
    candidates.clear();
    for (const Form& form : rule.forms) make(form, stem, candidates);
    for (auto& candidate : candidates) {
      if (!candidate.empty() && candidate != n) addDistinct(result, std::move(candidate), labels, rule.label);
    }
  }
  // An imperative (書け), and a volitional in -ou (書こう).
  candidates.clear();
  addShiftedLast(n, KanaRow::e, KanaRow::u, candidates);
  const std::size_t imperatives = candidates.size();
  if (n.size() >= 3 && n.back() == U'う') {
    const Text base = n.substr(0, n.size() - 1);
    if (inKanaRow(base.back(), KanaRow::o)) {
      addShiftedLast(base, KanaRow::o, KanaRow::u, candidates);
      candidates.push_back(dropLast(base) + U"る");
    }
  }
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    addDistinct(result, std::move(candidates[k]), labels, k < imperatives ? "命令" : "意志");
  }
  return result;
}

}  // namespace

Deinflection deinflectAll(std::string_view text) {
  Deinflection out;
  const Text n = decodeUtf8(trimWhiteSpace(text));
  if (n.size() < 2) return out;
  std::vector<Text> result = ruleCandidates(n);
  out.firstChained = result.size();
  for (auto& [candidate, steps] : chainedCandidates(n)) {
    if (std::find(result.begin(), result.end(), candidate) != result.end()) continue;
    result.push_back(std::move(candidate));
    out.steps.push_back(steps);
  }
  out.forms.reserve(result.size());
  for (const auto& candidate : result) out.forms.push_back(encodeUtf8(candidate));
  return out;
}

std::vector<std::string> deinflect(std::string_view text) { return deinflectAll(text).forms; }

std::vector<RuleForm> deinflectSingle(std::string_view text) {
  std::vector<RuleForm> out;
  const Text n = decodeUtf8(trimWhiteSpace(text));
  if (n.size() < 2) return out;
  std::vector<const char*> labels;
  const std::vector<Text> forms = ruleCandidates(n, &labels);
  for (std::size_t k = 0; k < forms.size(); ++k) out.push_back({encodeUtf8(forms[k]), labels[k]});
  return out;
}

bool mayDeinflectChained(std::string_view text) {
  // The last two code points, read backwards over UTF-8 continuation bytes; reading the
  // whole ending of each rule costs more than it saves.
  char32_t last = 0, beforeLast = 0;
  std::size_t end = text.size();
  for (char32_t* cp : {&last, &beforeLast}) {
    if (end == 0) return false;
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t pos = start;
    *cp = nextCodePoint(text.substr(0, end), pos);
    end = start;
  }
  const ChainRuleTable& table = chainRules();
  return table.group(0, last) != nullptr || table.group(beforeLast, last) != nullptr;
}

std::vector<ChainedForm> deinflectChained(std::string_view text, std::size_t changedWithin) {
  std::vector<ChainedForm> out;
  const Text n = decodeUtf8(text);
  if (n.size() < 2) return out;
  // A form is kept when the prefix it shares with `text` ends before `changedWithin`
  // bytes: when it shares fewer than `reach` code points.
  std::size_t reach = n.size() + 1;
  if (changedWithin != std::string_view::npos) {
    reach = 0;
    std::size_t bytes = 0;  // where code point `reach` begins
    while (reach <= n.size() && bytes < changedWithin) {
      if (reach < n.size()) bytes += utf8Length(n[reach]);
      ++reach;
    }
  }
  const std::vector<ChainTerm> terms = chainTerms(n);
  out.reserve(terms.size() - 1);
  for (std::size_t k = 1; k < terms.size(); ++k) {
    const Text& form = terms[k].text;
    const auto common =
        static_cast<std::size_t>(std::mismatch(form.begin(), form.end(), n.begin(), n.end()).first - form.begin());
    if (common >= reach) continue;
    ChainedForm chained{encodeUtf8(form), terms[k].steps, terms[k].wordClass, {}};
    // Labels from the dictionary form outwards: 食べさせられた is 使役, 被动, 过去.
    for (int at = static_cast<int>(k); at > 0; at = terms[static_cast<std::size_t>(at)].parent) {
      const char* label = terms[static_cast<std::size_t>(at)].rule->label;
      if (*label != '\0') chained.labels.push_back(label);
    }
    out.push_back(std::move(chained));
  }
  return out;
}

}  // namespace veltori

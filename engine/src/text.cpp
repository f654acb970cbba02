/*
 * Provides Japanese text utilities over UTF-8: kanji and white-space tests, trimming,
 * katakana-to-hiragana and full-width-to-ASCII folding, romanization, romaji-to-hiragana,
 * vowel-row shifts and half-width katakana folding. Romanization decodes to UTF-32 and walks it
 * unit by unit: a digraph is tried before a single kana, ー repeats the previous vowel, and っ
 * copies the first consonant of what follows. romajiToHiragana runs the other way: it expands
 * macron and circumflex vowels, applies the っ and ん rules, and then takes the longest matching
 * prefix from ROMAJI_SPELLINGS. toRomaji maps only hiragana, so katakana must pass through
 * toHiragana first.
 */
#include "veltori/text.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

#include "veltori/utf8.h"

namespace veltori {
namespace {

struct KanaRomaji {
  char32_t kana;
  std::string_view romaji;
};
struct DigraphRomaji {
  char32_t first, second;
  std::string_view romaji;
};

// Single kana, then the small kana that have a reading of their own.
constexpr KanaRomaji ROMAJI_KANA[] = {
    {U'あ', "a"},
    {U'い', "i"},
    {U'う', "u"},
    {U'え', "e"},
    {U'お', "o"},
    {U'か', "ka"},
    {U'き', "ki"},
    {U'く', "ku"},
    {U'け', "ke"},
    {U'こ', "ko"},
    {U'さ', "sa"},
    {U'し', "shi"},
    {U'す', "su"},
    {U'せ', "se"},
    {U'そ', "so"},
    {U'た', "ta"},
    {U'ち', "chi"},
    {U'つ', "tsu"},
    {U'て', "te"},
    {U'と', "to"},
    {U'な', "na"},
    {U'に', "ni"},
    {U'ぬ', "nu"},
    {U'ね', "ne"},
    {U'の', "no"},
    {U'は', "ha"},
    {U'ひ', "hi"},
    {U'ふ', "fu"},
    {U'へ', "he"},
    {U'ほ', "ho"},
    {U'ま', "ma"},
    {U'み', "mi"},
    {U'む', "mu"},
    {U'め', "me"},
    {U'も', "mo"},
    {U'や', "ya"},
    {U'ゆ', "yu"},
    {U'よ', "yo"},
    {U'ら', "ra"},
    {U'り', "ri"},
    {U'る', "ru"},
    {U'れ', "re"},
    {U'ろ', "ro"},
    {U'わ', "wa"},
    {U'ゐ', "i"},
    {U'ゑ', "e"},
    {U'を', "o"},
    {U'ん', "n"},
    {U'が', "ga"},
    {U'ぎ', "gi"},
    {U'ぐ', "gu"},
    {U'げ', "ge"},
    {U'ご', "go"},
    {U'ざ', "za"},
    {U'じ', "ji"},
    {U'ず', "zu"},
    {U'ぜ', "ze"},
    {U'ぞ', "zo"},
    {U'だ', "da"},
    {U'ぢ', "ji"},
    {U'づ', "zu"},
    {U'で', "de"},
    {U'ど', "do"},
    {U'ば', "ba"},
    {U'び', "bi"},
    {U'ぶ', "bu"},
    {U'べ', "be"},
    {U'ぼ', "bo"},
    {U'ぱ', "pa"},
    {U'ぴ', "pi"},
    {U'ぷ', "pu"},
    {U'ぺ', "pe"},
    {U'ぽ', "po"},
    {U'ゔ', "vu"},
    // small kana
    {U'ぁ', "a"},
    {U'ぃ', "i"},
    {U'ぅ', "u"},
    {U'ぇ', "e"},
    {U'ぉ', "o"},
    {U'ゎ', "wa"},
};

// Each pair is a base kana followed by a small kana or the voiced mark U+309B. romanizeUnit tries
// these before single kana, so しゃ gives sha rather than shi followed by the unmapped ゃ.
constexpr DigraphRomaji ROMAJI_DIGRAPHS[] = {
    {U'し', U'ゃ', "sha"}, {U'し', U'ゅ', "shu"}, {U'し', U'ょ', "sho"}, {U'ち', U'ゃ', "cha"},
    {U'ち', U'ゅ', "chu"}, {U'ち', U'ょ', "cho"}, {U'じ', U'ゃ', "ja"},  {U'じ', U'ゅ', "ju"},
    {U'じ', U'ょ', "jo"},  {U'き', U'ゃ', "kya"}, {U'き', U'ゅ', "kyu"}, {U'き', U'ょ', "kyo"},
    {U'に', U'ゃ', "nya"}, {U'に', U'ゅ', "nyu"}, {U'に', U'ょ', "nyo"}, {U'ひ', U'ゃ', "hya"},
    {U'ひ', U'ゅ', "hyu"}, {U'ひ', U'ょ', "hyo"}, {U'み', U'ゃ', "mya"}, {U'み', U'ゅ', "myu"},
    {U'み', U'ょ', "myo"}, {U'り', U'ゃ', "rya"}, {U'り', U'ゅ', "ryu"}, {U'り', U'ょ', "ryo"},
    {U'ぎ', U'ゃ', "gya"}, {U'ぎ', U'ゅ', "gyu"}, {U'ぎ', U'ょ', "gyo"}, {U'び', U'ゃ', "bya"},
    {U'び', U'ゅ', "byu"}, {U'び', U'ょ', "byo"}, {U'ぴ', U'ゃ', "pya"}, {U'ぴ', U'ゅ', "pyu"},
    {U'ぴ', U'ょ', "pyo"}, {U'ふ', U'ぁ', "fa"},  {U'ふ', U'ぃ', "fi"},  {U'ふ', U'ぇ', "fe"},
    {U'ふ', U'ぉ', "fo"},  {U'ふ', U'ゅ', "fyu"}, {U'う', U'ぃ', "wi"},  {U'う', U'ぇ', "we"},
    {U'う', U'ぉ', "wo"},  {U'つ', U'ぁ', "tsa"}, {U'つ', U'ぃ', "tsi"}, {U'つ', U'ぇ', "tse"},
    {U'つ', U'ぉ', "tso"}, {U'て', U'ぃ', "ti"},  {U'て', U'ゅ', "tyu"}, {U'で', U'ぃ', "di"},
    {U'で', U'ゅ', "dyu"}, {U'と', U'ぅ', "tu"},  {U'ど', U'ぅ', "du"},  {U'う', U'\u309B', "vu"},
    {U'ゔ', U'ぁ', "va"},  {U'ゔ', U'ぉ', "vo"},
};
// The asserts fix the table sizes, so adding or dropping an entry fails the build until the count
// is updated.
static_assert(std::size(ROMAJI_DIGRAPHS) == 54);
static_assert(std::size(ROMAJI_KANA) == 74 + 6);

constexpr char32_t PROLONGED_MARK = 0x30FC;  // ー
constexpr char32_t SMALL_TSU = U'っ';

// The lookup window runs from ぁ U+3041 to the voiced mark U+309B; code points inside it that have
// no ROMAJI_KANA entry map to null.
constexpr char32_t KANA_FIRST = 0x3041, KANA_LAST = 0x309B;

// Direct lookup by code point: romanisation runs over every reading at load time.
const std::array<const KanaRomaji*, KANA_LAST - KANA_FIRST + 1>& kanaTable() {
  // The table is built once, on first use. Each slot holds a pointer into ROMAJI_KANA, indexed by
  // code point minus KANA_FIRST.
  static const auto table = [] {
    std::array<const KanaRomaji*, KANA_LAST - KANA_FIRST + 1> t{};
    for (const auto& k : ROMAJI_KANA) t[k.kana - KANA_FIRST] = &k;
    return t;
  }();
  return table;
}

const KanaRomaji* kanaRomaji(char32_t cp) {
  // Outside the window, and for unlisted kana such as katakana or small ゃ, the result is null and
  // the caller copies the character unchanged.
  if (cp < KANA_FIRST || cp > KANA_LAST) return nullptr;
  return kanaTable()[cp - KANA_FIRST];
}

bool canEndDigraph(char32_t cp) {
  switch (cp) {
    case U'ゃ':
    case U'ゅ':
    case U'ょ':
    case U'ぁ':
    case U'ぃ':
    case U'ぅ':
    case U'ぇ':
    case U'ぉ':
    case U'\u309B':
      return true;
    default:
      return false;
  }
}

const DigraphRomaji* digraphRomaji(char32_t first, char32_t second) {
  // Rejects at once when the first code point is outside ぁ..ゔ or the second cannot end a pair, so
  // the linear scan runs only for likely pairs.
  if (first < 0x3041 || first > 0x3094 || !canEndDigraph(second)) return nullptr;
  for (const auto& d : ROMAJI_DIGRAPHS) {
    if (d.first == first && d.second == second) return &d;
  }
  return nullptr;
}

bool isVowel(char32_t c) { return c == 'a' || c == 'i' || c == 'u' || c == 'e' || c == 'o'; }

// Romaji of the unit starting at `p` (digraph, kana or the character itself),
// as UTF-8 appended to `out`; returns how many code points it consumed.
std::size_t romanizeUnit(const std::u32string& s, std::size_t p, std::string& out) {
  // A pair is tried only when a second code point exists; a match consumes 2.
  if (p + 1 < s.size()) {
    if (const auto* d = digraphRomaji(s[p], s[p + 1])) {
      out += d->romaji;
      return 2;
    }
  }
  if (const auto* k = kanaRomaji(s[p])) {
    out += k->romaji;
  } else {
    // Unmapped characters, including katakana and ASCII, are appended as their own UTF-8.
    appendUtf8(out, s[p]);
  }
  return 1;
}

// First character of the romanisation of s[p..]. Before the first real unit the
// output can only be empty or consonants copied by っ, so ー and っ add nothing
// that could come first.
std::optional<char32_t> firstRomajiChar(const std::u32string& s, std::size_t p) {
  while (p < s.size() && (s[p] == PROLONGED_MARK || s[p] == SMALL_TSU)) ++p;
  if (p >= s.size()) return std::nullopt;
  // Romanizes just the next unit into a scratch string and returns its first code point; for こう
  // that unit is ko, giving k.
  std::string unit;
  romanizeUnit(s, p, unit);
  std::size_t pos = 0;
  return nextCodePoint(unit, pos);
}

// Each match of a or b, tried left to right without overlap, becomes replacement and skips two
// bytes, so both patterns must be two bytes long.
std::string replaceAll(std::string_view text, std::string_view a, std::string_view b, std::string_view replacement) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::string_view rest = text.substr(i);
    if (rest.starts_with(a) || rest.starts_with(b)) {
      out += replacement;
      i += 2;
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

// All rows list the same eleven columns in the same order, so a column index found in one row
// names the matching kana in every other. Column 0 is わ, い, う, え, を.
constexpr std::u32string_view ROW_A = U"わかがさざただなばまら";
constexpr std::u32string_view ROW_I = U"いきぎしじちぢにびみり";
constexpr std::u32string_view ROW_U = U"うくぐすずつづぬぶむる";
constexpr std::u32string_view ROW_E = U"えけげせぜてでねべめれ";
constexpr std::u32string_view ROW_O = U"をこごそぞとどのぼもろ";

}  // namespace

const std::array<std::u32string_view, 5> KANA_ROWS = {ROW_A, ROW_I, ROW_U, ROW_E, ROW_O};

bool isKanji(char32_t cp) {
  return (cp >= 0x3400 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0x20000 && cp <= 0x3134F) ||
         cp == 0x3007;
}

bool hasKanji(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (isKanji(nextCodePoint(text, pos))) return true;
  }
  return false;
}

// Empty text returns false; otherwise every decoded code point must pass isKanji.
bool allKanji(std::string_view text) {
  if (text.empty()) return false;
  for (std::size_t pos = 0; pos < text.size();) {
    if (!isKanji(nextCodePoint(text, pos))) return false;
  }
  return true;
}

bool isWhiteSpace(char32_t cp) {
  // Covers tab through carriage return, space, the no-break spaces, U+2000..U+200A, the line and
  // paragraph separators, the ideographic space U+3000 and the byte order mark U+FEFF.
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) ||
         cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000 || cp == 0xFEFF;
}

std::string trimWhiteSpace(std::string_view text) {
  std::size_t begin = 0, pos = 0;
  // Advance over leading white space.
  while (pos < text.size()) {
    // Decoding into a copy keeps pos on the first non-space code point when the loop breaks.
    std::size_t next = pos;
    if (!isWhiteSpace(nextCodePoint(text, next))) break;
    pos = next;
  }
  begin = pos;
  std::size_t end = begin;
  // end moves past each non-space code point, so trailing space is dropped; all-space text leaves
  // begin == end and returns an empty string.
  while (pos < text.size()) {
    const char32_t cp = nextCodePoint(text, pos);
    if (!isWhiteSpace(cp)) end = pos;
  }
  return std::string(text.substr(begin, end - begin));
}

std::string removeWhiteSpace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t cp = nextCodePoint(text, pos);
    // Copies the original bytes of each kept code point rather than re-encoding it.
    if (!isWhiteSpace(cp)) out.append(text.substr(start, pos - start));
  }
  return out;
}

std::string toHiragana(std::string_view text) {
  // Katakana and hiragana both encode as three bytes starting E3, so the bytes are patched in
  // place and the length never changes.
  std::string out(text);
  // ァ..ヶ are E3 82 A1..E3 83 B6; hiragana sits 0x60 below.
  for (std::size_t i = 0; i + 2 < out.size(); ++i) {
    const auto b0 = static_cast<unsigned char>(out[i]);
    if (b0 != 0xE3) continue;
    const auto b1 = static_cast<unsigned char>(out[i + 1]);
    const auto b2 = static_cast<unsigned char>(out[i + 2]);
    // Rebuilds the code point from the three bytes: カ E3 82 AB gives U+30AB, and U+304B か is
    // written back as E3 81 8B.
    const auto cp = static_cast<char32_t>(0x3000 | ((b1 & 0x3F) << 6) | (b2 & 0x3F));
    if ((b1 == 0x82 || b1 == 0x83) && (b2 & 0xC0) == 0x80 && cp >= 0x30A1 && cp <= 0x30F6) {
      const char32_t h = cp - 0x60;
      out[i + 1] = static_cast<char>(0x80 | ((h >> 6) & 0x3F));
      out[i + 2] = static_cast<char>(0x80 | (h & 0x3F));
    }
    // Steps over the two continuation bytes of every E3 sequence, whether or not it was katakana;
    // sequences with other lead bytes advance one byte at a time.
    i += 2;
  }
  return out;
}

std::string toHalfWidth(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t cp = nextCodePoint(text, pos);
    // Full-width ASCII U+FF01..U+FF5E sits 0xFEE0 above ASCII, so Ａ U+FF21 becomes A 0x41; the
    // ideographic space becomes a plain space.
    if (cp >= 0xFF01 && cp <= 0xFF5E) {
      out.push_back(static_cast<char>(cp - 0xFEE0));
    } else if (cp == 0x3000) {
      out.push_back(' ');
    } else {
      out.append(text.substr(start, pos - start));
    }
  }
  return out;
}

std::string toRomaji(std::string_view hiragana) {
  const std::u32string s = decodeUtf8(hiragana);
  std::string out;
  out.reserve(hiragana.size());
  std::size_t p = 0;
  while (p < s.size()) {
    const char32_t c = s[p];
    // ー doubles the last output letter when it is a vowel, so らーめん gives raamen. At the start, or
    // after n, it adds nothing.
    if (c == PROLONGED_MARK) {
      if (!out.empty() && isVowel(static_cast<unsigned char>(out.back()))) out.push_back(out.back());
      ++p;
    } else if (c == SMALL_TSU) {
      if (const auto first = firstRomajiChar(s, p + 1); first && !isVowel(*first)) appendUtf8(out, *first);
      ++p;
    } else {
      p += romanizeUnit(s, p, out);
    }
  }
  return out;
}

std::string foldLongVowels(std::string_view romaji) {
  std::string text(romaji);
  // Returns early when no pattern occurs, which avoids the loop's copies.
  if (text.find("ou") == std::string::npos && text.find("oo") == std::string::npos &&
      text.find("uu") == std::string::npos) {
    return text;
  }
  // Repeats until a pass changes nothing, so runs fold fully: toukyou gives tokyo, and ooo gives
  // oo and then o.
  for (;;) {
    std::string next = replaceAll(text, "ou", "oo", "o");
    next = replaceAll(next, "uu", "uu", "u");
    if (next == text) return text;
    text = std::move(next);
  }
}

namespace {

// The column of the first row (a, i, u, e, o order) that holds `needle`.
std::optional<std::size_t> kanaColumn(std::u32string_view needle) {
  for (const auto& candidate : KANA_ROWS) {
    const auto column = candidate.find(needle);
    if (column != std::u32string_view::npos) return column;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> shiftKanaRow(std::string_view kana, KanaRow row) {
  // The decoded text is searched as a substring, so a single kana yields its column; an empty
  // string matches column 0 of the first row.
  const auto column = kanaColumn(decodeUtf8(kana));
  if (!column) return std::nullopt;
  std::string out;
  // か is column 1, so shifting it to the i row gives き.
  appendUtf8(out, KANA_ROWS[static_cast<std::size_t>(row)][*column]);
  return out;
}

bool inKanaRow(std::string_view kana, KanaRow row) {
  // Tests the given row only, whereas shiftKanaRow accepts a kana from any row.
  return KANA_ROWS[static_cast<std::size_t>(row)].find(decodeUtf8(kana)) != std::u32string_view::npos;
}

std::optional<char32_t> shiftKanaRow(char32_t kana, KanaRow row) {
  const auto column = kanaColumn(std::u32string_view(&kana, 1));
  if (!column) return std::nullopt;
  return KANA_ROWS[static_cast<std::size_t>(row)][*column];
}

bool inKanaRow(char32_t kana, KanaRow row) {
  return KANA_ROWS[static_cast<std::size_t>(row)].find(kana) != std::u32string_view::npos;
}

std::string lastChar(std::string_view text) {
  if (text.empty()) return {};
  std::size_t start = text.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return std::string(text.substr(start));
}

}  // namespace veltori

namespace veltori {
namespace {

// Half-width katakana U+FF61..U+FF9F to full width; ﾞ and ﾟ join the kana before them.
constexpr char32_t HALF_WIDTH_KANA[] = {
    U'。', U'「', U'」', U'、', U'・', U'ヲ', U'ァ', U'ィ', U'ゥ', U'ェ', U'ォ', U'ャ', U'ュ', U'ョ', U'ッ', U'ー',
    U'ア', U'イ', U'ウ', U'エ', U'オ', U'カ', U'キ', U'ク', U'ケ', U'コ', U'サ', U'シ', U'ス', U'セ', U'ソ', U'タ',
    U'チ', U'ツ', U'テ', U'ト', U'ナ', U'ニ', U'ヌ', U'ネ', U'ノ', U'ハ', U'ヒ', U'フ', U'ヘ', U'ホ', U'マ', U'ミ',
    U'ム', U'メ', U'モ', U'ヤ', U'ユ', U'ヨ', U'ラ', U'リ', U'ル', U'レ', U'ロ', U'ワ', U'ン', U'゛', U'゜',
};

// Latin spellings of one kana or a kana pair: Hepburn, Kunrei and Nihon-shiki, and the
// spellings of Japanese keyboards (xtu, la).
struct RomajiSpelling {
  std::string_view latin;
  std::u32string_view kana;
};
// Several spellings map to the same kana; romajiToHiragana picks the longest one that prefixes the
// remaining text.
constexpr RomajiSpelling ROMAJI_SPELLINGS[] = {
    {"a", U"あ"},     {"i", U"い"},     {"u", U"う"},     {"e", U"え"},     {"o", U"お"},     {"ka", U"か"},
    {"ki", U"き"},    {"ku", U"く"},    {"ke", U"け"},    {"ko", U"こ"},    {"kya", U"きゃ"}, {"kyu", U"きゅ"},
    {"kyo", U"きょ"}, {"sa", U"さ"},    {"shi", U"し"},   {"si", U"し"},    {"su", U"す"},    {"se", U"せ"},
    {"so", U"そ"},    {"sha", U"しゃ"}, {"shu", U"しゅ"}, {"sho", U"しょ"}, {"she", U"しぇ"}, {"sya", U"しゃ"},
    {"syu", U"しゅ"}, {"syo", U"しょ"}, {"ta", U"た"},    {"chi", U"ち"},   {"ti", U"ち"},    {"tsu", U"つ"},
    {"tu", U"つ"},    {"te", U"て"},    {"to", U"と"},    {"cha", U"ちゃ"}, {"chu", U"ちゅ"}, {"cho", U"ちょ"},
    {"che", U"ちぇ"}, {"tya", U"ちゃ"}, {"tyu", U"ちゅ"}, {"tyo", U"ちょ"}, {"cya", U"ちゃ"}, {"cyu", U"ちゅ"},
    {"cyo", U"ちょ"}, {"na", U"な"},    {"ni", U"に"},    {"nu", U"ぬ"},    {"ne", U"ね"},    {"no", U"の"},
    {"nya", U"にゃ"}, {"nyu", U"にゅ"}, {"nyo", U"にょ"}, {"ha", U"は"},    {"hi", U"ひ"},    {"fu", U"ふ"},
    {"hu", U"ふ"},    {"he", U"へ"},    {"ho", U"ほ"},    {"hya", U"ひゃ"}, {"hyu", U"ひゅ"}, {"hyo", U"ひょ"},
    {"fa", U"ふぁ"},  {"fi", U"ふぃ"},  {"fe", U"ふぇ"},  {"fo", U"ふぉ"},  {"ma", U"ま"},    {"mi", U"み"},
    {"mu", U"む"},    {"me", U"め"},    {"mo", U"も"},    {"mya", U"みゃ"}, {"myu", U"みゅ"}, {"myo", U"みょ"},
    {"ya", U"や"},    {"yu", U"ゆ"},    {"yo", U"よ"},    {"ra", U"ら"},    {"ri", U"り"},    {"ru", U"る"},
    {"re", U"れ"},    {"ro", U"ろ"},    {"rya", U"りゃ"}, {"ryu", U"りゅ"}, {"ryo", U"りょ"}, {"wa", U"わ"},
    {"wo", U"を"},    {"wi", U"うぃ"},  {"we", U"うぇ"},  {"ga", U"が"},    {"gi", U"ぎ"},    {"gu", U"ぐ"},
    {"ge", U"げ"},    {"go", U"ご"},    {"gya", U"ぎゃ"}, {"gyu", U"ぎゅ"}, {"gyo", U"ぎょ"}, {"za", U"ざ"},
    {"ji", U"じ"},    {"zi", U"じ"},    {"zu", U"ず"},    {"ze", U"ぜ"},    {"zo", U"ぞ"},    {"ja", U"じゃ"},
    {"ju", U"じゅ"},  {"jo", U"じょ"},  {"je", U"じぇ"},  {"zya", U"じゃ"}, {"zyu", U"じゅ"}, {"zyo", U"じょ"},
    {"jya", U"じゃ"}, {"jyu", U"じゅ"}, {"jyo", U"じょ"}, {"da", U"だ"},    {"di", U"ぢ"},    {"du", U"づ"},
    {"de", U"で"},    {"do", U"ど"},    {"dya", U"ぢゃ"}, {"dyu", U"ぢゅ"}, {"dyo", U"ぢょ"}, {"ba", U"ば"},
    {"bi", U"び"},    {"bu", U"ぶ"},    {"be", U"べ"},    {"bo", U"ぼ"},    {"bya", U"びゃ"}, {"byu", U"びゅ"},
    {"byo", U"びょ"}, {"pa", U"ぱ"},    {"pi", U"ぴ"},    {"pu", U"ぷ"},    {"pe", U"ぺ"},    {"po", U"ぽ"},
    {"pya", U"ぴゃ"}, {"pyu", U"ぴゅ"}, {"pyo", U"ぴょ"}, {"va", U"ゔぁ"},  {"vi", U"ゔぃ"},  {"vu", U"ゔ"},
    {"ve", U"ゔぇ"},  {"vo", U"ゔぉ"},  {"xa", U"ぁ"},    {"xi", U"ぃ"},    {"xu", U"ぅ"},    {"xe", U"ぇ"},
    {"xo", U"ぉ"},    {"xtu", U"っ"},   {"xtsu", U"っ"},  {"la", U"ぁ"},    {"li", U"ぃ"},    {"lu", U"ぅ"},
    {"le", U"ぇ"},    {"lo", U"ぉ"},    {"ltu", U"っ"},   {"xya", U"ゃ"},   {"xyu", U"ゅ"},   {"xyo", U"ょ"},
    {"nn", U"ん"},    {"n'", U"ん"},
};

bool isLatinVowel(char c) { return c == 'a' || c == 'i' || c == 'u' || c == 'e' || c == 'o'; }

}  // namespace

// Buffers one converted kana so that a following ﾞ or ﾟ can still change it; every other code
// point flushes the buffer and is copied as it is.
std::string foldHalfWidthKana(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  std::u32string pending;  // the last full-width kana, kept until we know whether a mark follows
  const auto flush = [&] {
    for (char32_t c : pending) appendUtf8(out, c);
    pending.clear();
  };
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t cp = nextCodePoint(text, pos);
    if (cp >= 0xFF61 && cp <= 0xFF9F) {
      // The table has 63 entries, one per code point in U+FF61..U+FF9F, indexed by offset.
      const char32_t full = HALF_WIDTH_KANA[cp - 0xFF61];
      // A mark combines only when exactly one kana is pending; a mark at the start or after
      // non-kana text is emitted as a full-width ゛ or ゜.
      if ((cp == 0xFF9E || cp == 0xFF9F) && pending.size() == 1) {
        const char32_t base = pending[0];
        const bool voiced = cp == 0xFF9E;
        // カ..ト take ゛ as the next code point; ハ..ホ take ゛ as +1 and ゜ as +2; ウ becomes ヴ.
        if (voiced && base == U'ウ') {
          pending[0] = U'ヴ';
          continue;
        }
        if (voiced && std::u32string_view(U"カキクケコサシスセソタチツテト").find(base) != std::u32string_view::npos) {
          pending[0] = base + 1;
          continue;
        }
        // ハ, ヒ, フ, ヘ and ホ sit three code points apart, each followed by its voiced and
        // semi-voiced forms, so ﾊﾟ gives パ; ﾟ after カ matches nothing here and is kept as ゜.
        if (base >= U'ハ' && base <= U'ホ' && (base - U'ハ') % 3 == 0) {
          pending[0] = base + (voiced ? 1 : 2);
          continue;
        }
      }
      flush();
      pending.push_back(full);
    } else {
      flush();
      out.append(text.substr(start, pos - start));
    }
  }
  flush();
  return out;
}

// A long vowel's marked letters and the doubled vowel each stands for.
constexpr std::pair<char32_t, const char*> LONG_VOWELS[] = {
    {U'ā', "aa"}, {U'â', "aa"}, {U'ī', "ii"}, {U'î', "ii"}, {U'ū', "uu"},
    {U'û', "uu"}, {U'ē', "ee"}, {U'ê', "ee"}, {U'ō', "oo"}, {U'ô', "oo"},
};

std::optional<std::string> romajiToHiragana(std::string_view latin) {
  std::string text;
  // Long vowels written with a macron or circumflex become doubled vowels.
  std::size_t pos = 0;
  while (pos < latin.size()) {
    const std::size_t start = pos;
    const char32_t cp = nextCodePoint(latin, pos);
    // Each marked letter becomes two plain vowels, so tōkyō becomes tookyoo before spelling.
    const auto* const longVowel =
        std::find_if(std::begin(LONG_VOWELS), std::end(LONG_VOWELS), [cp](const auto& v) { return v.first == cp; });
    if (longVowel != std::end(LONG_VOWELS)) {
      text += longVowel->second;
    } else {
      text.append(latin.substr(start, pos - start));
    }
  }
  std::u32string kana;
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    // A hyphen becomes ー, but it may not start the word.
    if (c == '-') {
      if (kana.empty()) return std::nullopt;
      kana.push_back(U'ー');
      ++at;
      continue;
    }
    // Only lowercase ASCII letters and apostrophes are accepted; any other byte, including
    // capitals and digits, rejects the whole input. An apostrophe not consumed as part of n' is
    // skipped.
    if (c < 'a' || c > 'z') {
      if (c != '\'') return std::nullopt;
      ++at;
      continue;
    }
    const char next = at + 1 < text.size() ? text[at + 1] : '\0';
    // A doubled consonant (and t before ch) is the small っ.
    if (!isLatinVowel(c) && c != 'n' && (next == c || (c == 't' && next == 'c'))) {
      kana.push_back(U'っ');
      ++at;
      continue;
    }
    // nn before a vowel or y is ん and the n of the next kana (konnichiha).
    if (c == 'n' && next == 'n') {
      const char after = at + 2 < text.size() ? text[at + 2] : '\0';
      kana.push_back(U'ん');
      at += isLatinVowel(after) || after == 'y' ? 1u : 2u;
      continue;
    }
    // n before a consonant or at the end, and m before b, p and m, is ん.
    if ((c == 'n' && next != 'y' && !isLatinVowel(next) && next != 'n' && next != '\'') ||
        (c == 'm' && (next == 'b' || next == 'p' || next == 'm'))) {
      kana.push_back(U'ん');
      ++at;
      continue;
    }
    // The longest Latin prefix wins, and on equal length the earlier table entry is kept. With no
    // match, the input is rejected.
    const RomajiSpelling* best = nullptr;
    for (const auto& s : ROMAJI_SPELLINGS) {
      if (std::string_view(text).substr(at).starts_with(s.latin) && (!best || s.latin.size() > best->latin.size())) {
        best = &s;
      }
    }
    if (!best) return std::nullopt;
    kana += best->kana;
    at += best->latin.size();
  }
  // Empty input, or input of apostrophes only, yields no result.
  if (kana.empty()) return std::nullopt;
  return encodeUtf8(kana);
}

}  // namespace veltori

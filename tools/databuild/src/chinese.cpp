/*
 * Proposes Simplified Chinese words for the senses of Japanese dictionary entries, using CC-CEDICT
 * entries, a word-frequency table and OpenCC conversions. The glosser's constructor indexes every
 * CEDICT entry once by headword, by normalised definition text, by definition stem and by the
 * sorted words of each definition. candidates then collects words three ways (the Japanese written
 * form itself, an i-adjective's kanji stem, and a pivot through each English gloss, with a
 * stem-based fallback when nothing matched), merges them per word and ranks them by score.
 * glossSense keeps the top three, and glossEntries fills every sense of every entry and counts how
 * each first sense got its words.
 */
#include "chinese.h"

#include <opencc/opencc.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

#include "io.h"
#include "veltori/text.h"
#include "veltori/utf8.h"

namespace databuild {
namespace {

using veltori::allKanji;
using veltori::hasKanji;
using veltori::isKanji;

bool contains(std::string_view hay, std::string_view needle) { return hay.find(needle) != std::string_view::npos; }

// Definitions that point elsewhere instead of translating.
bool isReference(std::string_view piece) {
  // Compared with startsWith against a piece that callers have already lowercased, so the
  // lowercase patterns match "See also" and "CL:" alike.
  for (std::string_view p : {"variant of", "old variant of", "see ", "see also", "used in", "surname ", "abbr. for",
                             "abbr. of", "abbr. to", "cl:", "taiwan pr.", "also written", "also pr.", "erhua variant",
                             "japanese variant", "archaic variant", "euphemistic variant", "(bound form)"})
    if (startsWith(piece, p)) return true;
  return false;
}

// Definitions from a joke or pun entry: never offered.
bool isJoke(std::string_view lowerPiece) {
  // Only the text from the first '(' onward is searched, so "joke" in the plain definition itself
  // does not mark it.
  std::size_t open = lowerPiece.find('(');
  if (open == std::string_view::npos) return false;
  std::string_view paren = lowerPiece.substr(open);
  for (std::string_view p : {"humorous", "jocular", "joke", "facetious", "pun ", "pun)", "tongue-in-cheek", "ironic"})
    if (contains(paren, p)) return true;
  return false;
}

// Definitions of a use that is not today's mainland one.
bool isDated(std::string_view lowerPiece) {
  for (std::string_view p : {"ancient", "(old)", "archaic", "(literary)", "classical", "japanese", "(in japan", "(tw)",
                             "taiwan", "(dialect)", "cantonese", "(old usage)", "obsolete"})
    if (contains(lowerPiece, p)) return true;
  return false;
}

// Takes the highest penalty among markers present, not a sum: "(formal)" and "(loanword)" weigh 1,
// other usage markers 4, "(coll.)" and "(neologism)" 1, and slang or offensive markers 5; "(old)
// (coll.) foo" scores 4.
int markerPenalty(std::string_view lowerPiece) {
  int penalty = 0;
  for (std::string_view p : {"(old)", "(archaic)", "(dialect)", "(literary)", "(classical)", "(old usage)",
                             "(cantonese)", "(tw)", "(taiwan)", "(in ancient china)", "(obsolete)", "(loanword)",
                             "(buddhism)", "(old-fashioned)", "(formal)", "dialect"})
    if (contains(lowerPiece, p)) penalty = std::max(penalty, p == "(formal)" || p == "(loanword)" ? 1 : 4);
  for (std::string_view p : {"slang", "vulgar", "derog", "offensive", "(coll.)", "(neologism)"})
    if (contains(lowerPiece, p)) penalty = std::max(penalty, p == "(coll.)" || p == "(neologism)" ? 1 : 5);
  return penalty;
}

// Drops leading parentheticals: "(literary) humorous" -> "humorous".
std::string_view dropLeadingParens(std::string_view s) {
  // Stops at a '(' with no closing ')', leaving the rest as it is.
  while (!s.empty() && s[0] == '(') {
    std::size_t close = s.find(')');
    if (close == std::string_view::npos) break;
    s = s.substr(close + 1);
    while (!s.empty() && s[0] == ' ') s.remove_prefix(1);
  }
  return s;
}

// The text before the first parenthesis, or empty when there is none.
std::string cutAtParen(std::string_view s) {
  std::size_t open = s.find('(');
  // A parenthesis at position 0 also gives empty: "to move (house)" gives "to move", "(literary)
  // x" gives "".
  if (open == std::string_view::npos || open == 0) return {};
  return normaliseEnglish(s.substr(0, open));
}

// Built once on first use; contentWords drops these words before stemming.
const std::set<std::string>& genericWords() {
  static const std::set<std::string> words = {
      "person",  "thing",  "things",   "time",    "make",   "do",    "get",     "have",    "take",   "give",
      "way",     "state",  "being",    "act",     "also",   "used",  "sb",      "sth",     "two",    "someone",
      "oneself", "place",  "kind",     "type",    "part",   "up",    "out",     "off",     "over",   "into",
      "about",   "not",    "no",       "all",     "very",   "etc",   "e",       "g",       "i",      "e.g",
      "esp",     "usu",    "who",      "which",   "what",   "other", "others",  "some",    "any",    "such",
      "this",    "these",  "those",    "go",      "come",   "put",   "set",     "his",     "her",    "their",
      "your",    "my",     "our",      "its",     "he",     "she",   "they",    "we",      "you",    "than",
      "more",    "most",   "much",     "many",    "good",   "bad",   "great",   "small",   "large",  "big",
      "little",  "new",    "old",      "high",    "low",    "long",  "short",   "general", "word",   "term",
      "name",    "number", "japanese", "chinese", "japan",  "china", "where",   "when",    "how",    "why",
      "x",       "y",      "between",  "after",   "before", "under", "through", "without", "within", "matter",
      "case",    "point",  "body",     "side",    "end",    "head",  "hand",    "face",    "eye"};
  return words;
}

// A light suffix stripper: burial and bury, pulverization and pulverize meet.
std::string stem(std::string w, bool gentle = false) {
  std::string_view best;
  for (std::string_view suffix :
       {"izations", "isations", "ization", "isation", "ations", "ation", "itions", "ition", "ions", "ion",
        "ments",    "ment",     "ings",    "ing",     "ness",   "ities", "ity",    "ies",   "ied",  "ial",
        "ive",      "ated",     "ates",    "ate",     "izes",   "ize",   "ises",   "ise",   "ics",  "ic",
        "ed",       "es",       "er",      "ers",     "ly",     "al",    "is",     "s",     "y",    "e"}) {
    if (gentle && (suffix == "y" || suffix == "al")) continue;  // party is not part
    // The longest matching suffix wins, whatever its place in the list, and at least three letters
    // must remain: "burial" loses "ial" and "bury" loses "y", both giving "bur"; "villages" loses
    // "es". In gentle mode "party" keeps its "y", so it does not meet "part".
    if (w.size() >= suffix.size() + 3 && endsWith(w, suffix) && suffix.size() > best.size()) best = suffix;
  }
  w.resize(w.size() - best.size());
  return w;
}

std::set<std::string> contentWords(std::string_view text, bool gentle = false) {
  std::set<std::string> out;
  for (auto& w : englishWords(text)) {
    // Words shorter than three letters never count as content.
    if (w.size() < 3 || genericWords().count(w)) continue;
    out.insert(stem(w, gentle));
  }
  return out;
}

// Every word but articles and the like, stemmed gently: several words together
// are specific enough ("towns and villages", "to prepare a lesson").
std::set<std::string> allStems(std::string_view text) {
  std::set<std::string> out;
  for (auto& w : englishWords(text)) out.insert(stem(w, true));
  return out;
}

std::string withoutBrackets(std::string_view s) {
  std::string out;
  for (char ch : s)
    if (ch != '(' && ch != ')') out += ch;
  return out;
}

// Several content words in any order: "parabolic antenna(e)", "towns and villages".
std::string stemKey(const std::set<std::string>& words) {
  // The words come sorted from the set, so word order in the text does not matter: "towns and
  // villages" and "villages and towns" both give "+and+town+villag+".
  std::string key = "+";
  for (auto& w : words) key += w + "+";
  return key;
}

std::string_view lastCharOf(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && (static_cast<unsigned char>(s[n - 1]) & 0xC0) == 0x80) --n;
  return n > 0 ? s.substr(n - 1) : s;
}

std::vector<char32_t> ideographsOf(std::string_view s) {
  std::vector<char32_t> out;
  std::size_t pos = 0;
  while (pos < s.size()) {
    // nextCodePoint advances pos itself; only code points isKanji accepts are kept, so kana and
    // Latin letters drop out.
    char32_t cp = veltori::nextCodePoint(s, pos);
    if (isKanji(cp)) out.push_back(cp);
  }
  return out;
}

}  // namespace

// Lowercases ASCII letters, turns each run of spaces and tabs inside the text into one space,
// drops leading whitespace and strips trailing dots and spaces: "  To  Move. " becomes "to move".
std::string normaliseEnglish(std::string_view text) {
  std::string out;
  bool space = false;
  for (char ch : text) {
    if (ch == ' ' || ch == '\t') {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
  }
  while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
  return out;
}

std::vector<CedictEntry> parseCedict(std::string_view text) {
  // A JavaScript module wrapping the dictionary is reduced to the text between its first and last
  // backtick.
  if (startsWith(text, "module.exports")) {
    std::size_t open = text.find('`'), close = text.rfind('`');
    if (open == std::string_view::npos || close <= open) throw std::runtime_error("unexpected CC-CEDICT module");
    text = text.substr(open + 1, close - open - 1);
  }
  std::vector<CedictEntry> out;
  for (auto line : splitLines(text)) {
    if (line.empty() || line[0] == '#') continue;
    std::size_t sp1 = line.find(' ');
    std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    std::size_t br = line.find(" [");
    std::size_t brEnd = line.find("] /");
    // Lines lacking the "trad simp [pinyin] /defs/" shape are skipped silently.
    if (sp2 == std::string_view::npos || br == std::string_view::npos || brEnd == std::string_view::npos) continue;
    CedictEntry e;
    e.trad = std::string(line.substr(0, sp1));
    e.simp = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
    std::string_view pinyin = line.substr(br + 2, brEnd - br - 2);
    // An upper-case first pinyin letter marks the entry as capitalised, which later costs it one
    // point in pivot scores.
    e.capitalised = !pinyin.empty() && pinyin[0] >= 'A' && pinyin[0] <= 'Z';
    e.pinyin = std::string(pinyin);
    std::string_view defs = line.substr(brEnd + 3);
    if (!defs.empty() && defs.back() == '/') defs.remove_suffix(1);
    for (auto d : split(defs, '/')) {
      if (d.empty()) continue;
      // A classifier note marks the entry as a noun, which lowers its score when the Japanese
      // sense is verbal.
      if (startsWith(d, "CL:") || contains(d, "; CL:")) e.nounWithMeasure = true;
      e.defs.emplace_back(d);
    }
    out.push_back(std::move(e));
  }
  return out;
}

std::string cedictDate(std::string_view text) {
  std::size_t at = text.find("#! date=");
  // The ten characters after "#! date=" are returned; 18 is those 8 marker bytes plus the 10
  // taken, and anything shorter gives empty.
  if (at == std::string_view::npos || at + 18 > text.size()) return {};
  return std::string(text.substr(at + 8, 10));
}

std::unordered_map<std::string, long> parseWordFrequencies(std::string_view text) {
  std::unordered_map<std::string, long> freq;
  for (auto line : splitLines(text)) {
    auto cols = split(line, ' ');
    if (cols.size() < 2) continue;
    // atol reads a non-numeric count as 0; duplicate words keep the largest count seen.
    long n = std::atol(std::string(cols[1]).c_str());
    auto& slot = freq[std::string(cols[0])];
    slot = std::max(slot, n);
  }
  return freq;
}

OpenCcSimplifier::OpenCcSimplifier(const std::string& configDir) {
  jpToTrad_ = opencc_open((configDir + "/jp2t.json").c_str());
  tradToSimp_ = opencc_open((configDir + "/t2s.json").c_str());
  // OpenCC signals a failed open with the handle value -1, not null.
  if (jpToTrad_ == reinterpret_cast<void*>(-1) || tradToSimp_ == reinterpret_cast<void*>(-1))
    throw std::runtime_error("cannot open the OpenCC tables in " + configDir);
}

OpenCcSimplifier::~OpenCcSimplifier() {
  opencc_close(jpToTrad_);
  opencc_close(tradToSimp_);
}

std::string OpenCcSimplifier::operator()(std::string_view text) const {
  std::string s(text);
  // Two passes: Japanese kanji forms to Traditional, then Traditional to Simplified; each returned
  // buffer is copied and freed before the next pass.
  for (void* od : {jpToTrad_, tradToSimp_}) {
    char* out = opencc_convert_utf8(od, s.data(), s.size());
    if (!out) throw std::runtime_error("OpenCC conversion failed");
    s = out;
    opencc_convert_utf8_free(out);
  }
  return s;
}

// Only the Traditional-to-Simplified pass, for text already in Chinese forms.
std::string OpenCcSimplifier::toSimplified(std::string_view text) const {
  std::string s(text);
  char* out = opencc_convert_utf8(tradToSimp_, s.data(), s.size());
  if (!out) throw std::runtime_error("OpenCC conversion failed");
  s = out;
  opencc_convert_utf8_free(out);
  return s;
}

ChineseGlosser::ChineseGlosser(std::vector<CedictEntry> cedict, std::unordered_map<std::string, long> freq,
                               Simplifier simplify)
    : cedict_(std::move(cedict)), freq_(std::move(freq)), simplify_(std::move(simplify)) {
  // defWords_ holds each entry's definition stems copied from a set, so they are sorted and
  // contextOverlap can binary_search them.
  defWords_.resize(cedict_.size());
  for (int n = 0; n < static_cast<int>(cedict_.size()); ++n) {
    const CedictEntry& e = cedict_[static_cast<std::size_t>(n)];
    std::set<std::string> words;
    for (auto& d : e.defs)
      for (auto& w : contentWords(normaliseEnglish(d))) words.insert(w);
    defWords_[static_cast<std::size_t>(n)].assign(words.begin(), words.end());
    // Entries are found by either headword; when the two are equal the entry is listed once.
    byHeadword_[e.simp].push_back(n);
    if (e.trad != e.simp) byHeadword_[e.trad].push_back(n);
    // Only entries whose simplified headword is wholly Han characters get definition and stem
    // indexes; others are reachable only by headword.
    if (!allKanji(e.simp)) continue;
    int d = -1;
    for (const auto& def : e.defs) {
      bool variant = contains(def, "variant of");  // "variant of 同[tong2]; same"
      for (auto piece : split(def, ';')) {
        // d counts every ';'-separated piece across all of the entry's definitions, skipped ones
        // included, so defPos is the piece's position in the entry and earlier senses score
        // higher.
        ++d;
        std::string lowerPiece = normaliseEnglish(piece);
        if (lowerPiece.empty() || isReference(lowerPiece) || isJoke(lowerPiece)) continue;
        // A piece from a "variant of" definition costs at least 4 even without a marker of its
        // own.
        int penalty = std::max(markerPenalty(lowerPiece), variant ? 4 : 0);
        std::string_view body = dropLeadingParens(lowerPiece);
        std::string full = normaliseEnglish(body);
        // The whole piece is indexed with cut false; the pre-parenthesis text and comma segments
        // are indexed with cut true, which costs 2 points at scoring.
        if (!full.empty()) byDefinition_[full].push_back(Match{n, d, false, penalty});
        std::string cut = cutAtParen(body);
        if (!cut.empty() && cut != full) byDefinition_[cut].push_back(Match{n, d, true, penalty});
        // A single-stem index entry needs a stem of five or more letters, at most two English
        // words and a headword of two or more ideographs.
        if (auto stems = contentWords(full, true); stems.size() == 1 && stems.begin()->size() >= 5 &&
                                                   englishWords(full).size() <= 2 && ideographsOf(e.simp).size() >= 2)
          byStem_[*stems.begin()].push_back(Match{n, d, true, penalty});
        // Pieces with two to four gentle stems are also indexed under their stemKey, for the
        // fallback's multi-word match.
        if (auto all = allStems(full); all.size() >= 2 && all.size() <= 4)
          byStem_[stemKey(all)].push_back(Match{n, d, true, penalty});
        std::size_t comma = full.find(", ");
        if (comma != std::string::npos && comma > 0 && full.find('(') == std::string::npos) {
          // "canberra, capital of australia", "cemetery, graveyard"
          for (auto seg : split(full, ',')) {
            std::string segment = normaliseEnglish(seg);
            if (!segment.empty() && segment != full) byDefinition_[segment].push_back(Match{n, d, true, penalty});
          }
        }
      }
    }
  }
}

std::vector<Candidate> ChineseGlosser::candidates(const std::vector<std::string>& writtenForms,
                                                  const WordSense& sense) const {
  // Parts of speech decide three flags: noun-like tags, tags starting "vs" (takesSuru), and
  // verbal, which is never set when a noun tag is present.
  auto hasPos = [&](auto pred) { return std::any_of(sense.p.begin(), sense.p.end(), pred); };
  bool noun = hasPos([](const std::string& p) { return p == "n" || startsWith(p, "n-") || p == "pn" || p == "ctr"; });
  bool takesSuru = hasPos([](const std::string& p) { return startsWith(p, "vs"); });
  bool verbal = !noun && hasPos([](const std::string& p) {
    return (p[0] == 'v' && p != "vs") || p == "adj-i" || p == "adj-ix" || p == "adv" || p == "adv-to";
  });

  std::map<std::string, Candidate> byWord;
  std::vector<std::string> order;  // first appearance, for stable ties
  // Each word appears once: a repeat keeps its best score, adds the gloss index if new and keeps
  // fromWrittenForm once any offer set it. Gloss -1 means an offer not tied to a gloss.
  auto offer = [&](const std::string& word, double score, int gloss, bool written) {
    auto [it, fresh] = byWord.emplace(word, Candidate{});
    Candidate& c = it->second;
    if (fresh) {
      c.word = word;
      c.score = score;
      order.push_back(word);
    } else {
      c.score = std::max(c.score, score);
    }
    if (gloss >= 0 && std::find(c.glosses.begin(), c.glosses.end(), gloss) == c.glosses.end())
      c.glosses.push_back(gloss);
    c.fromWrittenForm = c.fromWrittenForm || written;
  };

  // The written form, when Chinese has the word with an overlapping meaning.
  std::string english;
  for (auto& g : sense.e) english += g + "; ";
  auto senseWords = contentWords(english);
  std::vector<std::string> forms;
  for (const auto& form : writtenForms) {
    // Up to three written forms are read, each followed by its copy without a leading お, ご or 御,
    // so forms holds at most four.
    if (forms.size() >= 3) break;
    forms.push_back(form);
    for (std::string_view prefix : {"お", "ご", "御"})  // お酒: 酒
      if (startsWith(form, prefix) && form.size() > prefix.size()) forms.push_back(form.substr(prefix.size()));
  }
  int formNo = 0;
  for (const auto& form : forms) {
    // formNo counts skipped forms too, so a later form's match scores lower by its position.
    ++formNo;
    if (!hasKanji(form)) continue;
    std::string simp = simplify_(form);
    if (!allKanji(simp)) continue;
    // The simplified form is looked up first, then the form as written; when both find the same
    // entry the merge in offer keeps the higher score.
    for (const std::string* key : {static_cast<const std::string*>(&simp), &form}) {
      auto it = byHeadword_.find(*key);
      if (it == byHeadword_.end()) continue;
      for (int n : it->second) {
        const CedictEntry& e = cedict_[static_cast<std::size_t>(n)];
        int shared = 0, sharedPlain = 0, pieceNo = 0;
        bool single = ideographsOf(simp).size() == 1;
        for (auto& d : e.defs) {
          std::string ld = normaliseEnglish(d);
          if (isReference(ld) || isJoke(ld)) continue;
          // A lone character counts only in its leading, non-classifier senses (本: not "book").
          if (single && (++pieceNo > 3 || startsWith(ld, "classifier"))) continue;
          int here = 0;
          for (auto& w : contentWords(ld)) here += senseWords.count(w) > 0;
          shared += here;
          if (!isDated(ld)) sharedPlain += here;
        }
        // A sense Chinese gives the word only in old or foreign use ranks after the pivot.
        if (sharedPlain > 0)
          offer(simp, 100.0 + sharedPlain - formNo, -1, true);
        else if (shared > 0)
          offer(simp, 5.0 + shared - formNo, -1, true);
      }
    }
  }

  std::vector<char32_t> formChars;
  if (!writtenForms.empty()) formChars = ideographsOf(simplify_(writtenForms[0]));
  auto contextOverlap = [&](int entry, const std::set<std::string>& words, const std::string& key) {
    auto keyWords = contentWords(key);
    const auto& defWords = defWords_[static_cast<std::size_t>(entry)];
    int n = 0;
    // Counts sense words that are not already in the key and appear in the entry's definitions;
    // the caller caps this bonus at 3.
    for (auto& w : words) n += !keyWords.count(w) && std::binary_search(defWords.begin(), defWords.end(), w);
    return static_cast<double>(n);
  };

  // An i-adjective's kanji stem (熱い: 热) when Chinese uses it in the same sense.
  if (!writtenForms.empty() && hasPos([](const std::string& p) { return p == "adj-i"; })) {
    std::string form = writtenForms[0];
    while (!form.empty() && !hasKanji(lastCharOf(form))) form.resize(form.size() - lastCharOf(form).size());
    std::string simp = simplify_(form);
    if (!form.empty() && form != writtenForms[0] && allKanji(simp)) {
      if (auto it = byHeadword_.find(simp); it != byHeadword_.end()) {
        for (int n : it->second) {
          int shared = 0;
          for (auto& d : cedict_[static_cast<std::size_t>(n)].defs) {
            std::string ld = normaliseEnglish(d);
            if (isReference(ld) || isJoke(ld)) continue;
            for (auto& w : contentWords(ld)) shared += senseWords.count(w) > 0;
          }
          // 99 plus shared words puts the stem just under a written-form match with no dated
          // senses.
          if (shared > 0) offer(simp, 99.0 + shared, -1, true);
        }
      }
    }
  }

  // Pivot: Chinese words whose definition is one of the English glosses.
  for (int i = 0; i < static_cast<int>(sense.e.size()); ++i) {
    std::string_view raw = dropLeadingParens(sense.e[static_cast<std::size_t>(i)]);
    std::string full = normaliseEnglish(raw);
    std::string cut = cutAtParen(raw);
    struct Key {
      std::string text;
      double cost;
    };
    // Each key carries a cost subtracted from its score: the gloss itself 0, with brackets removed
    // 0.5, before the parenthesis 1.
    std::vector<Key> keys = {{full, 0}};
    if (!cut.empty() && cut != full) keys.push_back({cut, 1});
    // The parenthesis read as part of the gloss: "to move (house)" as "to move house".
    std::string unbracketed = normaliseEnglish(withoutBrackets(sense.e[static_cast<std::size_t>(i)]));
    if (unbracketed != full && !unbracketed.empty()) keys.push_back({unbracketed, 0.5});
    if (takesSuru && !startsWith(full, "to ")) {
      keys.push_back({"to " + full, 0.5});
      if (!cut.empty() && cut != full) keys.push_back({"to " + cut, 1.5});
    }
    // Singular and plural of a one-word gloss ("trousers", "statistic").
    if (full.find(' ') == std::string::npos && full.size() >= 4 && !startsWith(full, "to ")) {
      // "trousers" also tries "trouser" and "statistic" tries "statistics"; a word ending in "ss"
      // gets neither.
      if (full.back() == 's' && full[full.size() - 2] != 's')
        keys.push_back({full.substr(0, full.size() - 1), 1.5});
      else if (full.back() != 's')
        keys.push_back({full + "s", 1.5});
    }
    // "to get wet" and the like as the state itself ("wet") and as "to become wet".
    for (const std::string& g : {full, cut}) {
      for (std::string_view lead : {"to get ", "to be ", "to become ", "to grow ", "to turn "}) {
        if (!startsWith(g, lead)) continue;
        std::string rest = g.substr(lead.size());
        if (rest.size() < 3 || rest.find(' ') != std::string::npos || englishWords(rest).empty()) continue;
        // "to get wet" adds "wet" at cost 2 and "to become wet" at cost 1.5.
        keys.push_back({rest, 2});
        if (lead != "to become ") keys.push_back({"to become " + rest, 1.5});
      }
    }
    // An adverb as its adjective: "mainly" as "main", "primarily" as "primary".
    if (full.find(' ') == std::string::npos && full.size() > 5 && endsWith(full, "ly")) {
      std::string adj = full.substr(0, full.size() - 2);
      // "primarily" loses "ly" to "primari", then its final i becomes y: "primary".
      if (endsWith(adj, "i")) adj.back() = 'y';
      keys.push_back({adj, 2});
    }
    // A gerund is also tried as a verb: "parking" as "to park", "taking a seat" as "to take a seat".
    for (const std::string& g : {full, cut}) {
      std::size_t space = g.find(' ');
      std::string first = g.substr(0, space), rest = space == std::string::npos ? "" : g.substr(space);
      if (first.size() < 6 || !endsWith(first, "ing") || startsWith(g, "to ")) continue;
      std::string base = first.substr(0, first.size() - 3);
      std::vector<std::string> verbs = {base, base + "e"};
      // "running" gives base "runn" and also tries "to run"; "taking a seat" tries "to tak a seat"
      // and "to take a seat".
      if (base.size() >= 3 && base.back() == base[base.size() - 2]) verbs.push_back(base.substr(0, base.size() - 1));
      for (auto& v : verbs) keys.push_back({"to " + v + rest, 1.5});
    }
    for (const auto& key : keys) {
      auto it = byDefinition_.find(key.text);
      if (it == byDefinition_.end()) continue;
      for (const Match& m : it->second) {
        const CedictEntry& e = cedict_[static_cast<std::size_t>(m.entry)];
        double score =
            10.0 - 2.0 * std::min(i, 3) - 0.6 * std::min(m.defPos, 6) - key.cost - (m.cut ? 2.0 : 0.0) - m.penalty;
        if (verbal && e.nounWithMeasure) score -= 4;
        if (e.capitalised) score -= 1;
        auto f = freq_.find(e.simp);
        // A word missing from the frequency table loses 3.
        score += f == freq_.end() ? -3.0 : 1.0 * std::log10(static_cast<double>(f->second) + 1.0);
        auto cand = ideographsOf(e.simp);
        int sharedChars = 0;
        for (char32_t ch : cand) sharedChars += std::find(formChars.begin(), formChars.end(), ch) != formChars.end();
        // Sharing characters with the Japanese word is a strong hint.
        score += (verbal ? 1.0 : 2.0) * sharedChars / static_cast<double>(cand.size());
        // A lone character is often a literary or bound sense of a common one.
        if (cand.size() == 1 && sharedChars == 0 && formChars.size() != 1) score -= 1.5;
        // The sense's other words in the Chinese entry's definitions confirm the meaning.
        score += std::min(3.0, 1.0 * contextOverlap(m.entry, senseWords, key.text));
        // i is the gloss index, so the candidate records which glosses back it.
        offer(e.simp, score, i, false);
      }
    }
  }

  // Nothing matched word for word: one-word glosses meet one-word definitions
  // by their stem (irrigation: to irrigate).
  if (byWord.empty()) {
    for (int i = 0; i < static_cast<int>(sense.e.size()); ++i) {
      std::string_view raw = dropLeadingParens(sense.e[static_cast<std::size_t>(i)]);
      std::string cut = cutAtParen(raw);
      std::string text = cut.empty() ? normaliseEnglish(raw) : cut;
      auto words = contentWords(text, true);
      auto all = allStems(text);
      std::string key;
      auto spaces = static_cast<std::size_t>(std::count(text.begin(), text.end(), ' '));
      // One word, or "to" plus one word; "one building" stems to a single content word yet is not
      // taken.
      bool oneWord = spaces == 0 || (spaces == 1 && startsWith(text, "to "));  // not "one building"
      if (all.size() >= 2 && all.size() <= 4)
        key = stemKey(all);
      else if (words.size() == 1 && all.size() == 1 && oneWord)
        key = *words.begin();
      else
        continue;
      auto it = byStem_.find(key);
      if (it == byStem_.end()) continue;
      for (const Match& m : it->second) {
        const CedictEntry& e = cedict_[static_cast<std::size_t>(m.entry)];
        auto f = freq_.find(e.simp);
        // Weighs piece position twice as heavily as the pivot does (1.2 per step up to 5) from a
        // lower base of 6.
        double score = 6.0 - 2.0 * std::min(i, 3) - 1.2 * std::min(m.defPos, 5) - m.penalty +
                       (f == freq_.end() ? -3.0 : std::log10(static_cast<double>(f->second) + 1.0));
        offer(e.simp, score, i, false);
      }
    }
  }

  std::vector<Candidate> out;
  // order gives first-offer order, so stable_sort below breaks score ties by it.
  for (auto& w : order) out.push_back(byWord[w]);
  for (auto& c : out)
    if (!c.fromWrittenForm) c.score += 1.5 * (static_cast<double>(c.glosses.size()) - 1.0);
  // English homonyms: a word backed only by one later gloss gives way to better-backed ones.
  auto strong = [](const Candidate& c) {
    return c.fromWrittenForm || c.glosses.size() >= 2 || (!c.glosses.empty() && c.glosses[0] == 0) ||
           std::find(c.glosses.begin(), c.glosses.end(), 0) != c.glosses.end();
  };
  // When any candidate is strong (from the written form, backed by two glosses, or by the first
  // gloss), all weak ones are removed; otherwise all are kept.
  if (std::any_of(out.begin(), out.end(), strong)) std::erase_if(out, [&](const Candidate& c) { return !strong(c); });
  std::stable_sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  return out;
}

std::vector<std::string> ChineseGlosser::glossSense(const std::vector<std::string>& writtenForms,
                                                    const WordSense& sense) const {
  std::vector<std::string> out;
  for (auto& c : candidates(writtenForms, sense)) {
    // At most three candidates per sense, best first.
    if (out.size() == 3) break;
    out.push_back(c.word);
  }
  return out;
}

ChineseGlosser::Stats ChineseGlosser::glossEntries(std::vector<Entry>& entries) const {
  Stats stats;
  for (auto& e : entries) {
    for (auto& s : e.s) s.c = glossSense(e.k, s);
    // Expects every entry to have at least one sense; writtenFormFirst counts first senses whose
    // top word is the first written form simplified.
    if (!e.s[0].c.empty()) {
      ++stats.firstSenseDirect;
      if (!e.k.empty() && e.s[0].c[0] == simplify_(e.k[0])) ++stats.writtenFormFirst;
      continue;
    }
    for (std::size_t n = 1; n < e.s.size(); ++n) {
      if (!e.s[n].c.empty()) {
        // A first sense with no words borrows the words of the first later sense that has some.
        e.s[0].c = e.s[n].c;
        ++stats.firstSenseFromLater;
        break;
      }
    }
    // Last resort: a written form itself, when Chinese has it as a word.
    for (std::size_t n = 0; n < e.k.size() && e.s[0].c.empty(); ++n) {
      std::string simp = simplify_(e.k[n]);
      // The form must have two or more ideographs, all Han, and be a CEDICT headword or in the
      // frequency table; the first such form wins.
      if (ideographsOf(simp).size() >= 2 && allKanji(simp) && (byHeadword_.count(simp) || freq_.count(simp))) {
        e.s[0].c = {simp};
        ++stats.firstSenseFromForm;
      }
    }
  }
  return stats;
}

}  // namespace databuild

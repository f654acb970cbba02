/*
 * Turns parsed EDICT lines into word entries and refines them in the order main calls these
 * functions. Lines are grouped by gloss key and joined on a shared form; FreeDict matches merge
 * duplicates and set form order; JLPT rows assign levels and JMdict numbers; selection keeps
 * common or levelled entries, and content hashes number the rest. The per-entry form sets,
 * together with jlptKanji and jlptKana, exist to steer orderFormsForDisplay, and overlap between
 * English glosses breaks ties in every matching step. sortEntries and wordFileJson then fix the
 * output order and write the JSON.
 */
#include "words.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <tuple>
#include <unordered_map>

#include "json_out.h"
#include "veltori/text.h"
#include "veltori/utf8.h"

namespace databuild {
namespace {

// Linear search, keeping first-insertion order.
template <class T>
void addUnique(std::vector<T>& v, const T& x) {
  if (std::find(v.begin(), v.end(), x) == v.end()) v.push_back(x);
}

// Path halving: each step points x at its grandparent, which keeps later lookups short.
std::size_t findRoot(std::vector<std::size_t>& parent, std::size_t x) {
  while (parent[x] != x) x = parent[x] = parent[parent[x]];
  return x;
}

// Orders `items` by their position in `order`; items not in it keep their
// relative order after the others.
void orderBy(std::vector<std::string>& items, const std::vector<std::string>& order) {
  // An absent item ranks as order.size(); for example, order {b, a} sorts {c, a, b} into {b, a,
  // c}.
  auto rank = [&](const std::string& s) {
    auto it = std::find(order.begin(), order.end(), s);
    return it == order.end() ? order.size() : static_cast<std::size_t>(it - order.begin());
  };
  std::stable_sort(items.begin(), items.end(),
                   [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
}

// True when every English gloss of s also appears in by; a sense with no glosses counts as covered
// by any sense.
bool coveredBy(const WordSense& s, const WordSense& by) {
  return std::all_of(s.e.begin(), s.e.end(),
                     [&](const std::string& g) { return std::find(by.e.begin(), by.e.end(), g) != by.e.end(); });
}

// Keeps into's senses and appends only those of from that no existing sense covers; forms are
// appended without duplicates, and flags and form sets are combined.
void mergeInto(Entry& into, const Entry& from) {
  for (auto& k : from.k) addUnique(into.k, k);
  for (auto& r : from.r) addUnique(into.r, r);
  for (auto& s : from.s) {
    bool known = std::any_of(into.s.begin(), into.s.end(), [&](const WordSense& t) { return coveredBy(s, t); });
    if (!known) into.s.push_back(s);
  }
  into.common = into.common || from.common;
  into.commonForms.insert(from.commonForms.begin(), from.commonForms.end());
  into.irregularForms.insert(from.irregularForms.begin(), from.irregularForms.end());
  into.regularForms.insert(from.regularForms.begin(), from.regularForms.end());
}

// Form tags that put a spelling or reading last: irregular, outdated, rare or
// search-only kanji and kana, irregular okurigana.
bool isIrregularFormTag(std::string_view t) {
  return t == "iK" || t == "oK" || t == "io" || t == "rK" || t == "sK" || t == "ik" || t == "ok" || t == "rk" ||
         t == "sk";
}

// The lowercase k tags mark kana forms; the other irregular tags count against the written form
// unless the line has none.
bool isKanaFormTag(std::string_view t) { return t == "ik" || t == "ok" || t == "rk" || t == "sk"; }

// Built once on first call; englishWords drops these words so that filler does not count as
// overlap.
const std::set<std::string>& stopWords() {
  static const std::set<std::string> words = {
      "a",  "an",  "the",   "to", "of",  "be",  "or", "and", "in",        "on",      "at",   "for",  "as", "by",
      "is", "one", "one's", "s",  "etc", "esp", "e",  "g",   "something", "someone", "with", "from", "it", "that"};
  return words;
}

using FormIndex = std::unordered_map<std::string, std::vector<std::size_t>>;

// Entries a JLPT row may mean, by the first rule that finds any: written form
// and reading; the same with katakana folded; then (for a kana-only row, or a
// written form the source lacks) the reading alone, kana-only entries
// preferred; finally an adverb listed without its と.
std::vector<std::size_t> jlptCandidates(const std::vector<Entry>& entries, const FormIndex& byKanji,
                                        const FormIndex& byReading, const JlptRow& row) {
  std::vector<std::size_t> cands;
  // With fold, both sides are compared in hiragana, so a katakana reading matches a hiragana row.
  auto hasReading = [&](std::size_t n, bool fold) {
    for (auto& r : entries[n].r)
      if (r == row.kana || (fold && veltori::toHiragana(r) == veltori::toHiragana(row.kana))) return true;
    return false;
  };
  if (!row.kanji.empty()) {
    if (auto it = byKanji.find(row.kanji); it != byKanji.end()) {
      // Exact readings are tried first; folded matching is used only if no entry under that
      // written form matched exactly.
      for (bool fold : {false, true}) {
        for (auto n : it->second)
          if (hasReading(n, fold)) cands.push_back(n);
        if (!cands.empty()) return cands;
      }
    }
  }
  // adverbOnly keeps entries whose first sense is tagged adv-to; kana-only entries are preferred
  // whenever any exist.
  auto byKana = [&](const std::string& kana, bool adverbOnly) {
    std::vector<std::size_t> all, kanaOnly;
    if (auto it = byReading.find(kana); it != byReading.end()) {
      for (auto n : it->second) {
        if (adverbOnly && std::none_of(entries[n].s[0].p.begin(), entries[n].s[0].p.end(),
                                       [](const std::string& p) { return p == "adv-to"; }))
          continue;
        all.push_back(n);
        if (entries[n].k.empty()) kanaOnly.push_back(n);
      }
    }
    return kanaOnly.empty() ? all : kanaOnly;
  };
  cands = byKana(row.kana, false);
  if (!row.kanji.empty())  // the written form is unknown: the English has to agree
    std::erase_if(cands, [&](std::size_t n) { return englishOverlap(row.english, englishOf(entries[n])) == 0; });
  // と is 3 bytes in UTF-8, so the length check leaves a non-empty stem; for example ゆっくりと retries
  // as ゆっくり, restricted to adv-to entries.
  if (cands.empty() && row.kana.size() > 3 && row.kana.ends_with("と"))
    cands = byKana(row.kana.substr(0, row.kana.size() - 3), true);
  return cands;
}

}  // namespace

// Lowercases ASCII letters, keeps digits and apostrophes, and splits on anything else, including
// every byte of a non-ASCII character; for example, "To eat (something)" gives {"eat"}.
std::vector<std::string> englishWords(std::string_view text) {
  std::vector<std::string> words;
  std::string cur;
  auto flush = [&] {
    if (!cur.empty() && !stopWords().count(cur)) words.push_back(cur);
    cur.clear();
  };
  for (char ch : text) {
    if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '\'')
      cur += ch;
    else if (ch >= 'A' && ch <= 'Z')
      cur += static_cast<char>(ch - 'A' + 'a');
    else
      flush();
  }
  flush();
  return words;
}

// Counts distinct words of a that also occur in b; for example, "eat; eat food" against "food to
// eat" gives 2.
int englishOverlap(std::string_view a, std::string_view b) {
  auto wa = englishWords(a), wb = englishWords(b);
  std::set<std::string> sb(wb.begin(), wb.end());
  std::set<std::string> seen;
  int n = 0;
  for (auto& w : wa)
    if (sb.count(w) && seen.insert(w).second) ++n;
  return n;
}

// Joins every gloss of every sense with "; ", leaving a trailing separator, which englishWords
// ignores.
std::string englishOf(const Entry& e) {
  std::string out;
  for (auto& s : e.s)
    for (auto& g : s.e) {
      out += g;
      out += "; ";
    }
  return out;
}

namespace {

using FdIndex = std::unordered_map<std::string, std::vector<std::size_t>>;

// Entry indices are appended in ascending order, so the back() check keeps a form listed twice in
// one entry from being indexed twice.
FdIndex indexFreeDict(const std::vector<FreeDictEntry>& fd) {
  FdIndex byForm;
  for (std::size_t n = 0; n < fd.size(); ++n)
    for (auto& f : fd[n].forms) {
      auto& v = byForm[f];
      if (v.empty() || v.back() != n) v.push_back(n);
    }
  return byForm;
}

// FreeDict entries holding both the line's written form (if any) and reading.
std::vector<std::size_t> freeDictEntriesOf(const EdictLine& line, const std::vector<FreeDictEntry>& fd,
                                           const FdIndex& byForm) {
  std::vector<std::size_t> out;
  // Looks up by reading; a kana-only line accepts every FreeDict entry that holds its reading.
  auto it = byForm.find(line.reading);
  if (it == byForm.end()) return out;
  for (auto n : it->second) {
    const auto& forms = fd[n].forms;
    if (line.kanji.empty() || std::find(forms.begin(), forms.end(), line.kanji) != forms.end()) out.push_back(n);
  }
  return out;
}

}  // namespace

// Lines are grouped by glossKey in order of first appearance; within a group, union-find joins
// lines that share a form and are compatible, and each component becomes one entry.
std::vector<Entry> groupEdictLines(const std::vector<EdictLine>& lines, const std::vector<FreeDictEntry>* fd) {
  FdIndex byForm;
  if (fd) byForm = indexFreeDict(*fd);
  std::unordered_map<std::string, std::size_t> groupOf;
  std::vector<std::vector<std::size_t>> groups;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    auto [it, fresh] = groupOf.emplace(lines[n].glossKey, groups.size());
    if (fresh) groups.emplace_back();
    groups[it->second].push_back(n);
  }
  std::vector<Entry> entries;
  for (auto& g : groups) {
    std::vector<std::size_t> parent(g.size());
    std::iota(parent.begin(), parent.end(), 0);
    std::vector<std::vector<std::size_t>> known(g.size());
    if (fd)
      for (std::size_t a = 0; a < g.size(); ++a) known[a] = freeDictEntriesOf(lines[g[a]], *fd, byForm);
    auto compatible = [&](std::size_t a, std::size_t b) {
      // A line unknown to FreeDict is compatible with any other; two known lines must share a
      // FreeDict entry. Without fd, every pair is compatible.
      if (known[a].empty() || known[b].empty()) return true;
      for (auto x : known[a])
        if (std::find(known[b].begin(), known[b].end(), x) != known[b].end()) return true;
      return false;
    };
    for (std::size_t a = 0; a < g.size(); ++a) {
      for (std::size_t b = 0; b < a; ++b) {
        const auto& la = lines[g[a]];
        const auto& lb = lines[g[b]];
        bool shared = (!la.kanji.empty() && la.kanji == lb.kanji) || la.reading == lb.reading;
        // Joining is transitive, so two incompatible lines can still end up in one entry through a
        // third line that is compatible with both.
        if (shared && compatible(a, b)) parent[findRoot(parent, a)] = findRoot(parent, b);
      }
    }
    // Entries are created in the order of each component's first line.
    std::map<std::size_t, std::size_t> entryOfRoot;  // component root -> index in entries
    for (std::size_t a = 0; a < g.size(); ++a) {
      const auto& line = lines[g[a]];
      std::size_t root = findRoot(parent, a);
      auto [it, fresh] = entryOfRoot.emplace(root, entries.size());
      if (fresh) {
        Entry e;
        // The senses come from the component's first line only; later lines add forms and flags.
        e.s = line.senses;
        entries.push_back(std::move(e));
      }
      Entry& e = entries[it->second];
      if (!line.kanji.empty()) addUnique(e.k, line.kanji);
      addUnique(e.r, line.reading);
      e.common = e.common || line.common;
      if (line.common) {
        if (!line.kanji.empty()) e.commonForms.insert(line.kanji);
        e.commonForms.insert(line.reading);
      }
      bool kanjiIrregular = false, kanaIrregular = false;
      for (auto& t : line.formTags) {
        if (!isIrregularFormTag(t)) continue;
        // A tag counts against the reading when it is a kana tag or the line has no written form;
        // otherwise it counts against the written form.
        if (isKanaFormTag(t) || line.kanji.empty())
          kanaIrregular = true;
        else
          kanjiIrregular = true;
      }
      // One form can land in both sets from different lines; orderFormsForDisplay treats it as
      // irregular only if it is never regular.
      if (!line.kanji.empty()) (kanjiIrregular ? e.irregularForms : e.regularForms).insert(line.kanji);
      (kanaIrregular ? e.irregularForms : e.regularForms).insert(line.reading);
    }
  }
  return entries;
}

// First pass: picks one FreeDict entry per word entry. Second pass: folds every later entry
// matched to the same FreeDict entry into the first one.
FreeDictStats applyFreeDict(std::vector<Entry>& entries, const std::vector<FreeDictEntry>& fd) {
  FreeDictStats stats;
  FdIndex byForm = indexFreeDict(fd);
  std::vector<long> match(entries.size(), -1);
  for (std::size_t n = 0; n < entries.size(); ++n) {
    Entry& e = entries[n];
    // Looked up by the first written form, or by the first reading for a kana-only entry; the
    // candidate must also hold that first reading.
    auto it = byForm.find(e.k.empty() ? e.r[0] : e.k[0]);
    if (it == byForm.end()) continue;
    std::string english = englishOf(e);
    std::tuple<int, int> best{-1, -1};
    for (std::size_t f : it->second) {
      const auto& forms = fd[f].forms;
      if (std::find(forms.begin(), forms.end(), e.r[0]) == forms.end()) continue;
      // A kana-only line of a word with written forms is its own entry.
      if (e.k.empty() &&
          std::any_of(forms.begin(), forms.end(), [](const std::string& form) { return veltori::hasKanji(form); }))
        continue;
      int shared = 0;
      for (auto* list : {&e.k, &e.r})
        for (auto& x : *list) shared += std::find(forms.begin(), forms.end(), x) != forms.end();
      // Compared as a tuple: more shared forms wins, and English overlap breaks ties. For example
      // {2,0} beats {1,5}. The {-1,-1} start means the first candidate is always taken, and equal
      // scores keep the earlier one.
      std::tuple<int, int> score{shared, englishOverlap(english, fd[f].text)};
      if (score > best) {
        best = score;
        match[n] = static_cast<long>(f);
      }
    }
  }
  std::unordered_map<long, std::size_t> firstOf;  // FreeDict entry -> first word entry matched to it
  std::vector<bool> drop(entries.size(), false);
  for (std::size_t n = 0; n < entries.size(); ++n) {
    if (match[n] < 0) continue;
    ++stats.matched;
    const auto& f = fd[static_cast<std::size_t>(match[n])];
    // The first entry, in entries order, matched to a FreeDict entry becomes the target of all
    // later ones.
    auto [it, fresh] = firstOf.emplace(match[n], n);
    if (!fresh) {
      auto head = [](const Entry& e) { return (e.k.empty() ? "" : e.k[0] + " ") + e.r[0]; };
      stats.mergeSamples.push_back(head(entries[it->second]) + " <- " + head(entries[n]) + " / " +
                                   (entries[n].s[0].e[0]));
      mergeInto(entries[it->second], entries[n]);
      drop[n] = true;
      ++stats.merged;
    }
    Entry& target = entries[it->second];
    if (f.common && !target.common) {
      target.common = true;
      ++stats.madeCommon;
    }
    // The target's forms are reordered to FreeDict order each time an entry is matched to it.
    orderBy(target.k, f.forms);
    orderBy(target.r, f.forms);
    target.commonForms.insert(f.commonForms.begin(), f.commonForms.end());
  }
  std::vector<Entry> kept;
  kept.reserve(entries.size());
  for (std::size_t n = 0; n < entries.size(); ++n)
    if (!drop[n]) kept.push_back(std::move(entries[n]));
  entries = std::move(kept);
  for (auto& e : entries)  // a written form that is also a reading stays a reading only
    std::erase_if(e.k, [&](const std::string& k) { return std::find(e.r.begin(), e.r.end(), k) != e.r.end(); });
  return stats;
}

JlptStats applyJlpt(std::vector<Entry>& entries, const std::vector<JlptRow>& rows) {
  JlptStats stats;
  std::unordered_map<std::string, std::vector<std::size_t>> byKanji, byReading;
  for (std::size_t n = 0; n < entries.size(); ++n) {
    for (auto& k : entries[n].k) byKanji[k].push_back(n);
    for (auto& r : entries[n].r) byReading[r].push_back(n);
  }
  std::vector<const JlptRow*> order;
  for (auto& r : rows) order.push_back(&r);
  // Stable sort on descending level: N5 rows are handled first, and rows of one level keep their
  // input order.
  std::stable_sort(order.begin(), order.end(), [](const JlptRow* a, const JlptRow* b) { return a->level > b->level; });
  // Numbers already held are reserved, so a JMdict number given by a row is never given to a
  // second entry.
  std::set<std::int64_t> usedSeq;
  for (auto& e : entries)
    if (e.i) usedSeq.insert(e.i);
  std::vector<std::string> englishCache(entries.size());
  auto englishAt = [&](std::size_t n) -> const std::string& {
    if (englishCache[n].empty()) englishCache[n] = englishOf(entries[n]);
    return englishCache[n];
  };
  for (const JlptRow* row : order) {
    ++stats.rows;
    auto cands = jlptCandidates(entries, byKanji, byReading, *row);
    if (cands.empty()) {
      stats.unmatched.push_back(levelName(row->level) + " " + row->kana + " " + row->kanji);
      continue;
    }
    ++stats.matchedRows;
    std::size_t best = cands[0];
    // Overlap comes first, then commonness. The -1 start takes the first candidate, and ties keep
    // the earlier one.
    std::tuple<int, bool> bestScore{-1, false};
    for (auto n : cands) {
      std::tuple<int, bool> score{englishOverlap(row->english, englishAt(n)), entries[n].common};
      if (score > bestScore) {
        bestScore = score;
        best = n;
      }
    }
    Entry& e = entries[best];
    // Higher numbers are easier levels, so max keeps the easiest; an N3 row followed by an N5 row
    // leaves 5.
    e.level = std::max(e.level, row->level);
    bool numbered = false;
    // Only an entry still without a number takes the row's number, and only if no other entry
    // holds it.
    if (e.i == 0 && row->seq != 0 && usedSeq.insert(row->seq).second) {
      e.i = row->seq;
      e.jmdictId = true;
      ++stats.idsAssigned;
      numbered = true;
    }
    // The spelling of the row that numbered the entry, else of the easiest row.
    if (numbered || (e.jlptKanji.empty() && e.jlptKana.empty())) {
      e.jlptKanji = row->kanji;
      e.jlptKana = row->kana;
    }
  }
  return stats;
}

std::vector<Entry> selectEntries(std::vector<Entry> entries) {
  std::erase_if(entries, [](const Entry& e) { return !e.common && e.level == 0; });
  return entries;
}

std::int64_t contentHashId(const Entry& e) {
  // The 0x1f separator keeps forms from running together, so ab+c and a+bc hash differently.
  std::string key = (e.k.empty() ? std::string() : e.k[0]) + '\x1f' + e.r[0];
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (char ch : key) {
    h ^= static_cast<unsigned char>(ch);
    h *= 1099511628211ull;
  }
  // Reduced modulo the size of the range, so the result lies between CONTENT_ID_MIN and
  // CONTENT_ID_MAX inclusive.
  return CONTENT_ID_MIN +
         static_cast<std::int64_t>(h % static_cast<std::uint64_t>(CONTENT_ID_MAX - CONTENT_ID_MIN + 1));
}

// Entries holding JMdict numbers reserve them first; every other entry gets its hash id, moving
// upward past taken numbers.
void assignContentIds(std::vector<Entry>& entries) {
  std::set<std::int64_t> used;
  std::vector<std::size_t> pending;
  for (std::size_t n = 0; n < entries.size(); ++n) {
    if (entries[n].jmdictId)
      used.insert(entries[n].i);
    else
      pending.push_back(n);
  }
  // A fixed content order decides who keeps a contested number.
  auto contentKey = [&](std::size_t n) {
    const Entry& e = entries[n];
    return std::make_tuple(contentHashId(e), e.k, e.r, englishOf(e));
  };
  // Sorting by content makes the winner of a collision independent of entry order, so ids stay
  // stable from one build to the next.
  std::sort(pending.begin(), pending.end(),
            [&](std::size_t a, std::size_t b) { return contentKey(a) < contentKey(b); });
  for (auto n : pending) {
    std::int64_t id = contentHashId(entries[n]);
    while (used.count(id)) id = id == CONTENT_ID_MAX ? CONTENT_ID_MIN : id + 1;
    used.insert(id);
    entries[n].i = id;
  }
}

bool hasFullWidthAlnum(std::string_view form) {
  std::size_t pos = 0;
  while (pos < form.size()) {
    char32_t cp = veltori::nextCodePoint(form, pos);
    // Full-width digits, upper-case letters and lower-case letters.
    if ((cp >= 0xFF10 && cp <= 0xFF19) || (cp >= 0xFF21 && cp <= 0xFF3A) || (cp >= 0xFF41 && cp <= 0xFF5A)) return true;
  }
  return false;
}

void orderFormsForDisplay(std::vector<Entry>& entries) {
  for (auto& e : entries) {
    auto order = [&](std::vector<std::string>& forms, const std::string& listed) {
      // Sorted ascending, the tuple puts regular forms before irregular or full-width ones, then
      // common before uncommon, then the JLPT spelling first. For example, a regular uncommon form
      // (0,1,1) precedes an irregular common one (1,0,1).
      auto rank = [&](const std::string& f) {
        bool listedAndCommon = f == listed && e.commonForms.count(f);
        // Irregular only where no line of the entry writes it plainly (辺り
        // is irregular read ほとり, not read あたり); a form both common and
        // listed is today's spelling whatever its tag (行い).
        bool irregular = e.irregularForms.count(f) && !e.regularForms.count(f) && !listedAndCommon;
        bool last = hasFullWidthAlnum(f) || irregular;
        return std::make_tuple(last, !e.commonForms.count(f), f != listed);
      };
      std::stable_sort(forms.begin(), forms.end(),
                       [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
    };
    order(e.k, e.jlptKanji);
    order(e.r, e.jlptKana);
  }
}

// Its value is written as w and drives sortEntries; unlevelled entries get 36, between N3 and N2.
int weightOf(int level) {
  switch (level) {
    case 5:
      return 46;
    case 4:
      return 42;
    case 3:
      return 38;
    case 2:
      return 34;
    case 1:
      return 32;
    default:
      return 36;
  }
}

std::string levelName(int level) { return "N" + std::to_string(level); }

void sortEntries(std::vector<Entry>& entries) {
  // Heavier weight first, then ascending id. assignContentIds leaves ids unique, so the order is
  // fully determined.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    int wa = weightOf(a.level), wb = weightOf(b.level);
    return wa != wb ? wa > wb : a.i < b.i;
  });
}

std::string wordFileJson(const std::vector<Entry>& entries, std::string_view src, std::string_view updated) {
  std::string out;
  // Only a capacity hint; the string grows as needed.
  out.reserve(entries.size() * 400);
  out += "{\"v\":1";
  appendKey(out, "src");
  appendJsonString(out, src);
  appendKey(out, "updated");
  appendJsonString(out, updated);
  appendKey(out, "entries");
  out += '[';
  for (std::size_t n = 0; n < entries.size(); ++n) {
    const Entry& e = entries[n];
    if (n) out += ',';
    out += '{';
    appendKey(out, "i", true);
    out += std::to_string(e.i);
    appendKey(out, "k");
    appendJsonStringArray(out, e.k);
    appendKey(out, "r");
    appendJsonStringArray(out, e.r);
    appendKey(out, "s");
    out += '[';
    for (std::size_t m = 0; m < e.s.size(); ++m) {
      const WordSense& s = e.s[m];
      if (m) out += ',';
      out += '{';
      appendKey(out, "p", true);
      appendJsonStringArray(out, s.p);
      appendKey(out, "c");
      appendJsonStringArray(out, s.c);
      appendKey(out, "e");
      appendJsonStringArray(out, s.e);
      appendKey(out, "m");
      appendJsonStringArray(out, s.m);
      out += '}';
    }
    out += ']';
    appendKey(out, "w");
    out += std::to_string(weightOf(e.level));
    // Optional keys: t only for a levelled entry, x only with examples, and r inside an example
    // only when it has a reading.
    if (e.level) {
      appendKey(out, "t");
      appendJsonString(out, levelName(e.level));
    }
    if (!e.x.empty()) {
      appendKey(out, "x");
      out += '[';
      for (std::size_t m = 0; m < e.x.size(); ++m) {
        const Example& x = e.x[m];
        if (m) out += ',';
        out += '{';
        appendKey(out, "j", true);
        appendJsonString(out, x.j);
        appendKey(out, "z");
        appendJsonString(out, x.z);
        appendKey(out, "s");
        appendJsonString(out, x.s);
        if (!x.r.empty()) {
          appendKey(out, "r");
          appendJsonString(out, x.r);
        }
        out += '}';
      }
      out += ']';
    }
    out += '}';
  }
  out += "]}";
  return out;
}

}  // namespace databuild

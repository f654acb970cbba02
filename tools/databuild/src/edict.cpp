/*
 * Turns EDICT1 text into EdictLine records. parseEdict skips a header line and hands every other
 * line to parseEdictLine, which splits the head ("kanji [reading]" or a bare reading) from the
 * slash-separated fields. It peels each field's leading parenthesised groups, classing them as
 * form tags, part-of-speech codes, sense numbers or misc/field/dialect tags against the code sets
 * below, and uses them to decide where senses start. It then folds English-less senses into the
 * one before and builds glossKey. The code sets are function-local statics, built on first use and
 * shared by every call.
 */
#include "edict.h"

#include <algorithm>
#include <set>

#include "io.h"

namespace databuild {
namespace {

// A parenthesised group counts as part of speech only when every comma-separated token is in this
// set.
const std::set<std::string_view>& posCodes() {
  static const std::set<std::string_view> codes = {
      "adj-f", "adj-i", "adj-ix", "adj-kari", "adj-ku",   "adj-na", "adj-nari", "adj-no", "adj-pn", "adj-shiku",
      "adj-t", "adv",   "adv-to", "aux",      "aux-adj",  "aux-v",  "conj",     "cop",    "cop-da", "ctr",
      "exp",   "int",   "n",      "n-adv",    "n-pr",     "n-pref", "n-suf",    "n-t",    "num",    "pn",
      "pref",  "prt",   "suf",    "unc",      "v-unspec", "v1",     "v1-s",     "v2a-s",  "v2b-k",  "v2b-s",
      "v2d-k", "v2d-s", "v2g-k",  "v2g-s",    "v2h-k",    "v2h-s",  "v2k-k",    "v2k-s",  "v2m-k",  "v2m-s",
      "v2n-s", "v2r-k", "v2r-s",  "v2s-s",    "v2t-k",    "v2t-s",  "v2w-s",    "v2y-k",  "v2y-s",  "v2z-s",
      "v4b",   "v4g",   "v4h",    "v4k",      "v4m",      "v4n",    "v4r",      "v4s",    "v4t",    "v5aru",
      "v5b",   "v5g",   "v5k",    "v5k-s",    "v5m",      "v5n",    "v5r",      "v5r-i",  "v5s",    "v5t",
      "v5u",   "v5u-s", "v5uru",  "vi",       "vk",       "vn",     "vr",       "vs",     "vs-c",   "vs-i",
      "vs-s",  "vt",    "vz"};
  return codes;
}

// Dialect codes such as "ksb:" are not listed here; isTagCode accepts them through isDialect.
const std::set<std::string_view>& tagCodes() {
  static const std::set<std::string_view> codes = {
      // misc
      "abbr", "arch", "char", "chn", "col", "company", "creat", "dated", "derog", "doc", "ev", "fam", "fem", "fict",
      "form", "given", "group", "hist", "hon", "hum", "id", "joc", "leg", "litf", "m-sl", "male", "myth", "net-sl",
      "obj", "obs", "obsc", "on-mim", "organization", "oth", "person", "place", "poet", "pol", "product", "proverb",
      "quote", "rare", "relig", "sens", "serv", "sl", "station", "surname", "uk", "unclass", "vulg", "work", "X",
      "yoji",
      // field
      "agric", "anat", "archeol", "archit", "art", "astron", "audvid", "aviat", "baseb", "biochem", "biol", "bot",
      "Buddh", "bus", "cards", "chem", "Christn", "cloth", "comp", "cryst", "dent", "ecol", "econ", "elec", "electr",
      "embryo", "engr", "ent", "film", "finc", "fish", "food", "gardn", "genet", "geogr", "geol", "geom", "go", "golf",
      "gramm", "grmyth", "hanaf", "horse", "kabuki", "law", "ling", "logic", "MA", "mahj", "manga", "math", "mech",
      "med", "met", "mil", "mining", "motor", "music", "noh", "ornith", "paleo", "pathol", "pharm", "phil", "photo",
      "physics", "physiol", "politics", "print", "prowres", "psy", "psyanal", "psych", "rail", "rommyth", "Shinto",
      "shogi", "ski", "sports", "stat", "stockm", "sumo", "surg", "telec", "tradem", "tv", "vet", "vidg", "zool"};
  return codes;
}

// These are only accepted in the first field, before any sense or part of speech has been read.
const std::set<std::string_view>& formTagCodes() {
  static const std::set<std::string_view> codes = {"iK", "ik", "oK", "ok", "ateji", "gikun", "io", "rK", "sK", "sk"};
  return codes;
}

// At least two lower-case letters and a final colon: "ksb:" passes, while "k:" is too short and
// "Ksb:" has an upper-case letter.
bool isDialect(std::string_view t) {
  return t.size() >= 3 && t.back() == ':' &&
         std::all_of(t.begin(), t.end() - 1, [](char ch) { return ch >= 'a' && ch <= 'z'; });
}

// An empty group is not a number, so "()" never opens a sense here.
bool isNumber(std::string_view t) {
  return !t.empty() && std::all_of(t.begin(), t.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// Only spaces are trimmed; an empty or all-space input gives an empty string.
std::string trim(std::string_view s) {
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

template <class Pred>
bool allTokens(std::string_view group, Pred pred) {
  for (auto t : split(group, ','))
    if (!pred(t)) return false;
  return true;
}

// Each item is followed by sep, and '|' closes the list, so an empty list still adds "|" and
// cannot be confused with a neighbour: ["a"] gives "a,|", [] gives "|".
void serialise(std::string& key, const std::vector<std::string>& items, char sep) {
  for (auto& s : items) {
    key += s;
    key += sep;
  }
  key += '|';
}

}  // namespace

bool isPosCode(std::string_view code) { return posCodes().count(code) > 0; }
bool isTagCode(std::string_view code) { return tagCodes().count(code) > 0 || isDialect(code); }

// Duplicates are dropped and first-seen order is kept: {"n-adv", "n"} gives {"n", "adv"}.
std::vector<std::string> modernPos(const std::vector<std::string>& codes) {
  std::vector<std::string> out;
  auto add = [&](const std::string& c) {
    if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
  };
  for (auto& c : codes) {
    if (c == "n-t" || c == "n-pr")
      add("n");
    else if (c == "n-adv") {
      add("n");
      add("adv");
    } else if (c == "cop-da")
      add("cop");
    else
      add(c);
  }
  return out;
}

std::string modernMisc(const std::string& code) {
  if (code == "obsc") return "rare";
  if (code == "litf") return "form";
  if (code == "m-sl") return "manga";
  // A dialect code loses its colon: "ksb:" becomes "ksb".
  if (isDialect(code)) return code.substr(0, code.size() - 1);
  return code;
}

// Only a parenthesis whose text before its first colon is "wasei" or exactly three lower-case
// letters is removed, so "coffee (eng: koffie)" becomes "coffee" while "(see: x)" stays.
std::string stripSourceNotes(std::string_view gloss) {
  std::string out(gloss);
  std::size_t pos = 0;
  while ((pos = out.find('(', pos)) != std::string::npos) {
    std::size_t close = out.find(')', pos);
    std::size_t colon = out.find(':', pos);
    std::size_t nested = out.find('(', pos + 1);
    bool isLang = false;
    // If there is no colon, colon is npos and fails colon < close; a '(' nested before the close
    // also keeps the group.
    if (close != std::string::npos && colon < close && (nested == std::string::npos || nested > close)) {
      std::string_view lang = std::string_view(out).substr(pos + 1, colon - pos - 1);
      isLang = lang == "wasei" || (lang.size() == 3 && std::all_of(lang.begin(), lang.end(),
                                                                   [](char ch) { return ch >= 'a' && ch <= 'z'; }));
    }
    if (!isLang) {
      // Steps past this '(' so the search goes on after a group that is kept.
      ++pos;
      continue;
    }
    std::size_t from = pos;
    while (from > 0 && out[from - 1] == ' ') --from;
    out.erase(from, close + 1 - from);
    pos = from;
  }
  return trim(out);
}

std::optional<EdictLine> parseEdictLine(std::string_view line) {
  std::size_t slash = line.find(" /");
  // The line needs a " /" after its head and a final '/'; body is the text between them.
  if (slash == std::string_view::npos || line.size() < slash + 3 || line.back() != '/') return std::nullopt;
  std::string_view head = line.substr(0, slash);
  std::string_view body = line.substr(slash + 2, line.size() - slash - 3);
  EdictLine out;
  std::size_t br = head.find(" [");
  if (br != std::string_view::npos) {
    if (head.back() != ']') return std::nullopt;
    out.kanji = std::string(head.substr(0, br));
    out.reading = std::string(head.substr(br + 2, head.size() - br - 3));
  } else {
    out.reading = std::string(head);
  }
  // A reading containing a space is rejected along with the whole line.
  if (out.reading.empty() || out.reading.find(' ') != std::string::npos) return std::nullopt;

  bool firstField = true;
  for (std::string_view field : split(body, '/')) {
    // "(P)" marks the line as common and adds no gloss.
    if (field == "(P)") {
      out.common = true;
      continue;
    }
    if (field.empty()) continue;
    bool started = false;  // this field opened a new sense
    std::vector<std::string> pos, tags;
    std::string_view rest = field;
    for (;;) {
      // Leading groups are read until one is not recognised; that group and all after it stay in
      // the gloss text.
      if (rest.empty() || rest[0] != '(') break;
      std::size_t close = rest.find(')');
      if (close == std::string_view::npos) break;
      std::string_view group = rest.substr(1, close - 1);
      if (group.empty()) break;
      // Form tags are tried before part of speech, and only in the first field before any sense or
      // part of speech is known.
      if (firstField && out.senses.empty() && pos.empty() &&
          allTokens(group, [](std::string_view t) { return formTagCodes().count(t) > 0; })) {
        for (auto t : split(group, ',')) out.formTags.emplace_back(t);
      } else if (allTokens(group, [](std::string_view t) { return isPosCode(t); })) {
        for (auto t : split(group, ',')) pos.emplace_back(t);
        started = true;
      } else if (isNumber(group)) {
        started = true;
      } else if (allTokens(group, [](std::string_view t) { return isTagCode(t); })) {
        for (auto t : split(group, ',')) tags.push_back(modernMisc(std::string(t)));
      } else {
        break;
      }
      rest = rest.substr(close + 1);
      while (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
    }
    // A field with neither part of speech nor number continues the previous sense as another
    // gloss; the very first field always opens one.
    if (started || out.senses.empty()) {
      WordSense s;
      s.p = modernPos(pos);
      out.senses.push_back(std::move(s));
    } else if (!pos.empty()) {
      auto& p = out.senses.back().p;
      // Codes from a continuation field are appended without a duplicate check.
      for (auto& c : modernPos(pos)) p.push_back(c);
    }
    auto& sense = out.senses.back();
    for (auto& t : tags)
      if (std::find(sense.m.begin(), sense.m.end(), t) == sense.m.end()) sense.m.push_back(t);
    std::string gloss = stripSourceNotes(rest);
    if (!gloss.empty()) sense.e.push_back(std::move(gloss));
    firstField = false;
  }
  // Senses without English (tags only) are folded into the one before.
  std::vector<WordSense> kept;
  for (auto& s : out.senses) {
    if (s.e.empty()) {
      // Tags of a tag-only sense before any kept sense are dropped.
      if (!kept.empty())
        for (auto& t : s.m) kept.back().m.push_back(t);
      continue;
    }
    if (s.p.empty() && !kept.empty()) s.p = kept.back().p;  // a sense without codes inherits them
    kept.push_back(std::move(s));
  }
  out.senses = std::move(kept);
  // A line whose senses all lack English is rejected.
  if (out.senses.empty()) return std::nullopt;
  // Part of speech, misc codes and English are serialised per sense, so lines with identical
  // senses get equal keys.
  for (auto& s : out.senses) {
    serialise(out.glossKey, s.p, ',');
    serialise(out.glossKey, s.m, ',');
    serialise(out.glossKey, s.e, '/');
  }
  return out;
}

std::vector<EdictLine> parseEdict(std::string_view text, std::string* date) {
  std::vector<EdictLine> lines;
  bool first = true;
  for (auto line : splitLines(text)) {
    // Only the first line is examined as a possible header.
    if (first) {
      first = false;
      std::size_t at = line.find("Created: ");
      // Takes the ten characters after "Created: "; substr keeps fewer if the line ends sooner.
      if (at != std::string_view::npos && date) *date = std::string(line.substr(at + 9, 10));
      // The first line is skipped only when it mentions EDICT; otherwise it is parsed like any
      // other line.
      if (line.find("EDICT") != std::string_view::npos) continue;
    }
    if (auto parsed = parseEdictLine(line)) lines.push_back(std::move(*parsed));
  }
  return lines;
}

}  // namespace databuild

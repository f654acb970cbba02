/*
 * Reads KANJIDIC2 XML by plain string scanning rather than a full XML parser. Each <character>
 * block is cut out, and forEachLeaf hands its text-only elements to a callback that fills a
 * KanjiRec. Records with no reading and no meaning are counted as skipped. Records with a
 * frequency rank come first, sorted by rank, and the rest follow in file order. kanjiFileJson
 * writes the records as compact JSON with the json_out helpers.
 */
#include "kanjidic.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "json_out.h"
#include "veltori/utf8.h"

namespace databuild {
namespace {

struct Leaf {
  std::string_view name;
  std::string_view attrs;
  std::string_view text;
};

// Calls `fn` for every element of `block` that holds only text.
template <class Fn>
void forEachLeaf(std::string_view block, Fn fn) {
  std::size_t pos = 0;
  while ((pos = block.find('<', pos)) != std::string_view::npos) {
    std::size_t close = block.find('>', pos);
    if (close == std::string_view::npos) break;
    std::string_view tag = block.substr(pos + 1, close - pos - 1);
    pos = close + 1;
    // Closing tags, comments, declarations, processing instructions and self-closing tags carry no
    // text.
    if (tag.empty() || tag[0] == '/' || tag[0] == '!' || tag[0] == '?' || tag.back() == '/') continue;
    std::size_t sp = tag.find_first_of(" \t\n");
    std::string_view name = tag.substr(0, sp);
    std::string_view attrs = sp == std::string_view::npos ? std::string_view{} : tag.substr(sp + 1);
    std::size_t next = block.find('<', pos);
    if (next == std::string_view::npos) break;
    std::string_view after = block.substr(next);
    // An element is a leaf only when the next '<' opens its own closing tag: <grade>8</grade>
    // gives grade and 8. A container element is passed over, and its children are scanned next.
    // The size test keeps the index of the final '>' in range.
    if (after.size() > name.size() + 2 && after[1] == '/' && after.substr(2, name.size()) == name &&
        after[2 + name.size()] == '>') {
      fn(Leaf{name, attrs, block.substr(pos, next - pos)});
      // Resuming at the closing tag lets the outer loop skip it as a '/' tag.
      pos = next;
    }
  }
}

int toInt(std::string_view s) {
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be a decimal int, so 8 passes while 8a or an empty string throws.
  if (ec != std::errc() || p != s.data() + s.size())
    throw std::runtime_error("bad number in KANJIDIC2: " + std::string(s));
  return v;
}

std::string attrValue(std::string_view attrs, std::string_view name) {
  std::string key = std::string(name) + "=\"";
  std::size_t at = attrs.find(key);
  // A missing attribute and an empty value both give an empty string, which the callers treat
  // alike.
  if (at == std::string_view::npos) return {};
  at += key.size();
  std::size_t end = attrs.find('"', at);
  return std::string(attrs.substr(at, end - at));
}

}  // namespace

std::string decodeXmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t n = 0; n < text.size(); ++n) {
    if (text[n] != '&') {
      out += text[n];
      continue;
    }
    // Without a later ';', the '&' is kept as a literal character. An entity runs to the first ';'
    // anywhere after it, so in "a & b; c" the text "& b;" is kept as written as an unknown entity.
    std::size_t semi = text.find(';', n);
    if (semi == std::string_view::npos) {
      out += text[n];
      continue;
    }
    std::string_view ent = text.substr(n + 1, semi - n - 1);
    if (ent == "amp")
      out += '&';
    else if (ent == "lt")
      out += '<';
    else if (ent == "gt")
      out += '>';
    else if (ent == "quot")
      out += '"';
    else if (ent == "apos")
      out += '\'';
    else if (!ent.empty() && ent[0] == '#') {
      // Numeric references may be decimal or hex: &#65; and &#x41; both give A.
      bool hex = ent.size() > 1 && (ent[1] == 'x' || ent[1] == 'X');
      std::string_view digits = ent.substr(hex ? 2 : 1);
      unsigned cp = 0;
      std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
      veltori::appendUtf8(out, static_cast<char32_t>(cp));
    } else {
      out.append(text.substr(n, semi - n + 1));  // unknown entity: keep as written
    }
    n = semi;
  }
  return out;
}

KanjidicResult parseKanjidic(std::string_view xml) {
  KanjidicResult result;
  std::size_t h = xml.find("<date_of_creation>");
  if (h != std::string_view::npos) {
    // 18 is the length of <date_of_creation>, so h lands on the date text.
    h += 18;
    result.date = std::string(xml.substr(h, xml.find('<', h) - h));
  }
  std::vector<KanjiRec> ranked, rest;
  std::size_t pos = 0;
  const std::string_view open = "<character>", close = "</character>";
  while ((pos = xml.find(open, pos)) != std::string_view::npos) {
    std::size_t end = xml.find(close, pos);
    if (end == std::string_view::npos) throw std::runtime_error("unterminated <character>");
    std::string_view block = xml.substr(pos + open.size(), end - pos - open.size());
    pos = end + close.size();

    KanjiRec rec;
    bool haveStrokes = false;
    forEachLeaf(block, [&](const Leaf& leaf) {
      if (leaf.name == "literal") {
        rec.c = decodeXmlText(leaf.text);
      } else if (leaf.name == "rad_value") {
        if (attrValue(leaf.attrs, "rad_type") == "classical") rec.rad = toInt(leaf.text);
      } else if (leaf.name == "grade") {
        rec.g = toInt(leaf.text);
      } else if (leaf.name == "stroke_count") {
        if (!haveStrokes) rec.s = toInt(leaf.text);  // later counts are common miscounts
        haveStrokes = true;
      } else if (leaf.name == "freq") {
        rec.f = toInt(leaf.text);
      } else if (leaf.name == "jlpt") {
        rec.j = toInt(leaf.text);
      } else if (leaf.name == "reading") {
        std::string type = attrValue(leaf.attrs, "r_type");
        if (type == "ja_on") {
          std::string on = decodeXmlText(leaf.text);
          std::erase(on, '-');  // four liaison forms such as -ノウ; readings are plain katakana
          rec.on.push_back(std::move(on));
        } else if (type == "ja_kun") {
          std::string kun = decodeXmlText(leaf.text);
          std::erase_if(kun, [](char ch) { return ch == '.' || ch == '-'; });
          // 上.る and 上.る-, say, both become のぼる: list it once
          if (std::find(rec.kun.begin(), rec.kun.end(), kun) == rec.kun.end()) rec.kun.push_back(std::move(kun));
        }
      } else if (leaf.name == "meaning") {
        // Only meanings without an m_lang attribute are kept.
        if (leaf.attrs.find("m_lang") == std::string_view::npos) rec.m.push_back(decodeXmlText(leaf.text));
      }
    });
    // A character with no reading and no meaning is counted and left out, whatever its rank.
    if (rec.on.empty() && rec.kun.empty() && rec.m.empty()) {
      ++result.skipped;
      continue;
    }
    (rec.f ? ranked : rest).push_back(std::move(rec));
  }
  // The stable sort keeps file order among equal ranks; unranked records follow, also in file
  // order.
  std::stable_sort(ranked.begin(), ranked.end(), [](const KanjiRec& a, const KanjiRec& b) { return *a.f < *b.f; });
  result.records = std::move(ranked);
  for (auto& r : rest) result.records.push_back(std::move(r));
  return result;
}

std::string kanjiFileJson(const std::vector<KanjiRec>& records, std::string_view src, std::string_view updated) {
  std::string out;
  // A size guess to cut reallocations; the string still grows as needed.
  out.reserve(records.size() * 110);
  // The layout is {"v":1,"src":…,"updated":…,"kanji":[…]}. Because "v" is written raw, "src" needs
  // the comma that appendKey adds by default.
  out += "{\"v\":1";
  appendKey(out, "src");
  appendJsonString(out, src);
  appendKey(out, "updated");
  appendJsonString(out, updated);
  appendKey(out, "kanji");
  out += '[';
  bool firstRec = true;
  for (const auto& r : records) {
    if (!firstRec) out += ',';
    firstRec = false;
    out += '{';
    // Passing true omits the comma for the first key of a record. c, on, kun, m, s and rad are
    // always written; g, j and f only when set.
    appendKey(out, "c", true);
    appendJsonString(out, r.c);
    appendKey(out, "on");
    appendJsonStringArray(out, r.on);
    appendKey(out, "kun");
    appendJsonStringArray(out, r.kun);
    appendKey(out, "m");
    appendJsonStringArray(out, r.m);
    appendKey(out, "s");
    out += std::to_string(r.s);
    appendKey(out, "rad");
    out += std::to_string(r.rad);
    if (r.g) {
      appendKey(out, "g");
      out += std::to_string(*r.g);
    }
    if (r.j) {
      appendKey(out, "j");
      out += std::to_string(*r.j);
    }
    if (r.f) {
      appendKey(out, "f");
      out += std::to_string(*r.f);
    }
    // The three Chinese keys are written together, gated on zh alone; applyKanjiChinese sets all
    // three at once.
    if (!r.zh.empty()) {
      appendKey(out, "zh");
      appendJsonString(out, r.zh);
      appendKey(out, "py");
      appendJsonStringArray(out, r.py);
      appendKey(out, "zm");
      appendJsonStringArray(out, r.zm);
    }
    out += '}';
  }
  out += "]}";
  return out;
}

}  // namespace databuild

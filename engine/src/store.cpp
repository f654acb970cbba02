/*
 * Loads the word and kanji JSON files into a DictionaryStore and answers lookups of an entry's or
 * a character's original JSON text. buildDictionary takes ownership of both byte strings and
 * streams each through RapidJSON into a RecordBuilder. The builder keeps a stack of frames,
 * appends list items to shared pools, records each list as a start/count Run and notes each
 * record's byte span. Only after both files are parsed, when the pools no longer grow, are the
 * Runs turned into spans and the records into entries, a kanji map and an id index. Strings point
 * into the owned file text wherever the source bytes need no unescaping, so the store must outlive
 * every view it hands out.
 */
#include "veltori/store.h"

#include "veltori/kanji_variants.h"
#include "veltori/utf8.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "veltori/utf8.h"

namespace veltori {
namespace {

// A member name held inline: every name the files use is short, and the builder
// compares the current name once per value.
struct MemberName {
  std::uint64_t packed = 0;  // the name's bytes, zero-padded
  std::uint8_t size = 0;     // LONG for names that fit no known member

  static constexpr std::uint8_t LONG = 0xFF;

  // Byte n goes into bits 8n to 8n+7, so "ab" packs to 0x6261; callers pass at most 8 bytes.
  static constexpr std::uint64_t pack(const char* name, std::size_t length) {
    std::uint64_t value = 0;
    for (std::size_t n = 0; n < length; ++n) value |= std::uint64_t{static_cast<unsigned char>(name[n])} << (8 * n);
    return value;
  }
  void assign(const char* name, std::size_t length) {
    // A name over 8 bytes keeps packed at 0 and size LONG (255), which no comparison can match
    // because every comparison requires a size of at most 8.
    size = length > 8 ? LONG : static_cast<std::uint8_t>(length);
    packed = length > 8 ? 0 : pack(name, length);
  }
  // Literal names compare as one integer.
  template <std::size_t N>
  bool operator==(const char (&literal)[N]) const {
    static_assert(N - 1 <= 8);
    return size == N - 1 && packed == pack(literal, N - 1);
  }
  bool operator==(const char* other) const { return *this == std::string_view(other); }
  bool operator==(std::string_view other) const {
    return other.size() <= 8 && size == other.size() && packed == pack(other.data(), other.size());
  }
  std::string str() const {
    // Long names were never stored, so messages show them as an ellipsis.
    if (size == LONG) return "...";
    std::string out;
    for (std::size_t n = 0; n < size; ++n) out.push_back(static_cast<char>(packed >> (8 * n)));
    return out;
  }
};

// Lets error messages splice a member name into a std::string, as in where() + ": \"" + key.
std::string operator+(const std::string& left, const MemberName& name) { return left + name.str(); }

// A contiguous run of a pool, resolved to a span once the pool stops growing.
struct Run {
  // Indices into textPool, the raw senses or examplePool, depending on the list; a Run that is
  // never opened stays {0, 0} and resolves to an empty span.
  std::uint32_t start = 0, count = 0;
};

struct RawSense {
  Run p, c, e, m;
};

// An entry as parsed: each Run is filled by the array member of the same name and w and t by
// scalars, until buildDictionary resolves it into a DictionaryEntry.
struct RawEntry {
  EntryId i = 0;
  Run k, r, s, x;
  int w = 0;
  std::optional<std::string_view> t;
};

struct RawKanji {
  std::string_view c;
  Run on, kun, m;
  int s = 0, rad = 0;
  std::optional<int> g, j, f;
  // Byte range of the whole record in kanjiText, from its opening brace to just past its closing
  // brace.
  ByteSpan span;
};

// What the builder collects before the pools are final.
struct RawRecords {
  std::vector<RawEntry> entries;
  std::vector<RawSense> senses;
  std::vector<RawKanji> kanji;
};

// Streams the two data files straight into records (no DOM), remembering each
// record's byte span so its JSON text can be handed out later.
class RecordBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, RecordBuilder> {
 public:
  enum class FileKind { word, kanji };

  // stream must be the StringStream the Reader parses over source, since offsets from Tell() index
  // source to build views and record spans.
  RecordBuilder(FileKind kind, std::string_view source, const rapidjson::StringStream& stream, DictionaryStore& store,
                RawRecords& raw)
      : kind_(kind), source_(source), stream_(stream), store_(store), raw_(raw) {}

  const std::string& error() const { return error_; }
  bool sawRecords() const { return sawRecords_; }

  bool Null() { return scalar(Value{Value::null}); }
  bool Bool(bool) { return scalar(Value{Value::other}); }
  bool Int(int v) { return number(static_cast<double>(v), true, v); }
  bool Uint(unsigned v) { return number(static_cast<double>(v), true, v); }
  bool Int64(std::int64_t v) { return number(static_cast<double>(v), true, v); }
  // Values above INT64_MAX cannot be held in integer, so they count as non-integral and fail any
  // integer member.
  bool Uint64(std::uint64_t v) {
    return v > static_cast<std::uint64_t>(INT64_MAX)
               ? number(static_cast<double>(v), false, 0)
               : number(static_cast<double>(v), true, static_cast<std::int64_t>(v));
  }
  bool Double(double d) {
    // Only whole doubles below 9e15 in magnitude count as integers, all of which a double holds
    // exactly: 3.0 yields integer 3, while 2.5 and 1e16 do not.
    const bool integral = std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.0e15;
    return number(d, integral, integral ? static_cast<std::int64_t>(d) : 0);
  }
  bool String(const char* str, rapidjson::SizeType length, bool) {
    Value v{Value::string};
    v.text = view(str, length);
    return scalar(v);
  }
  bool Key(const char* str, rapidjson::SizeType length, bool) {
    // The key is only stored; the value that follows reads it from the same frame. A key over 8
    // bytes matches nothing, so its value is ignored or skipped.
    frames_.back().key.assign(str, length);
    return true;
  }
  bool StartObject() { return open(true); }
  bool EndObject(rapidjson::SizeType) { return close(); }
  bool StartArray() { return open(false); }
  bool EndArray(rapidjson::SizeType) { return close(); }

 private:
  enum class Role { root, records, entry, kanji, strings, glosses, senses, sense, examples, example, skip };
  struct Frame {
    Role role;
    bool isObject;
    MemberName key;          // current member name (objects)
    Run* run = nullptr;      // the list being filled (string lists, senses, examples)
    const char* field = "";  // name of the list, for messages
    unsigned seen = 0;       // required members present (bit flags)
  };
  struct Value {
    enum Kind { null, string, number, other } kind;
    std::string_view text = {};
    double real = 0;
    bool integral = false;
    std::int64_t integer = 0;
  };

  // Bits ORed into Frame::seen when a required list opens: k, r and s on an entry frame, c and e
  // on a sense frame.
  static constexpr unsigned SEEN_K = 1, SEEN_R = 2, SEEN_S = 4, SEEN_C = 8, SEEN_E = 16;

  // The stream still stands on the opening quote here. A string written without
  // escapes is the same bytes in the source, so the record can point there.
  std::string_view view(const char* decoded, std::size_t length) {
    // With the opening quote at offset 10 and the source "ab", raw covers offsets 11 to 13, ending
    // in the quote, so the view is bytes 11 and 12. The source "a\nb" decodes to 3 bytes, raw ends
    // at b instead of a quote, and the string is copied.
    const std::size_t start = stream_.Tell() + 1;
    const std::string_view raw = source_.substr(start, length + 1);
    if (raw.size() == length + 1 && raw.back() == '"' && raw.find('\\') == std::string_view::npos) {
      return raw.substr(0, length);
    }
    // The view then refers to the copy kept in store_.unescaped.
    return store_.unescaped.emplace_back(decoded, length);
  }

  const char* fileName() const { return kind_ == FileKind::word ? "word file" : "kanji file"; }
  const char* recordsKey() const { return kind_ == FileKind::word ? "entries" : "kanji"; }

  // Only the first message is kept; returning false makes RapidJSON stop, and parseFile reports
  // this message ahead of RapidJSON's own error.
  bool fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }
  std::string where() const {
    // Names the record being read by its position, counting from 0.
    if (kind_ == FileKind::word) return std::string("entry ") + std::to_string(raw_.entries.size() - 1);
    return std::string("kanji record ") + std::to_string(raw_.kanji.size() - 1);
  }

  bool number(double d, bool integral, std::int64_t i) {
    Value v{Value::number};
    v.real = d;
    v.integral = integral;
    v.integer = i;
    return scalar(v);
  }

  // A list open in f stays contiguous in textPool, because any array or object opened inside a
  // strings or glosses frame fails, so nothing else appends text meanwhile.
  void appendText(Frame& f, std::string_view text) {
    store_.textPool.push_back(text);
    ++f.run->count;
  }

  // Where does a value placed in the current frame go?
  bool scalar(const Value& v) {
    // A bare scalar as the whole document arrives with no frame.
    if (frames_.empty()) {
      return fail(std::string(fileName()) + ": expected a JSON object with an \"" + recordsKey() + "\" array");
    }
    Frame& f = frames_.back();
    switch (f.role) {
      case Role::root:
        // Root metadata is taken only when it is a string; other values and other root members are
        // ignored, except the records key given as a scalar.
        if (kind_ == FileKind::word && (f.key == "src" || f.key == "updated")) {
          if (v.kind == Value::string) (f.key == "src" ? store_.meta.src : store_.meta.updated) = v.text;
        } else if (kind_ == FileKind::kanji && f.key == "src") {
          if (v.kind == Value::string) store_.meta.kanjiSrc = v.text;
        } else if (f.key == recordsKey()) {
          return fail(std::string(fileName()) + ": \"" + recordsKey() + "\" must be an array");
        }
        return true;
      case Role::records:
        return fail(std::string(fileName()) + ": every item of \"" + recordsKey() + "\" must be an object");
      case Role::entry:
        return entryScalar(f.key, v);
      case Role::kanji:
        return kanjiScalar(f.key, v);
      case Role::strings:
        if (v.kind != Value::string) return fail(where() + ": \"" + f.field + "\" must hold only strings");
        appendText(f, v.text);
        return true;
      case Role::glosses:
        if (v.kind != Value::string && v.kind != Value::null) {
          return fail(where() + ": \"c\" must hold only strings or null");
        }
        // A null gloss still takes a slot as an empty view, so later glosses keep their positions
        // within the run.
        appendText(f, v.kind == Value::null ? std::string_view() : v.text);
        return true;
      case Role::senses:
        return fail(where() + ": every sense must be an object");
      case Role::sense:
        // Scalars under any other name in a sense are ignored.
        if (f.key == "p" || f.key == "c" || f.key == "e" || f.key == "m") {
          return fail(where() + ": sense member \"" + f.key + "\" must be an array");
        }
        return true;
      case Role::examples:
        return fail(where() + ": every example must be an object");
      case Role::example:
        return exampleScalar(f.key, v);
      case Role::skip:
        return true;
    }
    return true;
  }

  bool entryScalar(const MemberName& key, const Value& v) {
    // The entry frame is pushed right after emplace_back, so back() is the record being read.
    RawEntry& e = raw_.entries.back();
    if (key == "i") {
      if (v.kind != Value::number || !v.integral) return fail(where() + ": \"i\" must be an integer");
      e.i = v.integer;
      haveId_ = true;
    } else if (key == "w") {
      if (v.kind != Value::number || !v.integral) return fail(where() + ": \"w\" must be an integer");
      e.w = static_cast<int>(v.integer);
      haveWeight_ = true;
    } else if (key == "t") {
      if (v.kind == Value::null) {
        e.t.reset();
      } else if (v.kind == Value::string) {
        e.t = v.text;
      } else {
        return fail(where() + ": \"t\" must be a string");
      }
    } else if (key == "k" || key == "r" || key == "s") {
      return fail(where() + ": \"" + key + "\" must be an array");
    } else if (key == "x" && v.kind != Value::null) {
      return fail(where() + ": \"x\" must be an array");
    }
    return true;
  }

  bool kanjiScalar(const MemberName& key, const Value& v) {
    RawKanji& k = raw_.kanji.back();
    // A null clears an optional member; anything else must be an integral number and is narrowed
    // to int.
    const auto integer = [&](std::optional<int>& target) {
      if (v.kind == Value::null) {
        target.reset();
        return true;
      }
      if (v.kind != Value::number || !v.integral) return fail(where() + ": \"" + key + "\" must be an integer");
      target = static_cast<int>(v.integer);
      return true;
    };
    if (key == "c") {
      if (v.kind != Value::string) return fail(where() + ": \"c\" must be a string");
      k.c = v.text;
      haveChar_ = true;
    } else if (key == "s" || key == "rad") {
      std::optional<int> value;
      // For s and rad a null stores 0, since those members are plain ints.
      if (!integer(value)) return false;
      (key == "s" ? k.s : k.rad) = value.value_or(0);
    } else if (key == "g") {
      return integer(k.g);
    } else if (key == "j") {
      return integer(k.j);
    } else if (key == "f") {
      return integer(k.f);
    } else if (key == "on" || key == "kun" || key == "m") {
      return fail(where() + ": \"" + key + "\" must be an array");
    }
    return true;
  }

  bool exampleScalar(const MemberName& key, const Value& v) {
    ExampleSentence& x = store_.examplePool.back();
    // Members other than j, z and s are ignored whatever their type.
    std::string_view* target = key == "j" ? &x.j : key == "z" ? &x.z : key == "s" ? &x.s : nullptr;
    if (target == nullptr) return true;
    if (v.kind != Value::string) return fail(where() + ": example member \"" + key + "\" must be a string");
    *target = v.text;
    return true;
  }

  // A list starts a new run at the end of its pool; a repeated member replaces the earlier run.
  void startList(Role role, Run& run, std::size_t poolSize, const char* field) {
    // The Run starts at the pool's current end; for a repeated member the earlier items stay in
    // the pool, but the record no longer refers to them. The frame keeps a pointer into the
    // record, and the vector holding that record does not grow while this list is open.
    run = Run{static_cast<std::uint32_t>(poolSize), 0};
    frames_.push_back(Frame{role, false, {}, &run, field, 0});
  }

  void push(Role role, bool isObject) { frames_.push_back(Frame{role, isObject, {}, nullptr, "", 0}); }

  // The members of a record the loader reads: its lists (where their items go, which
  // pool they extend, the bit that marks a required one as seen) and its scalars, which
  // are read elsewhere but must not arrive as an array or object.
  enum class Pool { text, senses, examples };
  template <typename Record>
  struct ListMember {
    std::string_view name;
    // Member pointer to the Run in the record that this list fills.
    Run Record::*run;
    Role role;
    Pool pool;
    unsigned seen;  // 0: optional
  };
  template <typename Record, std::size_t Lists, std::size_t Scalars>
  struct RecordSchema {
    std::array<ListMember<Record>, Lists> lists;
    std::array<std::string_view, Scalars> scalars;
    const char* listLabel;      // how messages name a list member: "\"k\"" or "sense member \"p\""
    const char* scalarMessage;  // what a scalar that is an array or object is told
  };

  // For an entry, k, r and s are required lists and x is optional; i, w or t opened as an array or
  // object gives "has the wrong type".
  static constexpr RecordSchema<RawEntry, 4, 3> ENTRY_MEMBERS{
      {{{"k", &RawEntry::k, Role::strings, Pool::text, SEEN_K},
        {"r", &RawEntry::r, Role::strings, Pool::text, SEEN_R},
        {"s", &RawEntry::s, Role::senses, Pool::senses, SEEN_S},
        {"x", &RawEntry::x, Role::examples, Pool::examples, 0}}},
      {"i", "w", "t"},
      "",
      "has the wrong type"};
  static constexpr RecordSchema<RawKanji, 3, 6> KANJI_MEMBERS{{{{"on", &RawKanji::on, Role::strings, Pool::text, 0},
                                                                {"kun", &RawKanji::kun, Role::strings, Pool::text, 0},
                                                                {"m", &RawKanji::m, Role::strings, Pool::text, 0}}},
                                                              {"c", "s", "rad", "g", "j", "f"},
                                                              "",
                                                              "has the wrong type"};
  // c and e are required in every sense, and c takes glosses so nulls pass; with no scalars
  // listed, any other array or object member of a sense is skipped.
  static constexpr RecordSchema<RawSense, 4, 0> SENSE_MEMBERS{{{{"p", &RawSense::p, Role::strings, Pool::text, 0},
                                                                {"c", &RawSense::c, Role::glosses, Pool::text, SEEN_C},
                                                                {"e", &RawSense::e, Role::strings, Pool::text, SEEN_E},
                                                                {"m", &RawSense::m, Role::strings, Pool::text, 0}}},
                                                              {},
                                                              "sense member ",
                                                              ""};
  // Examples have no lists; an array or object under j, z or s fails.
  static constexpr RecordSchema<ExampleSentence, 0, 3> EXAMPLE_MEMBERS{{}, {"j", "z", "s"}, "", "must be a string"};

  // The index a new run starts from; senses count raw_.senses, since sensePool is filled only
  // after parsing.
  std::size_t poolSize(Pool pool) const {
    switch (pool) {
      case Pool::senses:
        return raw_.senses.size();
      case Pool::examples:
        return store_.examplePool.size();
      case Pool::text:
        break;
    }
    return store_.textPool.size();
  }

  // An array or object opening as a member of a record: a list it knows starts filling,
  // a scalar of its in that shape is an error, anything else is skipped.
  template <typename Record, std::size_t Lists, std::size_t Scalars>
  bool openMember(Frame& f, Record& record, const RecordSchema<Record, Lists, Scalars>& schema, bool isObject) {
    const MemberName key = f.key;
    for (const auto& list : schema.lists) {
      if (key != list.name) continue;
      if (isObject) return fail(where() + ": " + schema.listLabel + "\"" + key + "\" must be an array");
      // The required bit is set as soon as the array opens, so an empty array meets the
      // requirement; for an entry's s this ORs in 4.
      f.seen |= list.seen;
      startList(list.role, record.*list.run, poolSize(list.pool), list.name.data());
      return true;
    }
    for (std::string_view scalar : schema.scalars) {
      if (key != scalar) continue;
      const bool example = std::is_same_v<Record, ExampleSentence>;
      return fail(where() + ": " + (example ? "example member " : "") + "\"" + key + "\" " + schema.scalarMessage);
    }
    // Unknown members of any shape get a skip frame, so their nested values are consumed and their
    // close pops the matching frame.
    push(Role::skip, isObject);
    return true;
  }

  bool open(bool isObject) {
    if (frames_.empty()) {
      if (!isObject)
        return fail(std::string(fileName()) + ": expected a JSON object with an \"" + recordsKey() + "\" array");
      push(Role::root, true);
      return true;
    }
    Frame& f = frames_.back();
    const MemberName key = f.key;
    switch (f.role) {
      case Role::root:
        if (key == recordsKey()) {
          if (isObject) return fail(std::string(fileName()) + ": \"" + recordsKey() + "\" must be an array");
          // A repeated member replaces the earlier one, as a JSON parser would.
          if (kind_ == FileKind::word) {
            // Entries and spans are cleared together so that entrySpans[n] stays the span of
            // entries[n]; items the earlier array left in the pools remain unreferenced.
            raw_.entries.clear();
            store_.entrySpans.clear();
          } else {
            raw_.kanji.clear();
          }
          sawRecords_ = true;
          push(Role::records, false);
          return true;
        }
        // Other root members opened as arrays or objects are skipped; scalar ones are handled in
        // scalar().
        push(Role::skip, isObject);
        return true;
      case Role::records:
        if (!isObject)
          return fail(std::string(fileName()) + ": every item of \"" + recordsKey() + "\" must be an object");
        // RapidJSON has already taken the opening brace when StartObject runs, so Tell() minus 1
        // is the brace's offset, where the record's span starts.
        recordStart_ = stream_.Tell() - 1;
        // These flags belong to one record and reset here; a repeated i or w just overwrites the
        // earlier value.
        haveId_ = haveWeight_ = haveChar_ = false;
        if (kind_ == FileKind::word) {
          raw_.entries.emplace_back();
          push(Role::entry, true);
        } else {
          raw_.kanji.emplace_back();
          push(Role::kanji, true);
        }
        return true;
      case Role::entry:
        return openMember(f, raw_.entries.back(), ENTRY_MEMBERS, isObject);
      case Role::kanji:
        return openMember(f, raw_.kanji.back(), KANJI_MEMBERS, isObject);
      case Role::senses:
        if (!isObject) return fail(where() + ": every sense must be an object");
        raw_.senses.emplace_back();
        // Each sense object adds one to the entry's s run; senses are appended to raw_.senses in
        // order, so the run stays contiguous.
        ++f.run->count;
        push(Role::sense, true);
        return true;
      case Role::sense:
        return openMember(f, raw_.senses.back(), SENSE_MEMBERS, isObject);
      case Role::examples:
        if (!isObject) return fail(where() + ": every example must be an object");
        store_.examplePool.emplace_back();
        ++f.run->count;
        push(Role::example, true);
        return true;
      case Role::example:
        return openMember(f, store_.examplePool.back(), EXAMPLE_MEMBERS, isObject);
      case Role::strings:
        return fail(where() + ": \"" + f.field + "\" must hold only strings");
      case Role::glosses:
        return fail(where() + ": \"c\" must hold only strings or null");
      case Role::skip:
        // Inside a skipped value every nested array or object is skipped too, one frame per level.
        push(Role::skip, isObject);
        return true;
    }
    return true;
  }

  bool close() {
    // Copied before pop_back, which would otherwise leave a reference to a destroyed frame.
    const Frame f = frames_.back();
    frames_.pop_back();
    switch (f.role) {
      case Role::entry: {
        // Checks run in the order k, r, s, then i, then w, so an entry missing several reports
        // only the first.
        const char* missing = !(f.seen & SEEN_K) ? "k" : !(f.seen & SEEN_R) ? "r" : !(f.seen & SEEN_S) ? "s" : nullptr;
        if (missing) return fail(where() + ": missing the \"" + missing + "\" array");
        if (!haveId_) return fail(where() + ": missing the integer \"i\"");
        if (!haveWeight_) return fail(where() + ": missing the integer \"w\"");
        // Spans are pushed only for completed entries, and a failed entry stops the parse, so on
        // success entrySpans and raw_.entries match in length and order.
        store_.entrySpans.push_back(span());
        return true;
      }
      case Role::kanji:
        if (!haveChar_) return fail(where() + ": missing the string \"c\"");
        raw_.kanji.back().span = span();
        return true;
      case Role::sense:
        if (!(f.seen & SEEN_C)) return fail(where() + ": a sense is missing the \"c\" array");
        if (!(f.seen & SEEN_E)) return fail(where() + ": a sense is missing the \"e\" array");
        return true;
      default:
        return true;
    }
  }

  ByteSpan span() const {
    // Called from close() after RapidJSON has taken the closing brace, so the span ends just past
    // it: a record starting at 12 whose brace is at 40 gives end 41 and ByteSpan{12, 29}.
    const std::size_t end = stream_.Tell();
    return ByteSpan{static_cast<std::uint32_t>(recordStart_), static_cast<std::uint32_t>(end - recordStart_)};
  }

  FileKind kind_;
  std::string_view source_;
  const rapidjson::StringStream& stream_;
  DictionaryStore& store_;
  RawRecords& raw_;
  std::vector<Frame> frames_;
  std::string error_;
  // Offset of the current record's opening brace in source_.
  std::size_t recordStart_ = 0;
  // Whether the current record has supplied i, w or c; close() checks them.
  bool haveId_ = false, haveWeight_ = false, haveChar_ = false;
  bool sawRecords_ = false;
};

std::string parseFile(RecordBuilder::FileKind kind, const std::string& text, DictionaryStore& store, RawRecords& raw) {
  // The stream reads a NUL-terminated C string, which is why a NUL byte inside text ends parsing.
  rapidjson::StringStream stream(text.c_str());
  RecordBuilder builder(kind, text, stream, store, raw);
  rapidjson::Reader reader;
  const rapidjson::ParseResult result = reader.Parse(stream, builder);
  const char* name = kind == RecordBuilder::FileKind::word ? "word file" : "kanji file";
  const char* key = kind == RecordBuilder::FileKind::word ? "entries" : "kanji";
  // A handler message comes first, since RapidJSON's own error for a handler stop would only say
  // the parse was terminated.
  if (!builder.error().empty()) return builder.error();
  // A NUL byte ends RapidJSON's string stream early; anything after it is not JSON.
  if (result && stream.Tell() < text.size() && text.find('\0', stream.Tell()) != std::string::npos) {
    // For {"entries":[]} followed by a NUL and more bytes, the parse succeeds with Tell() at 14,
    // and this reports the NUL at offset 14.
    return std::string(name) + ": not valid JSON: a NUL byte at offset " + std::to_string(text.find('\0'));
  }
  if (!result) {
    return std::string(name) + ": not valid JSON: " + rapidjson::GetParseError_En(result.Code()) + " (at offset " +
           std::to_string(result.Offset()) + ")";
  }
  // A file that parses but never opens the records array is still rejected.
  if (!builder.sawRecords()) return std::string(name) + ": missing the \"" + key + "\" array";
  return {};
}

}  // namespace

std::variant<std::shared_ptr<const LoadedDictionary>, LoadError> buildDictionary(std::string wordBytes,
                                                                                 std::string kanjiBytes) {
  auto loaded = std::make_shared<LoadedDictionary>();
  DictionaryStore& store = loaded->store;
  store.wordText = std::move(wordBytes);
  store.kanjiText = std::move(kanjiBytes);
  // Sanitizing precedes parsing because every view and ByteSpan made later refers to these buffers
  // as they stand after this call.
  sanitizeUtf8InPlace(store.wordText);
  sanitizeUtf8InPlace(store.kanjiText);

  // Growing these pools by doubling would copy them several times over; the file sizes
  // predict their sizes well enough (one list item per 20 bytes, one entry per 200).
  const std::size_t bytes = store.wordText.size() + store.kanjiText.size();
  RawRecords raw;
  // For a 20 MB word file and a 2 MB kanji file this reserves 1,100,000 text slots, 100,000
  // entries and spans, about 153,846 senses and 20,000 kanji.
  store.textPool.reserve(bytes / 20);
  raw.entries.reserve(store.wordText.size() / 200);
  raw.senses.reserve(store.wordText.size() / 130);
  store.entrySpans.reserve(store.wordText.size() / 200);
  raw.kanji.reserve(store.kanjiText.size() / 100);
  // The word file goes first; both files append to the same textPool, so the kanji runs start
  // where the word runs end.
  if (auto error = parseFile(RecordBuilder::FileKind::word, store.wordText, store, raw); !error.empty()) {
    return LoadError{std::move(error)};
  }
  if (auto error = parseFile(RecordBuilder::FileKind::kanji, store.kanjiText, store, raw); !error.empty()) {
    return LoadError{std::move(error)};
  }

  // The pools are final now: turn runs into spans.
  const auto texts = [&](Run run) { return TextList(store.textPool).subspan(run.start, run.count); };
  // sensePool is filled completely before any entry takes a span of it, and raw.senses[n] becomes
  // sensePool[n], so the entries' runs index it unchanged.
  store.sensePool.reserve(raw.senses.size());
  for (const RawSense& sense : raw.senses) {
    store.sensePool.push_back(Sense{texts(sense.p), texts(sense.c), texts(sense.e), texts(sense.m)});
  }
  store.entries.reserve(raw.entries.size());
  for (const RawEntry& e : raw.entries) {
    // Entries keep parse order, so entries[n] matches entrySpans[n], which entryJson relies on.
    store.entries.push_back(DictionaryEntry{
        e.i, texts(e.k), texts(e.r), std::span<const Sense>(store.sensePool).subspan(e.s.start, e.s.count), e.w, e.t,
        std::span<const ExampleSentence>(store.examplePool).subspan(e.x.start, e.x.count)});
  }
  // A later record with the same character replaces an earlier one.
  store.kanjiMap.reserve(raw.kanji.size());
  for (const RawKanji& k : raw.kanji) {
    KanjiSlot slot{KanjiRecord{k.c, texts(k.on), texts(k.kun), texts(k.m), k.s, k.rad, k.g, k.j, k.f}, k.span};
    // The map key is an owned copy of the character's bytes; the record's views still point into
    // the file texts.
    store.kanjiMap.insert_or_assign(std::string(k.c), slot);
  }
  // For a repeated id the last position wins.
  store.idToIdx.reserve(store.entries.size());
  for (std::size_t h = 0; h < store.entries.size(); ++h) {
    store.idToIdx.insert_or_assign(store.entries[h].i, static_cast<EntryIndex>(h));
  }
  // The search index is built last, from the final entries.
  loaded->index = buildSearchIndex(store.entries);
  // Handed out as const, so the pools no longer change and the spans and views stay valid while
  // the pointer is held.
  return std::shared_ptr<const LoadedDictionary>(std::move(loaded));
}

EntryIndex indexOfEntryId(const DictionaryStore& store, EntryId id) {
  const auto it = store.idToIdx.find(id);
  // -1 marks an id that no entry has.
  return it == store.idToIdx.end() ? -1 : it->second;
}

std::string_view entryJson(const DictionaryStore& store, EntryIndex idx) {
  // Negative or out-of-range indices give an empty view instead of reading past entrySpans.
  if (idx < 0 || static_cast<std::size_t>(idx) >= store.entrySpans.size()) return {};
  const ByteSpan span = store.entrySpans[static_cast<std::size_t>(idx)];
  // The view is the entry's JSON text exactly as it appears in the word file, braces included.
  return std::string_view(store.wordText).substr(span.offset, span.length);
}

namespace {

// The record of the character; for a Chinese character without one, the record of the
// first kanji it stands for (驿 → 駅).
const KanjiSlot* findKanji(const DictionaryStore& store, std::string_view character) {
  // An exact match on the whole string comes first, whatever its length.
  const auto it = store.kanjiMap.find(std::string(character));
  if (it != store.kanjiMap.end()) return &it->second;
  std::size_t pos = 0;
  const char32_t cp = character.empty() ? 0 : nextCodePoint(character, pos);
  // Only a single code point has variants to try: for a two-character string pos stops after the
  // first character and the lookup fails.
  if (pos != character.size()) return nullptr;
  const std::string_view variants = kanjiVariants(cp);
  // variants holds UTF-8 characters back to back; each is tried in order, and the first that has a
  // record wins.
  for (std::size_t at = 0; at < variants.size();) {
    const std::size_t start = at;
    nextCodePoint(variants, at);
    const auto found = store.kanjiMap.find(std::string(variants.substr(start, at - start)));
    if (found != store.kanjiMap.end()) return &found->second;
  }
  return nullptr;
}

}  // namespace

std::string_view kanjiJson(const DictionaryStore& store, std::string_view character) {
  const KanjiSlot* slot = findKanji(store, character);
  // No record, directly or through a variant, gives an empty view.
  if (slot == nullptr) return {};
  return std::string_view(store.kanjiText).substr(slot->span.offset, slot->span.length);
}

const KanjiRecord* kanjiRecord(const DictionaryStore& store, std::string_view character) {
  const KanjiSlot* slot = findKanji(store, character);
  // The pointer refers into the store's kanjiMap and lives as long as the store.
  return slot == nullptr ? nullptr : &slot->record;
}

}  // namespace veltori

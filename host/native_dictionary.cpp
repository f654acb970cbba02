/*
 * Runs the dictionary engine for the bridge's "dict_" commands. start loads both data files from
 * the archive on a worker thread at the lowest priority; loadNow builds the dictionary on the
 * calling thread. Either way, finish publishes the result or an error text under mutex_ and then
 * runs every callback queued by whenFinished. handle declines names that are not dictionary
 * commands and answers an error until the load has ended. Otherwise it parses the arguments and
 * lets answer write one JSON value per command with rapidjson.
 */
#include "native_dictionary.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <array>
#include <cmath>
#include <future>
#include <variant>

#include "asset_archive.h"
#include "veltori/answers.h"
#include "veltori/conjugate.h"
#include "veltori/search.h"
#include "veltori/segment.h"
#include "veltori/store.h"
#include "veltori/study.h"

namespace veltori::host {
namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// The names handle accepts; any other name makes it return none, so another handler can take it.
// Each name here needs its own branch in answer.
constexpr std::array kCommands = {
    std::string_view("dict_info"),      std::string_view("dict_search"),     std::string_view("dict_entries"),
    std::string_view("dict_kanji"),     std::string_view("dict_index_of"),   std::string_view("dict_word_of_the_day"),
    std::string_view("dict_conjugate"), std::string_view("dict_card_faces"), std::string_view("dict_anki_csv"),
    std::string_view("dict_headword"),  std::string_view("dict_segment"),
};

// Passing the length explicitly writes text with embedded zero bytes, or with no terminator, in
// full.
void writeString(Writer& w, std::string_view text) {
  w.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

// Records leave as the data file wrote them: no re-serialising.
void writeRaw(Writer& w, std::string_view json) {
  // An empty record (an unknown index or character) becomes null, so the output array keeps one
  // slot per requested item. RawValue copies the text without checking it, so a record must
  // already be valid JSON.
  if (json.empty())
    w.Null();
  else
    w.RawValue(json.data(), json.size(), rapidjson::kObjectType);
}

std::string done(rapidjson::StringBuffer& buffer) { return std::string(buffer.GetString(), buffer.GetSize()); }

// Gives an empty view when args is not an object, lacks the member, or holds a non-string there,
// so callers cannot tell a missing query from an empty one. The view points into args and lives
// only as long as that document.
std::string_view member(const rapidjson::Value& args, const char* name) {
  if (!args.IsObject() || !args.HasMember(name) || !args[name].IsString()) return {};
  const auto& v = args[name];
  return {v.GetString(), v.GetStringLength()};
}

// The sign test comes first, so the cast cannot turn a negative value into a huge unsigned index.
bool validIndex(const DictionaryStore& store, std::int64_t idx) {
  return idx >= 0 && static_cast<std::size_t>(idx) < store.entries.size();
}

// The items of an array member as integers, position for position; an item
// that is not a whole number becomes -1, which no index or id matches.
std::vector<std::int64_t> integers(const rapidjson::Value& args, const char* name) {
  std::vector<std::int64_t> out;
  if (!args.IsObject() || !args.HasMember(name) || !args[name].IsArray()) return out;
  for (const auto& v : args[name].GetArray()) {
    // A whole double such as 2.0 is accepted; the 9e15 bound keeps it where doubles are exact
    // integers and the cast is defined. For example, [3, 2.0, 2.5, "4"] gives [3, 2, -1, -1].
    if (v.IsInt64())
      out.push_back(v.GetInt64());
    else if (v.IsDouble() && std::abs(v.GetDouble()) < 9e15 &&
             v.GetDouble() == static_cast<double>(static_cast<std::int64_t>(v.GetDouble())))
      out.push_back(static_cast<std::int64_t>(v.GetDouble()));
    else
      out.push_back(-1);
  }
  return out;
}

void writeHeadword(Writer& w, const Headword& head) {
  w.StartObject();
  w.Key("word");
  writeString(w, head.word);
  w.Key("others");
  w.StartArray();
  for (const auto& form : head.others) writeString(w, form);
  w.EndArray();
  w.EndObject();
}

// A hit carries the headword for its query, so the page draws the line without asking again.
void writeHit(Writer& w, const DictionaryStore& store, const SearchHit& hit, std::string_view query) {
  w.StartObject();
  w.Key("idx");
  w.Int(hit.idx);
  w.Key("score");
  w.Double(hit.score);
  w.Key("entry");
  writeRaw(w, entryJson(store, hit.idx));
  w.Key("head");
  writeHeadword(w, headwordOf(store.entries[static_cast<std::size_t>(hit.idx)], query));
  w.EndObject();
}

// Each branch writes exactly one JSON value into buffer. Arguments that are missing or have the
// wrong type become empty strings, empty lists or 0 rather than errors.
CommandReply answer(const LoadedDictionary& dict, std::string_view name, const rapidjson::Value& args) {
  const DictionaryStore& store = dict.store;
  rapidjson::StringBuffer buffer;
  Writer w(buffer);
  if (name == "dict_info") {
    w.StartObject();
    w.Key("entries");
    w.Uint64(store.entries.size());
    w.Key("kanji");
    w.Uint64(store.kanjiMap.size());
    w.Key("src");
    writeString(w, store.meta.src);
    w.Key("updated");
    writeString(w, store.meta.updated);
    w.Key("kanjiSrc");
    writeString(w, store.meta.kanjiSrc);
    w.EndObject();
  } else if (name == "dict_search") {
    w.StartArray();
    // A missing query searches for the empty string.
    const auto query = member(args, "query");
    for (const SearchHit& hit : search(store, dict.index, query)) writeHit(w, store, hit, query);
    w.EndArray();
  } else if (name == "dict_entries") {
    w.StartArray();
    // One slot per requested index: with 10 entries, idx [0, -1, 12] gives [record 0, null, null].
    for (std::int64_t idx : integers(args, "idx"))
      writeRaw(w, validIndex(store, idx) ? entryJson(store, static_cast<EntryIndex>(idx)) : std::string_view{});
    w.EndArray();
  } else if (name == "dict_kanji") {
    w.StartArray();
    // A missing chars array gives an empty array; an item that is not a string gives null.
    if (args.IsObject() && args.HasMember("chars") && args["chars"].IsArray())
      for (const auto& c : args["chars"].GetArray())
        writeRaw(w, c.IsString() ? kanjiJson(store, {c.GetString(), c.GetStringLength()}) : std::string_view{});
    w.EndArray();
  } else if (name == "dict_headword") {
    const auto query = member(args, "query");
    w.StartArray();
    for (std::int64_t idx : integers(args, "idx")) {
      if (validIndex(store, idx))
        writeHeadword(w, headwordOf(store.entries[static_cast<std::size_t>(idx)], query));
      else
        w.Null();
    }
    w.EndArray();
  } else if (name == "dict_index_of") {
    w.StartArray();
    for (std::int64_t id : integers(args, "ids")) w.Int(indexOfEntryId(store, id));
    w.EndArray();
  } else if (name == "dict_word_of_the_day") {
    // Date parts that are missing or not integers are passed on as 0.
    auto field = [&](const char* key) {
      return args.IsObject() && args.HasMember(key) && args[key].IsInt() ? args[key].GetInt() : 0;
    };
    const auto hit = wordOfTheDay(store, LocalDate{field("year"), field("month"), field("day")});
    if (hit)
      writeHit(w, store, *hit, {});
    else
      w.Null();
  } else if (name == "dict_conjugate") {
    // The conjugation table is already JSON text and is spliced in raw as an array.
    const std::string rows = conjugationJson(conjugate(member(args, "word"), member(args, "pos")));
    w.RawValue(rows.data(), rows.size(), rapidjson::kArrayType);
  } else if (name == "dict_card_faces") {
    const auto list = integers(args, "idx");
    // Exactly one valid index is needed: [], [1, 2] or an index past the end all answer null.
    if (list.size() != 1 || !validIndex(store, list[0])) {
      w.Null();
    } else {
      // Any direction other than "cj", including a missing one, means jc.
      const auto direction = member(args, "direction") == "cj" ? ReviewDirection::cj : ReviewDirection::jc;
      const CardFaces faces = cardFaces(store.entries[static_cast<std::size_t>(list[0])], direction);
      w.StartObject();
      w.Key("front");
      writeString(w, faces.front);
      w.Key("back");
      w.StartObject();
      w.Key("reading");
      writeString(w, faces.back.reading);
      w.Key("gloss");
      writeString(w, faces.back.gloss);
      w.Key("eng");
      writeString(w, faces.back.eng);
      w.Key("ex");
      if (faces.back.ex) {
        w.StartObject();
        w.Key("j");
        writeString(w, faces.back.ex->j);
        w.Key("z");
        writeString(w, faces.back.ex->z);
        w.Key("s");
        writeString(w, faces.back.ex->s);
        w.EndObject();
      } else {
        w.Null();
      }
      w.EndObject();
      w.EndObject();
    }
  } else if (name == "dict_segment") {
    // Tokens as the CLI writes them, with null for text that is no word.
    const std::string tokens = segmentJson(store, segment(store, dict.index, member(args, "text")));
    // As with conjugation, the token list is inserted as raw JSON without being parsed again.
    w.RawValue(tokens.data(), tokens.size(), rapidjson::kArrayType);
  } else if (name == "dict_anki_csv") {
    // Invalid indexes are dropped here, unlike dict_entries, which keeps null slots; the CSV comes
    // back as one JSON string.
    std::vector<const DictionaryEntry*> entries;
    for (std::int64_t idx : integers(args, "idx"))
      if (validIndex(store, idx)) entries.push_back(&store.entries[static_cast<std::size_t>(idx)]);
    writeString(w, buildAnkiCsv(entries));
  }
  // A command always answers a value; the error replies come only from handle.
  return CommandReply::value(done(buffer));
}

// The loader runs at the lowest priority: on two cores it otherwise takes
// the CPU from GTK and WebKit starting the window (navigation began 0.4 s
// later); the page only needs the dictionary once its scripts have run.
void yieldToWindowStartup() { setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19); }

}  // namespace

// A linear scan over the eleven names.
bool isDictionaryCommand(std::string_view name) {
  for (std::string_view c : kCommands)
    if (c == name) return true;
  return false;
}

// Joining keeps `this`, used by the worker's lambda, valid until loading ends, so destroying the
// object during a load blocks until the load finishes.
NativeDictionary::~NativeDictionary() {
  if (worker_.joinable()) worker_.join();
}

void NativeDictionary::start(const AssetArchive& archive) {
  // archive is captured by reference and must outlive the load. start runs once: assigning a new
  // thread to worker_ while the first is still joinable would terminate the program.
  worker_ = std::thread([this, &archive] {
    yieldToWindowStartup();
    // The two files decompress side by side; the word file is the long one.
    auto kanji = std::async(std::launch::async, [&archive] {
      yieldToWindowStartup();
      return archive.lookup("/data/kanjidic2-lite.json");
    });
    auto word = archive.lookup("/data/jmdict-lite.json");
    // get waits for the kanji file. The word file is checked first, so when both are missing the
    // message names the word file.
    auto kanjiBytes = kanji.get();
    if (!word || !kanjiBytes) {
      finish(nullptr, !word ? "/data/jmdict-lite.json: missing from the archive"
                            : "/data/kanjidic2-lite.json: missing from the archive");
      return;
    }
    loadNow(std::move(*word), std::move(*kanjiBytes));
    // The parse's scratch memory sits freed in this thread's malloc arena:
    // hand it back (about 9 MB of resident memory).
    malloc_trim(0);
  });
}

// buildDictionary yields either a LoadError or the loaded dictionary, and each outcome reaches
// finish exactly once. When tests call this directly, the callbacks run on their thread.
void NativeDictionary::loadNow(std::string wordBytes, std::string kanjiBytes) {
  auto built = buildDictionary(std::move(wordBytes), std::move(kanjiBytes));
  if (auto* error = std::get_if<LoadError>(&built))
    finish(nullptr, error->message);
  else
    finish(std::get<0>(std::move(built)), {});
}

// finished_ is set and the queue taken in one locked section, so a whenFinished call either queues
// before this point or sees true; no callback is lost. Callbacks run after the lock is released,
// so they may call handle or finished without deadlocking on the non-recursive mutex.
void NativeDictionary::finish(std::shared_ptr<const LoadedDictionary> loaded, std::string error) {
  std::vector<std::function<void()>> waiting;
  {
    std::lock_guard lock(mutex_);
    loaded_ = std::move(loaded);
    error_ = std::move(error);
    finished_ = true;
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    // Seconds as a double: tv_sec 12 and tv_nsec 500000000 give 12.5.
    endedAt_ = static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
    waiting.swap(waiting_);
  }
  // On the worker thread after start, or on the caller's thread after loadNow.
  for (auto& callback : waiting) callback();
}

bool NativeDictionary::finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

double NativeDictionary::endedAt() const {
  std::lock_guard lock(mutex_);
  return endedAt_;
}

// The check and the queueing share one lock with finish. When the load has already ended, done
// runs at once on the calling thread, outside the lock.
void NativeDictionary::whenFinished(std::function<void()> done) {
  {
    std::lock_guard lock(mutex_);
    if (!finished_) {
      waiting_.push_back(std::move(done));
      return;
    }
  }
  done();
}

// The name is checked before the load state, so other names are declined even while loading. A
// failed load answers with error_ on every call. The shared_ptr copy lets answer run without the
// lock while keeping the dictionary alive.
std::optional<CommandReply> NativeDictionary::handle(std::string_view name, std::string_view argsJson) const {
  if (!isDictionaryCommand(name)) return std::nullopt;
  std::shared_ptr<const LoadedDictionary> loaded;
  {
    std::lock_guard lock(mutex_);
    if (!finished_) return CommandReply::error("dictionary still loading");
    if (!loaded_) return CommandReply::error(error_);
    loaded = loaded_;
  }
  rapidjson::Document args;
  // argsJson must be a JSON object: "" or "[]" answer "malformed arguments". Parsing with an
  // explicit length needs no terminator.
  args.Parse(argsJson.data(), argsJson.size());
  if (args.HasParseError() || !args.IsObject()) return CommandReply::error("malformed arguments");
  return answer(*loaded, name, args);
}

}  // namespace veltori::host

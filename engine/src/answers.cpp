/*
 * Turns conjugation rows, segmentation tokens and plain string lists into JSON array text with
 * rapidjson. Each public function hands `jsonArray` a per-item lambda; `jsonArray` owns the buffer
 * and writer and wraps the items in one array, so every result is a complete JSON document.
 */
#include "veltori/answers.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string_view>

namespace veltori {
namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// The explicit length writes the whole view, whether or not it is null-terminated.
void writeString(Writer& w, std::string_view s) { w.String(s.data(), static_cast<rapidjson::SizeType>(s.size())); }

template <typename List>
void writeStrings(Writer& w, const List& items) {
  w.StartArray();
  for (const auto& item : items) writeString(w, item);
  w.EndArray();
}

// A JSON array of `items`, each written by `writeItem(w, item)`.
template <typename List, typename WriteItem>
std::string jsonArray(const List& items, WriteItem&& writeItem) {
  rapidjson::StringBuffer buffer;
  Writer w(buffer);
  w.StartArray();
  for (const auto& item : items) writeItem(w, item);
  w.EndArray();
  // GetSize is the byte count, so the text is copied out before the local buffer is destroyed.
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

std::string conjugationJson(const std::vector<ConjugationRow>& rows) {
  return jsonArray(rows, [](Writer& w, const ConjugationRow& row) {
    w.StartObject();
    w.Key("name");
    writeString(w, row.name);
    w.Key("forms");
    writeStrings(w, row.forms);
    w.EndObject();
  });
}

std::string segmentJson(const DictionaryStore& store, const std::vector<SegmentToken>& tokens) {
  return jsonArray(tokens, [&store](Writer& w, const SegmentToken& token) {
    // A token with idx -1, or an index past the entries, is not a word; both "idx" and "i" are
    // then written as null.
    const bool word = token.idx >= 0 && static_cast<std::size_t>(token.idx) < store.entries.size();
    w.StartObject();
    w.Key("text");
    writeString(w, token.text);
    w.Key("begin");
    w.Uint(token.begin);
    w.Key("end");
    w.Uint(token.end);
    w.Key("idx");
    word ? w.Int(token.idx) : w.Null();
    w.Key("i");
    word ? w.Int64(store.entries[static_cast<std::size_t>(token.idx)].i) : w.Null();
    w.Key("alternatives");
    w.StartArray();
    for (EntryIndex idx : token.alternatives) w.Int(idx);
    w.EndArray();
    w.Key("base");
    // A token that was not deinflected is written with "" here, not null.
    writeString(w, token.base);
    w.Key("inflection");
    writeStrings(w, token.inflection);
    w.EndObject();
  });
}

std::string stringsJson(const std::vector<std::string>& items) {
  return jsonArray(items, [](Writer& w, const std::string& item) { writeString(w, item); });
}

}  // namespace veltori

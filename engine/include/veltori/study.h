// Entry-based study helpers: flashcard faces and the Anki CSV text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltori/records.h"

namespace veltori {

enum class ReviewDirection { jc, cj };  // Japanese in front / Chinese in front

struct CardBack {
  std::string reading;
  std::string gloss;
  std::string eng;
  std::optional<ExampleSentence> ex;
};

struct CardFaces {
  std::string front;
  CardBack back;
};

// The form learners know an entry by. A written form equal to the query (trimmed) wins;
// otherwise an entry whose first sense is tagged "uk" (usually written in kana) goes by its
// first reading, any other by its first written form. `others` are the written forms not
// shown as the headword, in order.
struct Headword {
  std::string word;
  std::vector<std::string> others;
};

Headword headwordOf(const DictionaryEntry& entry, std::string_view query = {});

// One sense as text: its Chinese glosses joined with ；, or, when it has none, its English
// glosses joined with "; ". Lists, copied text and the Anki file all show senses so.
std::string senseGloss(const Sense& sense);

// The line that stands for an entry in a list or a card: the first sense with any gloss,
// as senseGloss writes it; empty when no sense has one.
std::string glossLine(const DictionaryEntry& entry);

// The front of a card and the copied text follow the headword rule without a query.
CardFaces cardFaces(const DictionaryEntry& entry, ReviewDirection direction);

std::string csvQuote(std::string_view value);
// BOM, a Chinese header and one line per entry, joined with CR LF.
std::string buildAnkiCsv(const std::vector<const DictionaryEntry*>& entries);

}  // namespace veltori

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

CardFaces cardFaces(const DictionaryEntry& entry, ReviewDirection direction);

std::string csvQuote(std::string_view value);
// BOM, header and one line per entry, joined with CR LF.
std::string buildAnkiCsv(const std::vector<const DictionaryEntry*>& entries);

}  // namespace veltori

/*
 * Writes the JSON pieces the data files are assembled from; callers add braces and keys in order,
 * and appendKey places the commas.
 */
#include "json_out.h"

namespace databuild {

void appendJsonString(std::string& out, std::string_view text) {
  static const char* hex = "0123456789abcdef";
  out += '"';
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
  out += '"';
}

void appendJsonStringArray(std::string& out, const std::vector<std::string>& items) {
  out += '[';
  for (std::size_t n = 0; n < items.size(); ++n) {
    if (n) out += ',';
    appendJsonString(out, items[n]);
  }
  out += ']';
}

void appendKey(std::string& out, std::string_view key, bool first) {
  if (!first) out += ',';
  out += '"';
  out += key;
  out += "\":";
}

}  // namespace databuild

#include <gtest/gtest.h>

#include "json_out.h"

namespace {

TEST(JsonOut, EscapesOnlyWhatJsonRequires) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (auto c : {Case{"plain", "\"plain\""}, Case{"say \"hi\"", "\"say \\\"hi\\\"\""}, Case{"a\\b", "\"a\\\\b\""},
                 Case{"tab\t", "\"tab\\u0009\""}, Case{"日本/é", "\"日本/é\""}}) {
    std::string out;
    databuild::appendJsonString(out, c.in);
    EXPECT_EQ(out, c.out) << c.in;
  }
}

TEST(JsonOut, ArraysAndKeysAreCompact) {
  std::string out = "{";
  databuild::appendKey(out, "k", true);
  databuild::appendJsonStringArray(out, {"a", "b"});
  databuild::appendKey(out, "r");
  databuild::appendJsonStringArray(out, {});
  out += '}';
  EXPECT_EQ(out, "{\"k\":[\"a\",\"b\"],\"r\":[]}");
}

}  // namespace

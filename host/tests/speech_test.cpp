// The host's own speech: espeak-ng started without a shell, its output measured.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "speech.h"

namespace fs = std::filesystem;

namespace veltori::host {
namespace {

// Tests Speaker::speak in three ways. A parameterised table of argument JSON must each be refused:
// no text, empty text, non-string text, not JSON, or text one character over kSpeechLimit. One
// test checks the error text when the program cannot be found. One runs espeak-ng with option-like
// text and waits for its sound file. PrintTo and the name generator make each row's name appear in
// test output.
struct RefusalCase {
  const char* name;
  const char* args;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
const std::string kTooLong = R"({"text":")" + std::string(kSpeechLimit + 1, 'a') + R"("})";
class SpeechRefusals : public ::testing::TestWithParam<RefusalCase> {};
TEST_P(SpeechRefusals, AreErrors) {
  Speaker speaker("/bin/true");
  EXPECT_FALSE(speaker.speak(GetParam().args).ok);
}
INSTANTIATE_TEST_SUITE_P(Table, SpeechRefusals,
                         ::testing::Values(RefusalCase{"NoText", "{}"}, RefusalCase{"Empty", R"({"text":""})"},
                                           RefusalCase{"NotAString", R"({"text":1})"}, RefusalCase{"NotJson", "text"},
                                           RefusalCase{"TooLong", kTooLong.c_str()}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(Speech, WithoutEspeakTheCallFails) {
  Speaker speaker("veltori-no-such-speech-program");
  CommandReply reply = speaker.speak(R"({"text":"たべる"})");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.body, "veltori-no-such-speech-program is not installed");
}

TEST(Speech, TextThatLooksLikeAnOptionIsSpokenNotObeyed) {
  char pattern[] = "/tmp/veltori-speech-XXXXXX";
  // mkdtemp replaces the Xs in pattern to make a new, unique directory.
  const fs::path dir = mkdtemp(pattern);
  if (::access("/usr/bin/espeak-ng", X_OK) != 0) GTEST_SKIP() << "espeak-ng is not installed";
  Speaker speaker("espeak-ng", dir.string());
  // The text "--version" must be spoken as text, not taken as an option.
  ASSERT_TRUE(speaker.speak(R"({"text":"--version"})").ok);
  const fs::path wav = dir / "utterance-1.wav";
  // Polls up to 100 times at 50 ms, about five seconds, until the first utterance file holds more
  // than 1000 bytes.
  for (int n = 0; n < 100 && !(fs::exists(wav) && fs::file_size(wav) > 1000); ++n)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(fs::exists(wav) && fs::file_size(wav) > 1000);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace veltori::host

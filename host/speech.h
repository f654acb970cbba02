#pragma once
// Japanese speech through espeak-ng, for web views without a Japanese voice.
// Its "ja" voice reads kana, so the page sends readings, not written forms.

#include <sys/types.h>
#include <string>
#include <string_view>

#include "commands.h"

namespace veltori::host {

inline constexpr std::size_t kSpeechLimit = 2000;  // bytes of text per utterance

class Speaker {
 public:
  // `outputDir` non-empty (test builds): each utterance is written there as
  // utterance-N.wav instead of being played.
  explicit Speaker(std::string program = "espeak-ng", std::string outputDir = {});
  ~Speaker();

  // The `speak` command: {"text": "..."}. A new utterance stops the previous one.
  CommandReply speak(std::string_view argsJson);

 private:
  void stopCurrent();
  std::string program_, outputDir_;
  pid_t current_ = -1;
  int written_ = 0;
};

}  // namespace veltori::host

/*
 * Runs an external speech program for each `speak` command. The JSON argument is checked, any
 * utterance still running is sent SIGTERM, and a new child is spawned with its standard error sent
 * to /dev/null. A detached thread waits for each child, while the Speaker keeps only the latest
 * pid, so the next command or the destructor can stop it.
 */
#include "speech.h"

#include <fcntl.h>
#include <rapidjson/document.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace veltori::host {

Speaker::Speaker(std::string program, std::string outputDir)
    : program_(std::move(program)), outputDir_(std::move(outputDir)) {}

Speaker::~Speaker() { stopCurrent(); }

void Speaker::stopCurrent() {
  if (current_ > 0) ::kill(current_, SIGTERM);
  current_ = -1;
}

CommandReply Speaker::speak(std::string_view argsJson) {
  rapidjson::Document args;
  args.Parse(argsJson.data(), argsJson.size());
  if (args.HasParseError() || !args.IsObject() || !args.HasMember("text") || !args["text"].IsString())
    return CommandReply::error("speak: no text");
  std::string text(args["text"].GetString(), args["text"].GetStringLength());
  // Refused: empty text, more than kSpeechLimit bytes (2000, so a 2001-byte string fails), or an
  // embedded NUL, which would cut the argv string short.
  if (text.empty() || text.size() > kSpeechLimit || text.find('\0') != std::string::npos)
    return CommandReply::error("speak: empty or too long");

  stopCurrent();
  // The text is one argument after "--": never an option, never a shell.
  std::vector<std::string> argv = {program_, "-v", "ja", "-s", "150"};
  if (!outputDir_.empty()) {
    argv.push_back("-w");
    // written_ is incremented before use, so the first file is utterance-1.wav and the second
    // utterance-2.wav.
    argv.push_back(outputDir_ + "/utterance-" + std::to_string(++written_) + ".wav");
  }
  argv.push_back("--");
  argv.push_back(text);
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Its complaints about audio devices are not ours to print.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, program_.c_str(), &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // ENOENT from posix_spawnp means the program was not found on PATH.
  if (rc != 0)
    return CommandReply::error(rc == ENOENT ? program_ + " is not installed" : program_ + ": " + std::strerror(rc));
  current_ = pid;
  // Reaped in the background so no finished utterance lingers.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return CommandReply::value("true");
}

}  // namespace veltori::host

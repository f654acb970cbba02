/*
 * Wires the host together. It starts the dictionary load and creates the shell builder. Bridge
 * commands go first to the dictionary, then to `speak`, then to the shared handler, and bridge
 * messages are held until the dictionary has finished. The host configuration is built on a thread
 * with an 8 MiB stack before the shell is built and run. Failures end in fatal, or in exit status
 * 101 for the configuration.
 */
#include "start_host.h"

#include <pthread.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#include "commands.h"
#include "native_dictionary.h"
#include "speech.h"

namespace veltori::host {
namespace {

// 8u << 20 is 8 × 1,048,576 bytes, the 8 MiB named in the error message below.
constexpr std::size_t kConfigStack = 8u << 20;

struct ConfigJob {
  std::optional<HostConfig> config;
  std::string error;
};

// Catches every exception so none leaves the thread's entry point; a config left empty marks the
// failure, and error holds its text.
void* buildConfig(void* data) {
  auto* job = static_cast<ConfigJob*>(data);
  try {
    job->config = buildHostConfig(embeddedArchive());
  } catch (const std::exception& e) {
    job->error = e.what();
  } catch (...) {
    job->error = "unknown error";
  }
  return nullptr;
}

HostConfig configOnOwnThread() {
  ConfigJob job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kConfigStack);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, buildConfig, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) fatal("unable to create thread with 8MiB stack", std::strerror(rc));
  // Joining before reading job keeps the stack-held job alive for the thread's whole run.
  pthread_join(thread, nullptr);
  if (!job.config) {
    std::fprintf(stderr, "the generated configuration failed during creation: %s\n", job.error.c_str());
    std::exit(101);
  }
  return std::move(*job.config);
}

}  // namespace

void fatal(std::string_view message, std::string_view detail) {
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(message.size()), message.data(),
               static_cast<int>(detail.size()), detail.data());
  std::fflush(stderr);
  std::abort();
}

namespace {
// A function-local static, built on first call, so nativeLoadEndedAt and startHostWithHooks share
// one dictionary.
NativeDictionary& dictionaryOfThisRun() {
  static NativeDictionary dictionary;
  return dictionary;
}
}  // namespace

double nativeLoadEndedAt() { return dictionaryOfThisRun().endedAt(); }

void startHostWithHooks(shell::TestHooks hooks) {
  // What this process and the web view's processes write is the user's alone.
  ::umask(077);
  // The engine loads while the window and the page start; it lives as long
  // as the process.
  static NativeDictionary& dictionary = dictionaryOfThisRun();
  dictionary.start(embeddedArchive());
  std::optional<shell::ShellBuilder> builder;
  try {
    builder.emplace();
  } catch (const std::exception& e) {
    fatal("error while running the application", e.what());
  }
  std::string speechDir;
#ifdef VELTORI_AUTOMATION
  // Test build only: utterances go to files the tests can measure.
  if (const char* dir = std::getenv("VELTORI_SPEECH_DIR")) speechDir = dir;
#endif
  static Speaker speaker("espeak-ng", speechDir);
  // The lambdas capture nothing and still reach dictionary and speaker because both are statics.
  // The order sets precedence: a name the dictionary answers never reaches speak or handleCommand.
  builder->commandHandler([](std::string_view name, std::string_view args) -> std::optional<CommandReply> {
    if (auto reply = dictionary.handle(name, args)) return reply;
    if (name == "speak") return speaker.speak(args);
    return handleCommand(name, args);
  });
  builder->commandGate([] { return dictionary.finished(); },
                       [](std::function<void()> open) { dictionary.whenFinished(std::move(open)); });
  if (hooks.onPageLoaded) builder->testHooks(std::move(hooks));
  // Blocks until the configuration thread has ended, then hands the result to build.
  HostConfig config = configOnOwnThread();
  if (auto failure = builder->build(std::move(config))) fatal("error while running the application", *failure);
  if (auto failure = builder->run()) fatal("error while running the application", *failure);
}

void startHost() { startHostWithHooks({}); }

}  // namespace veltori::host

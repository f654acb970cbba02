#include "start_host.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#include "commands.h"

namespace veltori::host {
namespace {

constexpr std::size_t kConfigStack = 8u << 20;

struct ConfigJob {
  std::optional<HostConfig> config;
  std::string error;
};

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

void startHostWithHooks(shell::TestHooks hooks) {
  std::optional<shell::ShellBuilder> builder;
  try {
    builder.emplace();
  } catch (const std::exception& e) {
    fatal("error while running the application", e.what());
  }
  builder->commandHandler(handleCommand);
  if (hooks.onPageLoaded) builder->testHooks(std::move(hooks));
  HostConfig config = configOnOwnThread();
  if (auto failure = builder->build(std::move(config))) fatal("error while running the application", *failure);
  if (auto failure = builder->run()) fatal("error while running the application", *failure);
}

void startHost() { startHostWithHooks({}); }

}  // namespace veltori::host

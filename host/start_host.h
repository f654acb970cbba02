#pragma once

#include "shell/shell.h"

namespace veltori::host {

// Builds the application from the fixed configuration and runs it until the
// main window closes. Must be called on the process's main thread.
void startHost();

// The same start, with observers for the smoke test.
void startHostWithHooks(shell::TestHooks hooks);

// When the native dictionary load ended (CLOCK_BOOTTIME seconds), 0 before.
double nativeLoadEndedAt();

// Ends the process abnormally after one line on standard error.
[[noreturn]] void fatal(std::string_view message, std::string_view detail);

}  // namespace veltori::host

#pragma once
// The menu bar, the About dialog and the light or dark look of the shell's own widgets.

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <string_view>

#include "../commands.h"

namespace veltori::host::shell {

// Adds the app actions (about, quit), the menu bar and the shortcuts.
void installAppMenu(GtkApplication* app, const std::string& productName, const char* version);

// plugin:window|set_theme {"theme": "light" | "dark" | "auto"}: GTK's prefer-dark
// setting follows the page's choice; "auto" restores the system's own.
CommandReply setShellTheme(std::string_view argsJson);

}  // namespace veltori::host::shell

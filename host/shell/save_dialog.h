#pragma once
// plugin:dialog|save_text {"name": "...", "text": "..."}: the user picks where the
// page's text goes in GTK's file chooser; the file is then written in one step.

#include <gtk/gtk.h>

#include <string_view>

#include "../commands.h"

namespace veltori::host::shell {

// Resolves with {"path": "..."} once written, {"cancelled": true} when the user
// backs out; rejects with the reason when the file cannot be written.
CommandReply saveTextWithDialog(GtkWindow* parent, std::string_view argsJson);

}  // namespace veltori::host::shell

#pragma once
// The window's menu bar and its shortcuts as plain tables, so they can be
// checked without a display; shell/menu.cpp turns them into GTK menus.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltori::host {

struct MenuItem {
  std::string label;
  std::string action;  // "app.quit", "win.copy", ...
};

struct Submenu {
  std::string label;
  std::vector<std::vector<MenuItem>> sections;
};

// The menu bar, in the application's language.
std::vector<Submenu> menuBar(std::string_view productName);

struct Accelerator {
  std::string_view action;
  std::span<const std::string_view> keys;  // GTK accelerator strings
};

// One entry per action; no key belongs to two actions.
std::span<const Accelerator> menuAccelerators();

// Texts of the About dialog.
struct AboutText {
  std::string title;
  std::string comments;
  std::string credits;
  std::string close;
};
AboutText aboutText(std::string_view productName);

}  // namespace veltori::host

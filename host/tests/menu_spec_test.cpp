#include "menu_spec.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace veltori::host {
namespace {

bool hasIdeograph(const std::string& text) {
  // UTF-8 lead bytes E4..E9 start the CJK unified ideographs.
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0xE4 && static_cast<unsigned char>(c) <= 0xE9) return true;
  return false;
}

TEST(MenuBar, SpeaksChinese) {
  const auto bar = menuBar("Veltori");
  std::vector<std::string> titles;
  for (const auto& submenu : bar) titles.push_back(submenu.label);
  EXPECT_EQ(titles, (std::vector<std::string>{"Veltori", "文件", "编辑", "视图", "窗口", "帮助"}));
  for (const auto& submenu : bar)
    for (const auto& section : submenu.sections)
      for (const auto& item : section) EXPECT_TRUE(hasIdeograph(item.label)) << item.label;
  const AboutText about = aboutText("Veltori");
  for (const std::string* text : {&about.title, &about.comments, &about.credits, &about.close})
    EXPECT_TRUE(hasIdeograph(*text)) << *text;
}

TEST(MenuBar, NoShortcutServesTwoItems) {
  std::map<std::string, std::string> owner;
  for (const Accelerator& accel : menuAccelerators()) {
    for (std::string_view key : accel.keys) {
      auto [it, fresh] = owner.emplace(std::string(key), std::string(accel.action));
      EXPECT_TRUE(fresh) << key << " on " << it->second << " and " << accel.action;
    }
  }
  // An action listed under two labels would show its shortcut twice (once the
  // case of Ctrl+M on "Hide" and "Minimize"); the same label in two menus is fine.
  std::map<std::string, std::set<std::string>> labels;
  for (const auto& submenu : menuBar("Veltori"))
    for (const auto& section : submenu.sections)
      for (const auto& item : section) labels[item.action].insert(item.label);
  for (const auto& [action, names] : labels) EXPECT_EQ(names.size(), 1u) << action;
  EXPECT_EQ(owner.at("<Primary>m"), "win.minimize");
}

}  // namespace
}  // namespace veltori::host

/*
 * Describes the menu bar, its keyboard shortcuts and the About dialog as plain data, splicing the
 * product name into every label that names the application. menuBar gives six submenus, each split
 * into sections of items that pair a Chinese label with an action name. menuAccelerators ties
 * action names to GTK accelerator strings through static arrays. aboutText fills the dialog's
 * title, description, data credits and close button.
 */
#include "menu_spec.h"

namespace veltori::host {

std::vector<Submenu> menuBar(std::string_view productName) {
  const std::string name(productName);
  return {
      {name, {{{"关于 " + name, "app.about"}}, {{"退出 " + name, "app.quit"}}}},
      {"文件", {{{"关闭窗口", "win.close"}}}},
      {"编辑",
       {{{"撤销", "win.undo"}, {"重做", "win.redo"}},
        {{"剪切", "win.cut"}, {"复制", "win.copy"}, {"粘贴", "win.paste"}, {"全选", "win.select-all"}}}},
      {"视图", {{{"全屏", "win.fullscreen"}}}},
      {"窗口", {{{"最小化", "win.minimize"}, {"最大化", "win.maximize"}}, {{"关闭窗口", "win.close"}}}},
      {"帮助", {{{"关于 " + name, "app.about"}}}},
  };
}

namespace {
constexpr std::string_view kQuit[] = {"<Primary>q"};
constexpr std::string_view kClose[] = {"<Primary>w"};
constexpr std::string_view kUndo[] = {"<Primary>z"};
constexpr std::string_view kRedo[] = {"<Primary><Shift>z", "<Primary>y"};
constexpr std::string_view kCut[] = {"<Primary>x"};
constexpr std::string_view kCopy[] = {"<Primary>c"};
constexpr std::string_view kPaste[] = {"<Primary>v"};
constexpr std::string_view kSelectAll[] = {"<Primary>a"};
constexpr std::string_view kFullscreen[] = {"F11"};
constexpr std::string_view kMinimize[] = {"<Primary>m"};

// Each row's keys span views one of the arrays above, which live for the whole program, so the
// returned span never dangles. win.redo is the only action with two keys; app.about and
// win.maximize, though in the menu, have none.
constexpr Accelerator kAccelerators[] = {
    {"app.quit", kQuit},
    {"win.close", kClose},
    {"win.undo", kUndo},
    {"win.redo", kRedo},
    {"win.cut", kCut},
    {"win.copy", kCopy},
    {"win.paste", kPaste},
    {"win.select-all", kSelectAll},
    {"win.fullscreen", kFullscreen},
    {"win.minimize", kMinimize},
};
}  // namespace

std::span<const Accelerator> menuAccelerators() { return kAccelerators; }

AboutText aboutText(std::string_view productName) {
  const std::string name(productName);
  return {
      "关于 " + name,
      "离线日语词典，为中文学习者而作。",
      "词条数据：JMdict/EDICT（EDRDG，CC BY-SA 3.0）\n"
      "中文释义：CC-CEDICT（CC BY-SA 4.0），部分经编辑校订\n"
      "JLPT 级别：J. Waller（CC BY）\n"
      "汉字数据：KANJIDIC2（EDRDG，CC BY-SA 3.0）",
      "关闭",
  };
}

}  // namespace veltori::host

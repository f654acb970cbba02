/*
 * Builds the application's About and quit actions, its menu bar and its keyboard shortcuts from
 * the menu spec, and lets the page switch GTK's own widgets between light, dark and the system's
 * look. installAppMenu registers the actions on the application and turns each submenu's sections
 * into nested GMenu models. The About action carries a heap context that its handler's destroy
 * notify frees. setShellTheme validates the page's JSON choice and records the system preference
 * once, before the first change, so that "auto" can restore it.
 */
#include "menu.h"

#include <rapidjson/document.h>

#include "../menu_spec.h"

namespace veltori::host::shell {
namespace {

// A heap copy of the names the About dialog shows. The about action's activate handler owns it,
// and the handler's destroy notify deletes it.
struct AboutContext {
  std::string productName;
  std::string version;
};

// Builds and shows a modal About dialog over the application's active window. When there is no
// application or no active window, the dialog has no parent and no icon.
void showAbout(GSimpleAction*, GVariant*, gpointer data) {
  auto* about = static_cast<AboutContext*>(data);
  GApplication* app = g_application_get_default();
  GtkWindow* parent = app ? gtk_application_get_active_window(GTK_APPLICATION(app)) : nullptr;
  const AboutText text = aboutText(about->productName);
  // A plain dialog rather than GtkAboutDialog: every text on it is ours, so it
  // reads in Chinese whatever the system's language.
  GtkWidget* dialog = gtk_dialog_new_with_buttons(text.title.c_str(), parent,
                                                  GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                                  text.close.c_str(), GTK_RESPONSE_CLOSE, nullptr);
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  gtk_container_set_border_width(GTK_CONTAINER(box), 18);
  if (parent) {
    if (GdkPixbuf* icon = gtk_window_get_icon(parent)) {
      gtk_box_pack_start(GTK_BOX(box), gtk_image_new_from_pixbuf(icon), FALSE, FALSE, 0);
    }
  }
  // The names are escaped into the markup, so a product name containing < or & renders as text.
  // For example, name "A&B" and version "1.2" give a bold A&amp;B followed by "  v1.2".
  gchar* heading = g_markup_printf_escaped("<span size='x-large' weight='bold'>%s</span>  v%s",
                                           about->productName.c_str(), about->version.c_str());
  GtkWidget* title = gtk_label_new(nullptr);
  gtk_label_set_markup(GTK_LABEL(title), heading);
  g_free(heading);
  GtkWidget* comments = gtk_label_new(text.comments.c_str());
  // Plain text, never markup: the credits hold no emphasis.
  GtkWidget* credits = gtk_label_new(text.credits.c_str());
  gtk_label_set_justify(GTK_LABEL(credits), GTK_JUSTIFY_CENTER);
  gtk_style_context_add_class(gtk_widget_get_style_context(credits), "dim-label");
  gtk_box_pack_start(GTK_BOX(box), title, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), comments, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), credits, FALSE, FALSE, 6);
  gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), box);
  // Any response, whether the close button or the window's own close, destroys the dialog; nothing
  // else keeps a reference to it.
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show_all(dialog);
}

}  // namespace

void installAppMenu(GtkApplication* app, const std::string& productName, const char* version) {
  // The strings are copied so they outlive the caller's. The disconnect notify frees them when the
  // action is finalized and its handlers are disconnected.
  auto* about = new AboutContext{productName, version};
  GSimpleAction* aboutAction = g_simple_action_new("about", nullptr);
  g_signal_connect_data(
      aboutAction, "activate", G_CALLBACK(showAbout), about,
      [](gpointer data, GClosure*) { delete static_cast<AboutContext*>(data); }, GConnectFlags(0));
  g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(aboutAction));
  // The action map now holds its own reference, so dropping ours leaves the action alive as long
  // as the application.
  g_object_unref(aboutAction);
  GSimpleAction* quitAction = g_simple_action_new("quit", nullptr);
  // Swapped, so g_application_quit receives the application rather than the action.
  g_signal_connect_swapped(quitAction, "activate", G_CALLBACK(g_application_quit), app);
  g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(quitAction));
  g_object_unref(quitAction);

  // Each submenu becomes one GMenu made of unlabeled sections. A parent model keeps its own
  // reference to every model appended to it, so each local reference is released right after.
  GMenu* bar = g_menu_new();
  for (const Submenu& submenu : menuBar(productName)) {
    GMenu* menu = g_menu_new();
    for (const auto& items : submenu.sections) {
      GMenu* section = g_menu_new();
      for (const MenuItem& item : items) g_menu_append(section, item.label.c_str(), item.action.c_str());
      g_menu_append_section(menu, nullptr, G_MENU_MODEL(section));
      g_object_unref(section);
    }
    g_menu_append_submenu(bar, submenu.label.c_str(), G_MENU_MODEL(menu));
    g_object_unref(menu);
  }
  gtk_application_set_menubar(app, G_MENU_MODEL(bar));
  g_object_unref(bar);

  for (const Accelerator& accel : menuAccelerators()) {
    // The keys are copied into owned strings so their c_str pointers stay valid for the call. The
    // list then ends with nullptr, because GTK takes a NULL-terminated array.
    std::vector<std::string> keys(accel.keys.begin(), accel.keys.end());
    std::vector<const char*> list;
    for (const std::string& key : keys) list.push_back(key.c_str());
    list.push_back(nullptr);
    gtk_application_set_accels_for_action(app, std::string(accel.action).c_str(), list.data());
  }
}

CommandReply setShellTheme(std::string_view argsJson) {
  rapidjson::Document args;
  args.Parse(argsJson.data(), argsJson.size());
  // Malformed JSON, a non-object, or a missing or non-string theme leaves the choice empty, which
  // fails the check below.
  const rapidjson::Value* theme = args.IsObject() && args.HasMember("theme") ? &args["theme"] : nullptr;
  std::string_view choice =
      theme && theme->IsString() ? std::string_view(theme->GetString(), theme->GetStringLength()) : std::string_view();
  if (choice != "light" && choice != "dark" && choice != "auto")
    return CommandReply::error("theme must be \"light\", \"dark\" or \"auto\"");
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return CommandReply::error("no display settings");
  // The system's own preference, read before the page first changes it.
  static const gboolean systemPrefersDark = [settings] {
    gboolean dark = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark;
  }();
  const gboolean dark = choice == "dark" ? TRUE : choice == "light" ? FALSE : systemPrefersDark;
  g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
  // The reply tells the page which look is now in effect, including what "auto" resolved to.
  return CommandReply::value(dark ? R"({"dark":true})" : R"({"dark":false})");
}

}  // namespace veltori::host::shell

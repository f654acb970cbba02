#include "save_dialog.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdlib>
#include <string>

namespace veltori::host::shell {
namespace {

// Far above any favorites export; keeps a runaway page from filling the disk.
constexpr std::size_t kMaxBytes = 64u << 20;

std::string pathReply(const char* path) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  writer.Key("path");
  writer.String(path);
  writer.EndObject();
  return buffer.GetString();
}

// Only a file name is taken from the page, never a folder.
std::string suggestedName(std::string_view requested) {
  std::string name(requested);
  gchar* base = g_path_get_basename(name.empty() ? "export.csv" : name.c_str());
  name = base;
  g_free(base);
  if (name == "." || name == ".." || name == "/" || name.empty()) name = "export.csv";
  return name;
}

const char* startFolder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  if (!folder || !g_file_test(folder, G_FILE_TEST_IS_DIR)) folder = g_get_home_dir();
  return folder;
}

}  // namespace

CommandReply saveTextWithDialog(GtkWindow* parent, std::string_view argsJson) {
  rapidjson::Document args;
  args.Parse(argsJson.data(), argsJson.size());
  if (!args.IsObject() || !args.HasMember("text") || !args["text"].IsString())
    return CommandReply::error("save_text needs a text");
  const rapidjson::Value& text = args["text"];
  if (text.GetStringLength() > kMaxBytes) return CommandReply::error("text too large to save");
  std::string_view requested;
  if (args.HasMember("name") && args["name"].IsString())
    requested = std::string_view(args["name"].GetString(), args["name"].GetStringLength());
  const std::string name = suggestedName(requested);

  GtkWidget* dialog = gtk_file_chooser_dialog_new("导出收藏", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "取消",
                                                  GTK_RESPONSE_CANCEL, "保存", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_current_folder(chooser, startFolder());
  gtk_file_chooser_set_current_name(chooser, name.c_str());
  GtkFileFilter* csv = gtk_file_filter_new();
  gtk_file_filter_set_name(csv, "CSV 文件");
  gtk_file_filter_add_pattern(csv, "*.csv");
  gtk_file_chooser_add_filter(chooser, csv);
#ifdef VELTORI_AUTOMATION
  // Test build only: the end-to-end run names a folder and the dialog accepts
  // its suggested name there by itself, as a user pressing Enter would.
  if (const char* folder = std::getenv("VELTORI_TEST_SAVE_DIR"); folder && *folder) {
    gtk_file_chooser_set_current_folder(chooser, folder);
    g_timeout_add(
        400,
        +[](gpointer d) -> gboolean {
          gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_ACCEPT);
          return G_SOURCE_REMOVE;
        },
        dialog);
  }
#endif
  const int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gchar* path = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(chooser) : nullptr;
  gtk_widget_destroy(dialog);
  if (!path) return CommandReply::value(R"({"cancelled":true})");

  // Written to a temporary file beside it and renamed over: a failure never
  // leaves half a file, and an existing file is replaced whole.
  GError* error = nullptr;
  const bool written = g_file_set_contents_full(path, text.GetString(), static_cast<gssize>(text.GetStringLength()),
                                                G_FILE_SET_CONTENTS_CONSISTENT, 0644, &error);
  std::string reply = written ? pathReply(path) : std::string(error ? error->message : "write failed");
  g_clear_error(&error);
  g_free(path);
  return written ? CommandReply::value(std::move(reply)) : CommandReply::error(std::move(reply));
}

}  // namespace veltori::host::shell

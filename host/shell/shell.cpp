/*
 * Builds and runs the GTK application that hosts the page. It creates one WebKit context that
 * serves the app scheme from the asset archive, then for each configured window a GTK window with
 * a web view, bridge scripts, menu actions and a navigation policy. Page messages arrive on the
 * user content manager. They are held while the command gate is shut and replayed on the main loop
 * once it opens, then dispatched with the bridge key and answered as a JSON envelope string.
 * ShellBuilder collects the handler, test hooks and gate; build() then sets up GTK, the
 * application, the menu, the context and the windows in that order, and run() enters the event
 * loop.
 */
#include "shell.h"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "../bridge_key.h"
#include "../resolve_asset.h"
#include "../storage_folder.h"
#include "asset_stream.h"
#include "menu.h"
#include "save_dialog.h"
#include "web_data.h"

namespace veltori::host::shell {
namespace {

// Formats two numbers as a JSON object, and %.17g keeps every double exact. For example, ("width",
// 800, "height", 600) gives {"width":800,"height":600}. The keys are written as given, so only
// plain literal keys are passed.
std::string jsonNumberPair(const char* a, double x, const char* b, double y) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "{\"%s\":%.17g,\"%s\":%.17g}", a, x, b, y);
  return buffer;
}

const char* jsonBool(bool value) { return value ? "true" : "false"; }

// Answers the shell's read-only queries from the live main window.
class WindowQueries final : public ShellQueries {
 public:
  // The window these queries answer for. While it is null, only the save_text, set_theme and
  // shell_version queries get an answer.
  GtkWindow* window = nullptr;
  // Reported as the one entry of get_all_windows.
  std::string label;

  // Returns nullopt for any group and op pair it does not handle, and for every window op when no
  // window is set. Sizes and positions are multiplied by the scale factor to give device pixels.
  std::optional<CommandReply> query(std::string_view group, std::string_view op,
                                    std::string_view argsJson) const override {
    // save_text blocks in the file chooser's own nested loop until the user answers.
    if (group == "dialog" && op == "save_text") return saveTextWithDialog(window, argsJson);
    if (group == "window" && op == "set_theme") return setShellTheme(argsJson);
    if (group == "app" && op == "shell_version") {
      // The version of the WebKit library running, not the one built against, returned as a quoted
      // JSON string.
      std::string version = std::to_string(webkit_get_major_version()) + "." +
                            std::to_string(webkit_get_minor_version()) + "." +
                            std::to_string(webkit_get_micro_version());
      return CommandReply::value("\"" + version + "\"");
    }
    if (group != "window" || !window) return std::nullopt;
    GtkWidget* widget = GTK_WIDGET(window);
    GdkWindow* gdk = gtk_widget_get_window(widget);
    const int scale = gtk_widget_get_scale_factor(widget);
    // Before the window has a GdkWindow, every state flag reads as unset.
    const GdkWindowState state = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
    // There is only one window: its configured label as a one-element JSON array.
    if (op == "get_all_windows") return CommandReply::value("[\"" + label + "\"]");
    if (op == "title") {
      const char* title = gtk_window_get_title(window);
      // Quotes and backslashes in the title are escaped before it is wrapped in quotes.
      gchar* escaped = g_strescape(title ? title : "", nullptr);
      std::string json = std::string("\"") + escaped + "\"";
      g_free(escaped);
      return CommandReply::value(json);
    }
    if (op == "scale_factor") return CommandReply::value(std::to_string(scale));
    if (op == "inner_size") {
      int w = 0, h = 0;
      gtk_window_get_size(window, &w, &h);
      // GTK reports logical sizes, so a 1024x768 window at scale 2 reports 2048x1536.
      return CommandReply::value(jsonNumberPair("width", w * scale, "height", h * scale));
    }
    if (op == "outer_size" || op == "outer_position") {
      GdkRectangle frame{};
      // Frame extents include the decorations. Without a GdkWindow, the zeroed rectangle is
      // reported.
      if (gdk) gdk_window_get_frame_extents(gdk, &frame);
      if (op == "outer_size")
        return CommandReply::value(jsonNumberPair("width", frame.width * scale, "height", frame.height * scale));
      return CommandReply::value(jsonNumberPair("x", frame.x * scale, "y", frame.y * scale));
    }
    if (op == "inner_position") {
      int x = 0, y = 0;
      if (gdk) gdk_window_get_origin(gdk, &x, &y);
      return CommandReply::value(jsonNumberPair("x", x * scale, "y", y * scale));
    }
    if (op == "is_fullscreen") return CommandReply::value(jsonBool(state & GDK_WINDOW_STATE_FULLSCREEN));
    if (op == "is_maximized") return CommandReply::value(jsonBool(state & GDK_WINDOW_STATE_MAXIMIZED));
    if (op == "is_minimized") return CommandReply::value(jsonBool(state & GDK_WINDOW_STATE_ICONIFIED));
    if (op == "is_always_on_top") return CommandReply::value(jsonBool(state & GDK_WINDOW_STATE_ABOVE));
    if (op == "is_focused") return CommandReply::value(jsonBool(gtk_window_is_active(window)));
    if (op == "is_decorated") return CommandReply::value(jsonBool(gtk_window_get_decorated(window)));
    // Maximizable follows resizable, and minimizable is always reported as true.
    if (op == "is_resizable" || op == "is_maximizable")
      return CommandReply::value(jsonBool(gtk_window_get_resizable(window)));
    if (op == "is_minimizable") return CommandReply::value("true");
    if (op == "is_closable") return CommandReply::value(jsonBool(gtk_window_get_deletable(window)));
    if (op == "is_visible") return CommandReply::value(jsonBool(gtk_widget_is_visible(widget)));
    if (op == "is_enabled") return CommandReply::value(jsonBool(gtk_widget_is_sensitive(widget)));
    return std::nullopt;
  }
};

// One top-level window and its view. Impl::windows owns it through a unique_ptr, so its address
// stays fixed for the signal contexts that point at it.
struct MainWindow {
  WindowSettings settings;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  WindowQueries queries;
  // Set on the first finished load, so the page-loaded hook runs at most once per window.
  bool loaded = false;
};

// Soup's header list for a response: type, exact length, and the origin.
SoupMessageHeaders* responseHeaders(const std::string& type, std::size_t length) {
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "Content-Length", std::to_string(length).c_str());
  // Lets fetches made from the app origin read the response under CORS.
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", std::string(kAppOrigin).c_str());
  return headers;
}

// Only pages of the application origin may talk to the host or stay in the
// window; anything else opens in the user's browser.
bool isAppUri(const char* uri) {
  // The trailing slash stops a longer host that merely begins with the origin's text from
  // matching; only the origin itself or paths under it pass.
  if (!uri) return false;
  std::string_view text(uri);
  return text.starts_with(std::string(kAppOrigin) + "/") || text == kAppOrigin;
}

// Downloads the page starts (the flashcard CSV) go to the user's download
// folder under their own name, never over an existing file.
gboolean onDecideDestination(WebKitDownload* download, gchar* suggested, gpointer) {
  // Only the base name of the suggestion is kept. An empty suggestion, ".", ".." or "/" falls back
  // to "download".
  gchar* base = g_path_get_basename(suggested && *suggested ? suggested : "download");
  std::string name = base;
  g_free(base);
  if (name == "." || name == ".." || name == "/") name = "download";
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (!folder) folder = g_get_home_dir();
  std::string stem = name, extension;
  // Splits at the last dot unless it is the first character. So "cards.csv" gives the stem "cards"
  // and ".csv", while ".profile" keeps the whole name and no extension.
  if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
    stem = name.substr(0, dot);
    extension = name.substr(dot);
  }
  gchar* path = g_build_filename(folder, name.c_str(), nullptr);
  // Tries "cards (2).csv", then "cards (3).csv", and so on until a name is free. After (999) the
  // loop stops and that path is used whether or not it exists.
  for (int n = 2; g_file_test(path, G_FILE_TEST_EXISTS) && n < 1000; ++n) {
    g_free(path);
    std::string numbered = stem + " (" + std::to_string(n) + ")" + extension;
    path = g_build_filename(folder, numbered.c_str(), nullptr);
  }
  webkit_download_set_destination(download, path);
  g_free(path);
  // TRUE ends the signal's emission, so this destination stands.
  return TRUE;
}

// Each download gets its own destination handler.
void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), nullptr);
}

}  // namespace

// State shared by ShellBuilder and every GTK and WebKit callback, which receive it, or a context
// holding it, as user data. It must outlive the application's loop.
struct ShellBuilder::Impl {
  // Embedded into the keyed script and passed, together with every message, to
  // dispatchBridgeMessage.
  std::string key;
  CommandHandler handler;
  TestHooks hooks;
  std::function<bool()> gateOpen;
  std::function<void(std::function<void()>)> whenGateOpens;
  // Messages that arrived while the gate was shut, answered once it opens.
  struct Held {
    // References are taken on value and reply and dropped after the replay; content and context
    // are only borrowed.
    WebKitUserContentManager* content;
    JSCValue* value;
    WebKitScriptMessageReply* reply;
    void* context;
  };
  std::vector<Held> held;
  // Ensures whenGateOpens is registered only once per shell.
  bool gateWatched = false;
  HostConfig config;
  GtkApplication* app = nullptr;
  WebKitWebContext* context = nullptr;
  std::vector<std::unique_ptr<MainWindow>> windows;

  // False once the shell is gone, for work queued from other threads.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);

  // Clears alive first, so any replay still queued sees the shell gone, then drops the context and
  // application references.
  ~Impl() {
    *alive = false;
    if (context) g_object_unref(context);
    if (app) g_object_unref(app);
  }

  // Serves each app-scheme request from the archive. A found asset streams through its reader with
  // its length and type. A failure answers 500 with the failure message as plain text.
  static void onSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    auto result = openAsset(*self->config.archive, uri ? uri : "");
    WebKitURISchemeResponse* response = nullptr;
    if (auto* stream = std::get_if<AssetStream>(&result)) {
      // The stream takes the reader and the response holds the stream, so the local reference is
      // dropped.
      GInputStream* body = veltori_asset_stream_new(std::move(stream->reader));
      response = webkit_uri_scheme_response_new(body, static_cast<gint64>(stream->length));
      g_object_unref(body);
      webkit_uri_scheme_response_set_status(response, 200, "OK");
      webkit_uri_scheme_response_set_content_type(response, stream->contentType.c_str());
      webkit_uri_scheme_response_set_http_headers(response, responseHeaders(stream->contentType, stream->length));
    } else {
      const std::string& text = std::get<AssetFailure>(result).message;
      GBytes* bytes = g_bytes_new(text.data(), text.size());
      GInputStream* body = g_memory_input_stream_new_from_bytes(bytes);
      g_bytes_unref(bytes);
      response = webkit_uri_scheme_response_new(body, static_cast<gint64>(text.size()));
      g_object_unref(body);
      webkit_uri_scheme_response_set_status(response, 500, "Internal Server Error");
      webkit_uri_scheme_response_set_content_type(response, "text/plain");
      webkit_uri_scheme_response_set_http_headers(response, responseHeaders("text/plain", text.size()));
    }
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
  }

  // Ties a message handler to its window; the handler's destroy notify deletes it.
  struct MessageContext {
    Impl* impl;
    MainWindow* window;
  };

  // While the gate is shut, the message and its reply are referenced and queued, and TRUE tells
  // WebKit a reply will come later. Once the gate is open, the text is read only from a string
  // sent while the view is on the app origin; any other message is dispatched as empty text but
  // still answered, so the page's promise settles.
  static gboolean onScriptMessage(WebKitUserContentManager* content, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer data) {
    auto* ctx = static_cast<MessageContext*>(data);
    Impl* self = ctx->impl;
    if (self->gateOpen && !self->gateOpen()) {
      // Keeps data, the MessageContext, so the replay answers through the same window.
      self->held.push_back({content, JSC_VALUE(g_object_ref(value)), webkit_script_message_reply_ref(reply), data});
      if (!self->gateWatched) {
        self->gateWatched = true;
        // alive is captured by value, so the check below stays valid even after Impl is destroyed.
        self->whenGateOpens([self, alive = self->alive] {
          // Back to the main loop, where the view lives; never after the
          // loop has ended (a window closed before the load ended), when
          // the views and the shell are gone.
          struct Replay {
            Impl* impl;
            std::shared_ptr<bool> alive;
          };
          g_idle_add(
              +[](gpointer pending) -> gboolean {
                std::unique_ptr<Replay> replay(static_cast<Replay*>(pending));
                if (!*replay->alive) return G_SOURCE_REMOVE;
                // Swapping the queue out first means a message held again during replay goes into
                // a fresh queue, not the one being iterated.
                std::vector<Held> held;
                held.swap(replay->impl->held);
                for (Held& h : held) {
                  onScriptMessage(h.content, h.value, h.reply, h.context);
                  // A message held again took its own references, so these queue references are
                  // always dropped here.
                  g_object_unref(h.value);
                  webkit_script_message_reply_unref(h.reply);
                }
                return G_SOURCE_REMOVE;
              },
              new Replay{self, alive});
        });
      }
      return TRUE;
    }
    std::string message;
    if (jsc_value_is_string(value) && isAppUri(webkit_web_view_get_uri(ctx->window->view))) {
      gchar* text = jsc_value_to_string(value);
      message = text ? text : "";
      g_free(text);
    }
    CommandReply answer = dispatchBridgeMessage(message, self->key, self->handler, self->config, ctx->window->queries);
    std::string envelope = replyEnvelope(answer);
    // The envelope goes back as a JS string in the message's own context, and the keyed script
    // splices it into the reply event.
    JSCValue* result = jsc_value_new_string(jsc_value_get_context(value), envelope.c_str());
    webkit_script_message_reply_return_value(reply, result);
    g_object_unref(result);
    return TRUE;
  }

  // Only navigation and new-window decisions are handled here; any other type returns FALSE and
  // keeps WebKit's default.
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer data) {
    auto* window = static_cast<MainWindow*>(data);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
      return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string_view text(uri ? uri : "");
    // The page's own blob URLs are how it hands over a file to download.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        (isAppUri(uri) || text.starts_with("blob:" + std::string(kAppOrigin) + "/")))
      return FALSE;
    if (text == "about:blank" && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    // about:blank may load in the window. Every other target is ignored there, and http, https and
    // mailto links go to the user's default handler.
    if (text.starts_with("https://") || text.starts_with("http://") || text.starts_with("mailto:"))
      gtk_show_uri_on_window(window->window, uri, GDK_CURRENT_TIME, nullptr);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  // On the first finished load, and only when a test hook is set, hands the hook four things: ways
  // to run script in the page world or the bridge world, a way to fire a window action, and a way
  // to close the window.
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* pair = static_cast<std::pair<Impl*, MainWindow*>*>(data);
    auto [self, window] = *pair;
    if (event != WEBKIT_LOAD_FINISHED || window->loaded || !self->hooks.onPageLoaded) return;
    window->loaded = true;
    WebKitWebView* view = window->view;
    GtkWindow* gtkWindow = window->window;
    // A null world means the page's main world. Each call holds its completion on the heap, so the
    // async callback runs it once and then deletes it. Results come back as JSON text, or
    // "undefined" when no JSON is produced.
    auto evaluateIn = [view](const char* world) {
      return [view, world](std::string body, std::function<void(bool, std::string)> done) {
        auto* callback = new std::function<void(bool, std::string)>(std::move(done));
        webkit_web_view_call_async_javascript_function(
            view, body.c_str(), -1, nullptr, world, nullptr, nullptr,
            [](GObject* source, GAsyncResult* res, gpointer user) {
              auto* cb = static_cast<std::function<void(bool, std::string)>*>(user);
              GError* error = nullptr;
              JSCValue* value =
                  webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, &error);
              if (!value) {
                (*cb)(false, error ? error->message : "unknown error");
                g_clear_error(&error);
              } else {
                char* json = jsc_value_to_json(value, 0);
                (*cb)(true, json ? json : "undefined");
                g_free(json);
                g_object_unref(value);
              }
              delete cb;
            },
            callback);
      };
    };
    // Names resolve in the window's action group, for example "close" or "maximize" from
    // addWindowActions.
    auto activate = [gtkWindow](const std::string& action) {
      g_action_group_activate_action(G_ACTION_GROUP(gtkWindow), action.c_str(), nullptr);
    };
    self->hooks.onPageLoaded(evaluateIn(nullptr), evaluateIn(kBridgeWorld), activate,
                             [gtkWindow] { gtk_window_close(gtkWindow); });
  }

  // Builds the one WebKit context that all views share. It has per-user data and cache folders
  // named by the identifier, persistent cookies, the app scheme registered as secure and
  // CORS-enabled, and download routing.
  std::optional<std::string> createContext() {
    // Page storage lives in a fixed per-user folder so it outlives the run.
    gchar* dataDir = g_build_filename(g_get_user_data_dir(), config.identifier.c_str(), nullptr);
    gchar* cacheDir = g_build_filename(g_get_user_cache_dir(), config.identifier.c_str(), nullptr);
    // Private to the user; damaged storage is set aside, and the page is told
    // when nothing can be saved.
    setStorageReport(prepareStorageFolder(dataDir, std::time(nullptr)));
    // The cache folder's report is discarded; only the data folder's report reaches the page.
    prepareStorageFolder(cacheDir, std::time(nullptr));
    WebKitWebsiteDataManager* manager =
        webkit_website_data_manager_new("base-data-directory", dataDir, "base-cache-directory", cacheDir, nullptr);
    g_free(dataDir);
    g_free(cacheDir);
    // The context keeps the manager, so the local reference is dropped.
    context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    keepCookies(context, config.identifier);
    trustTestCertificate(context);
#ifdef VELTORI_AUTOMATION
    // Test build only: WebKitWebDriver may drive the main window.
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(onAutomationStarted), this);
#endif
    // this is the user data, so Impl must outlive the context.
    webkit_web_context_register_uri_scheme(context, std::string(kAppScheme).c_str(), onSchemeRequest, this, nullptr);
    // One page that never navigates: no back-forward or page cache to keep.
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    g_signal_connect(context, "download-started", G_CALLBACK(onDownloadStarted), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Registered as secure and CORS-enabled, so pages from the app origin run as a secure context
    // and their fetches go through CORS.
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kAppScheme).c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kAppScheme).c_str());
    return std::nullopt;
  }

  void installMenu();
  // The web view of `main`: bridge, policies and load observer attached.
  WebKitWebView* newWebView(MainWindow* main);
  std::optional<std::string> openWindow(const WindowSettings& settings);

#ifdef VELTORI_AUTOMATION
  // Gives the driver the product name and version, and answers any new-view request with the first
  // window's view, or null when there is no window.
  static void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, self->config.productName.c_str());
    webkit_application_info_set_version(info, kVersionMajor, kVersionMinor, kVersionPatch);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer owner) {
                       auto* impl = static_cast<Impl*>(owner);
                       return impl->windows.empty() ? nullptr : impl->windows.front()->view;
                     }),
                     self);
  }
#endif
};

namespace {

// A top-level window as the settings describe it, with the app's icon.
GtkWindow* newAppWindow(GtkApplication* app, const WindowSettings& settings) {
  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(app));
  gtk_window_set_title(window, settings.title.c_str());
  gtk_window_set_default_size(window, settings.width, settings.height);
  gtk_window_set_resizable(window, settings.resizable);
  GdkGeometry hints{};
  hints.min_width = settings.minWidth;
  hints.min_height = settings.minHeight;
  // Only the minimum size is passed as a hint.
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  if (settings.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);

  std::span<const std::uint8_t> icon = embeddedWindowIcon();
  if (!icon.empty()) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    // Both the write and the close must succeed for the icon to be set. After a failed write the
    // loader is still closed before release, and the window has no icon.
    if (gdk_pixbuf_loader_write(loader, icon.data(), icon.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
      if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_icon(window, pixbuf);
    } else {
      gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
  }
  return window;
}

// Both halves of the bridge, injected before any page script in the top frame.
void addBridgeScripts(WebKitUserContentManager* content, const std::string& key) {
  // A new channel name from makeBridgeKey for each content manager, kept separate from the shell's
  // message key.
  const std::string channel = makeBridgeKey();
  const std::string keyed = bridgeWorldScript(key, channel), page = bridgeScript(channel);
  // The keyed half goes into kBridgeWorld and the page half into the main world. The manager keeps
  // each script, so the local reference is released.
  for (WebKitUserScript* userScript :
       {webkit_user_script_new_for_world(keyed.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr, nullptr),
        webkit_user_script_new(page.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)}) {
    webkit_user_content_manager_add_script(content, userScript);
    webkit_user_script_unref(userScript);
  }
}

void runEditingCommand(GSimpleAction*, GVariant*, gpointer data) {
  auto* pair = static_cast<std::pair<WebKitWebView*, const char*>*>(data);
  webkit_web_view_execute_editing_command(pair->first, pair->second);
}

// Editing items of the menu act on the page.
void addEditActions(GtkWindow* window, WebKitWebView* view) {
  struct Edit {
    const char* action;
    const char* command;
  };
  // Static, so the command strings the pairs point at live for the whole program.
  static const Edit edits[] = {
      {"undo", WEBKIT_EDITING_COMMAND_UNDO},   {"redo", WEBKIT_EDITING_COMMAND_REDO},
      {"cut", WEBKIT_EDITING_COMMAND_CUT},     {"copy", WEBKIT_EDITING_COMMAND_COPY},
      {"paste", WEBKIT_EDITING_COMMAND_PASTE}, {"select-all", WEBKIT_EDITING_COMMAND_SELECT_ALL}};
  for (const Edit& edit : edits) {
    GSimpleAction* action = g_simple_action_new(edit.action, nullptr);
    // One heap pair per action, freed by the handler's destroy notify.
    auto* target = new std::pair<WebKitWebView*, const char*>(view, edit.command);
    g_signal_connect_data(
        action, "activate", G_CALLBACK(runEditingCommand), target,
        [](gpointer data, GClosure*) { delete static_cast<std::pair<WebKitWebView*, const char*>*>(data); },
        GConnectFlags(0));
    g_action_map_add_action(G_ACTION_MAP(window), G_ACTION(action));
    g_object_unref(action);
  }
}

// The Window menu's items: close, minimize, maximize, fullscreen.
void addWindowActions(GtkWindow* window) {
  // The window is the user data for every entry. The toggles read the state each time, so one
  // action both enters and leaves maximized or fullscreen.
  static const GActionEntry windowActions[] = {
      {"close",
       [](GSimpleAction*, GVariant*, gpointer w) { gtk_window_close(GTK_WINDOW(w)); },
       nullptr,
       nullptr,
       nullptr,
       {}},
      {"minimize",
       [](GSimpleAction*, GVariant*, gpointer w) { gtk_window_iconify(GTK_WINDOW(w)); },
       nullptr,
       nullptr,
       nullptr,
       {}},
      {"maximize",
       [](GSimpleAction*, GVariant*, gpointer w) {
         if (gtk_window_is_maximized(GTK_WINDOW(w)))
           gtk_window_unmaximize(GTK_WINDOW(w));
         else
           gtk_window_maximize(GTK_WINDOW(w));
       },
       nullptr,
       nullptr,
       nullptr,
       {}},
      {"fullscreen",
       [](GSimpleAction*, GVariant*, gpointer w) {
         GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w));
         // With no GdkWindow yet, this always enters fullscreen.
         if (gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN))
           gtk_window_unfullscreen(GTK_WINDOW(w));
         else
           gtk_window_fullscreen(GTK_WINDOW(w));
       },
       nullptr,
       nullptr,
       nullptr,
       {}},
  };
  g_action_map_add_action_entries(G_ACTION_MAP(window), windowActions, G_N_ELEMENTS(windowActions), window);
}

}  // namespace

void ShellBuilder::Impl::installMenu() { installAppMenu(app, config.productName, kVersion); }

// Connects the handler and registers it in kBridgeWorld before the view exists, so the first
// page's scripts already find it. Page code in the main world cannot reach the handler.
WebKitWebView* ShellBuilder::Impl::newWebView(MainWindow* main) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  addBridgeScripts(content, key);
  auto* messageContext = new MessageContext{this, main};
  g_signal_connect_data(
      content, (std::string("script-message-with-reply-received::") + kMessageHandlerName).c_str(),
      G_CALLBACK(onScriptMessage), messageContext,
      [](gpointer data, GClosure*) { delete static_cast<MessageContext*>(data); }, GConnectFlags(0));
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kMessageHandlerName, kBridgeWorld);

  // Built outside WEBKIT_WEB_VIEW(): a directive inside a macro's arguments is not portable.
  gpointer created = g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
#ifdef VELTORI_AUTOMATION
                                  "is-controlled-by-automation", TRUE,
#endif
                                  nullptr);
  auto* view = WEBKIT_WEB_VIEW(created);
  // The view holds the manager, so the local reference is dropped.
  g_object_unref(content);
  // The page is text and a scrolling list: WebKit's own painter draws it
  // fine, and skipping the GL compositor saves its start-up and its threads
  // (with software GL it took the first frame 0.2-0.9 s later).
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), main);
#ifdef VELTORI_AUTOMATION
  // The driver ends its session by closing the view.
  g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_window_close), main->window);
#endif
  // One pair per view, freed when the load-changed handler is disconnected.
  auto* loadContext = new std::pair<Impl*, MainWindow*>(this, main);
  g_signal_connect_data(
      view, "load-changed", G_CALLBACK(onLoadChanged), loadContext,
      [](gpointer data, GClosure*) { delete static_cast<std::pair<Impl*, MainWindow*>*>(data); }, GConnectFlags(0));
  return view;
}

// The MainWindow is stored in windows before any signal receives its address, and it keeps that
// address from then on.
std::optional<std::string> ShellBuilder::Impl::openWindow(const WindowSettings& settings) {
  auto owned = std::make_unique<MainWindow>();
  MainWindow* main = owned.get();
  main->settings = settings;
  windows.push_back(std::move(owned));

  main->window = newAppWindow(app, settings);
  main->queries.window = main->window;
  main->queries.label = settings.label;
  main->view = newWebView(main);
  addEditActions(main->window, main->view);
  addWindowActions(main->window);

  gtk_container_add(GTK_CONTAINER(main->window), GTK_WIDGET(main->view));
  // The entry page is the archive's answer for the bare origin.
  std::string url = std::string(kAppOrigin) + "/";
  // "index.html" loads as the bare origin. Any other entry is appended after the slash, so
  // "cards.html" gives the origin followed by "/cards.html".
  if (settings.url != "index.html") url += settings.url;
  webkit_web_view_load_uri(main->view, url.c_str());
  gtk_widget_show_all(GTK_WIDGET(main->window));
  // Focus goes to the view, so keyboard input reaches the page at once.
  gtk_widget_grab_focus(GTK_WIDGET(main->view));
  return std::nullopt;
}

// The key is made once per builder, before any view exists, so every keyed script and every
// dispatch use the same value.
ShellBuilder::ShellBuilder() : impl_(std::make_unique<Impl>()) { impl_->key = makeBridgeKey(); }
ShellBuilder::~ShellBuilder() = default;
ShellBuilder::ShellBuilder(ShellBuilder&&) noexcept = default;

ShellBuilder& ShellBuilder::commandHandler(CommandHandler handler) {
  impl_->handler = std::move(handler);
  return *this;
}

ShellBuilder& ShellBuilder::testHooks(TestHooks hooks) {
  impl_->hooks = std::move(hooks);
  return *this;
}

// whenOpen must be callable whenever isOpen can report the gate shut, because a held message calls
// it. With no isOpen, messages are never held.
ShellBuilder& ShellBuilder::commandGate(std::function<bool()> isOpen,
                                        std::function<void(std::function<void()>)> whenOpen) {
  impl_->gateOpen = std::move(isOpen);
  impl_->whenGateOpens = std::move(whenOpen);
  return *this;
}

const std::string& ShellBuilder::bridgeKey() const { return impl_->key; }

// Configures GTK, the application, the menu, the context and then each window, in that order; the
// first failure returns its message. The archive is required because every app-scheme request
// reads it.
std::optional<std::string> ShellBuilder::build(HostConfig config) {
  Impl& impl = *impl_;
  impl.config = std::move(config);
  if (!impl.config.archive) return "no asset archive";
  g_set_prgname(impl.config.packageName.c_str());
  g_set_application_name(impl.config.productName.c_str());
  if (!gtk_init_check(nullptr, nullptr)) return "cannot open a display (is DISPLAY or WAYLAND_DISPLAY set?)";

  // Several copies may run side by side; none needs the session bus.
  impl.app = gtk_application_new(impl.config.identifier.c_str(), G_APPLICATION_NON_UNIQUE);
  // A later activation only brings the existing window forward; no new window is opened.
  g_signal_connect(impl.app, "activate", G_CALLBACK(+[](GApplication* app, gpointer) {
                     if (GtkWindow* w = gtk_application_get_active_window(GTK_APPLICATION(app))) gtk_window_present(w);
                   }),
                   nullptr);
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(impl.app), nullptr, &error)) {
    std::string message = error ? error->message : "cannot register the application";
    g_clear_error(&error);
    return message;
  }
  impl.installMenu();
  if (auto failure = impl.createContext()) return failure;
  // Windows open in configuration order, and the first failure stops the rest.
  for (const WindowSettings& settings : impl.config.windows)
    if (auto failure = impl.openWindow(settings)) return failure;
  return std::nullopt;
}

// Fails unless build created the application; a nonzero loop status is returned as an error
// message.
std::optional<std::string> ShellBuilder::run() {
  if (!impl_->app) return "the application was not built";
  int status = g_application_run(G_APPLICATION(impl_->app), 0, nullptr);
  if (status != 0) return "the event loop ended with status " + std::to_string(status);
  return std::nullopt;
}

}  // namespace veltori::host::shell

/*
 * Points the web view's cookie store at a SQLite file in a per-identifier folder under the user
 * data folder, narrowing file modes first so the file and its companions stay owner-only. In
 * automation builds only, it also makes the web context accept one PEM certificate for one host
 * named by environment variables.
 */
#include "web_data.h"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace veltori::host {

void keepCookies(WebKitWebContext* context, const std::string& identifier) {
  gchar* dir = g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr);
  gchar* path = g_build_filename(dir, "cookies.sqlite", nullptr);
  // Folders that this call creates get 0700; a folder that already exists keeps its mode.
  g_mkdir_with_parents(dir, 0700);
  // Create the file owner-only before WebKit opens it: SQLite keeps the mode of an existing
  // file and gives its journal the same.
  const int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::fchmod(fd, 0600);
    ::close(fd);
  }
  // Companion files left by an earlier run are narrowed too; chmod on one that does not exist just
  // fails, and the result is ignored.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    gchar* companion = g_strconcat(path, suffix, nullptr);
    ::chmod(companion, 0600);
    g_free(companion);
  }
  WebKitCookieManager* cookies =
      webkit_website_data_manager_get_cookie_manager(webkit_web_context_get_website_data_manager(context));
  webkit_cookie_manager_set_persistent_storage(cookies, path, WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  g_free(path);
  g_free(dir);
}

void trustTestCertificate([[maybe_unused]] WebKitWebContext* context) {
#ifdef VELTORI_AUTOMATION
  const char* file = std::getenv("VELTORI_TEST_TLS_CERT");
  if (!file || !*file) return;
  const char* host = std::getenv("VELTORI_TEST_TLS_HOST");
  GError* error = nullptr;
  GTlsCertificate* certificate = g_tls_certificate_new_from_file(file, &error);
  if (!certificate) {
    g_printerr("veltori: test certificate %s unusable: %s\n", file, error->message);
    g_error_free(error);
    return;
  }
  // With VELTORI_TEST_TLS_HOST unset or empty, the certificate is accepted for localhost only.
  webkit_web_context_allow_tls_certificate_for_host(context, certificate, host && *host ? host : "localhost");
  g_object_unref(certificate);
#endif
}

}  // namespace veltori::host

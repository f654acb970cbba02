// What the web view keeps between runs beyond web storage: the account service's cookies.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace veltori::host {

// Keeps cookies in a SQLite file in the host's data folder, readable by the user only, so a
// sign-in outlives the run.
void keepCookies(WebKitWebContext* context, const std::string& identifier);

// Test build only: accepts the certificate in the PEM file named by VELTORI_TEST_TLS_CERT for
// the host named by VELTORI_TEST_TLS_HOST (default localhost), so the end-to-end tests can
// reach a real account service over HTTPS. Does nothing in the shipped build.
void trustTestCertificate(WebKitWebContext* context);

}  // namespace veltori::host

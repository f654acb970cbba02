#pragma once
// The program's fixed configuration: identity and the one main window.

#include <string>
#include <vector>

#include "asset_archive.h"
#include "veltori_version.h"

namespace veltori::host {

struct WindowSettings {
  std::string label;
  std::string title;
  std::string url;  // a path of the archive; the entry page is the bare origin
  int width = 0;    // initial inner size, logical pixels
  int height = 0;
  int minWidth = 0;
  int minHeight = 0;
  bool center = false;
  bool resizable = true;
};

struct HostConfig {
  std::string identifier;
  std::string productName;
  std::string version;
  std::string packageName;
  std::string description;
  std::vector<WindowSettings> windows;
  const AssetArchive* archive = nullptr;
};

// Platform constants of this build, reported by app_meta.
#if defined(__APPLE__)
inline constexpr const char* kBuildOs = "macos";
#elif defined(_WIN32)
inline constexpr const char* kBuildOs = "windows";
#else
inline constexpr const char* kBuildOs = "linux";
#endif
#if defined(__x86_64__) || defined(_M_X64)
inline constexpr const char* kBuildArch = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
inline constexpr const char* kBuildArch = "aarch64";
#else
inline constexpr const char* kBuildArch = "unknown";
#endif

HostConfig buildHostConfig(const AssetArchive& archive);

}  // namespace veltori::host

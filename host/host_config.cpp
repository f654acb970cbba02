#include "host_config.h"

namespace veltori::host {

HostConfig buildHostConfig(const AssetArchive& archive) {
  HostConfig config;
  // Both names come from the app's earlier name and stay: the identifier
  // names the folder that holds users' stored pages, favourites and sign-in
  // ($XDG_DATA_HOME/com.kelvani.tavro), and the desktop entry and icons.
  config.identifier = "com.kelvani.tavro";
  config.productName = "Veltori";
  config.version = kVersion;
  // The program name (WM_CLASS) of earlier releases, kept with the identifier.
  config.packageName = "kelvani-tavro";
  config.description = "Veltori — 跨平台离线日中词典";
  WindowSettings main;
  main.label = "main";
  main.title = "Veltori";
  main.url = "index.html";
  main.width = 980;
  main.height = 720;
  main.minWidth = 360;
  main.minHeight = 520;
  main.center = true;
  config.windows.push_back(main);
  config.archive = &archive;
  return config;
}

}  // namespace veltori::host

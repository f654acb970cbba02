#include "host_config.h"

namespace veltori::host {

HostConfig buildHostConfig(const AssetArchive& archive) {
  HostConfig config;
  config.identifier = "com.kelvani.tavro";
  config.productName = "Veltori";
  config.version = kVersion;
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

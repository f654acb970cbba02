#pragma once
// A GInputStream over an AssetReader. WebKit reads it asynchronously, which
// for a stream without its own async methods runs `read` on GIO's worker
// threads: decompression never blocks the window.

#include <gio/gio.h>

#include <memory>

#include "../asset_archive.h"

GInputStream* veltori_asset_stream_new(std::unique_ptr<veltori::host::AssetReader> reader);

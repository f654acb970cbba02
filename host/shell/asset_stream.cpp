#include "asset_stream.h"

#include <exception>

struct VeltoriAssetStream {
  GInputStream parent;
  veltori::host::AssetReader* reader;
};
struct VeltoriAssetStreamClass {
  GInputStreamClass parent_class;
};

G_DEFINE_TYPE(VeltoriAssetStream, veltori_asset_stream, G_TYPE_INPUT_STREAM)

static gssize veltori_asset_stream_read(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable,
                                        GError** error) {
  if (g_cancellable_set_error_if_cancelled(cancellable, error)) return -1;
  auto* self = reinterpret_cast<VeltoriAssetStream*>(stream);
  try {
    return static_cast<gssize>(self->reader->read(static_cast<std::uint8_t*>(buffer), count));
  } catch (const std::exception& e) {
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_INVALID_DATA, e.what());
    return -1;
  }
}

static gboolean veltori_asset_stream_close(GInputStream*, GCancellable*, GError**) { return TRUE; }

static void veltori_asset_stream_finalize(GObject* object) {
  delete reinterpret_cast<VeltoriAssetStream*>(object)->reader;
  G_OBJECT_CLASS(veltori_asset_stream_parent_class)->finalize(object);
}

static void veltori_asset_stream_class_init(VeltoriAssetStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = veltori_asset_stream_finalize;
  G_INPUT_STREAM_CLASS(klass)->read_fn = veltori_asset_stream_read;
  G_INPUT_STREAM_CLASS(klass)->close_fn = veltori_asset_stream_close;
}

static void veltori_asset_stream_init(VeltoriAssetStream* self) { self->reader = nullptr; }

GInputStream* veltori_asset_stream_new(std::unique_ptr<veltori::host::AssetReader> reader) {
  auto* self = static_cast<VeltoriAssetStream*>(g_object_new(veltori_asset_stream_get_type(), nullptr));
  self->reader = reader.release();
  return G_INPUT_STREAM(self);
}

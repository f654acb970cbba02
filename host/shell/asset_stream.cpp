/*
 * A GInputStream subclass that lets GIO and WebKit read an asset through an AssetReader, which
 * decompresses it on the fly. The stream owns its reader: veltori_asset_stream_new takes it from
 * the unique_ptr, and finalize deletes it. Synchronous and asynchronous reads both end in the
 * reader's read, and closing does nothing.
 */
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
  // Cancellation is checked before every read.
  if (g_cancellable_set_error_if_cancelled(cancellable, error)) return -1;
  auto* self = reinterpret_cast<VeltoriAssetStream*>(stream);
  try {
    // The count read is returned as is; 0 marks the end of the stream. Exceptions must not cross
    // into GIO's C code, so they become G_IO_ERROR_INVALID_DATA.
    return static_cast<gssize>(self->reader->read(static_cast<std::uint8_t*>(buffer), count));
  } catch (const std::exception& e) {
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_INVALID_DATA, e.what());
    return -1;
  }
}

// WebKit reads scheme bodies asynchronously in 8 KiB steps. GIO's default
// runs each step on a worker thread; decompressing 8 KiB takes microseconds,
// so the hop costs more than the work: answer in place instead.
static void veltori_asset_stream_read_async(GInputStream* stream, void* buffer, gsize count, int,
                                            GCancellable* cancellable, GAsyncReadyCallback callback,
                                            gpointer userData) {
  // The read is done before this function returns. The unref below drops only this function's
  // reference; GTask keeps the task alive until the callback has run.
  GTask* task = g_task_new(stream, cancellable, callback, userData);
  g_task_set_source_tag(task, reinterpret_cast<gpointer>(veltori_asset_stream_read_async));
  GError* error = nullptr;
  gssize read = veltori_asset_stream_read(stream, buffer, count, cancellable, &error);
  if (read < 0)
    g_task_return_error(task, error);
  else
    g_task_return_int(task, read);
  g_object_unref(task);
}

static gssize veltori_asset_stream_read_finish(GInputStream*, GAsyncResult* result, GError** error) {
  return g_task_propagate_int(G_TASK(result), error);
}

static gboolean veltori_asset_stream_close(GInputStream*, GCancellable*, GError**) { return TRUE; }

static void veltori_asset_stream_finalize(GObject* object) {
  // Deletes the reader taken from the unique_ptr at construction; if none was ever set, it is null
  // from init and the delete does nothing.
  delete reinterpret_cast<VeltoriAssetStream*>(object)->reader;
  G_OBJECT_CLASS(veltori_asset_stream_parent_class)->finalize(object);
}

static void veltori_asset_stream_class_init(VeltoriAssetStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = veltori_asset_stream_finalize;
  G_INPUT_STREAM_CLASS(klass)->read_fn = veltori_asset_stream_read;
  G_INPUT_STREAM_CLASS(klass)->read_async = veltori_asset_stream_read_async;
  G_INPUT_STREAM_CLASS(klass)->read_finish = veltori_asset_stream_read_finish;
  G_INPUT_STREAM_CLASS(klass)->close_fn = veltori_asset_stream_close;
}

static void veltori_asset_stream_init(VeltoriAssetStream* self) { self->reader = nullptr; }

GInputStream* veltori_asset_stream_new(std::unique_ptr<veltori::host::AssetReader> reader) {
  auto* self = static_cast<VeltoriAssetStream*>(g_object_new(veltori_asset_stream_get_type(), nullptr));
  // Ownership passes to the GObject here and ends in finalize.
  self->reader = reader.release();
  return G_INPUT_STREAM(self);
}

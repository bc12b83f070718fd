// libzip, loaded when an e-book is first packed.
#include "authoring/packing/ZipLibrary.h"

#include <mutex>

#include "platform/LateLibrary.h"

namespace vellum::zipapi {

namespace {

using Library = LateEntryPoints<Functions>;

Library& TheLibrary() {
  static Library library;
  static std::once_flag once;
  std::call_once(once, [] {
    // The name the build linked against; never closed (cheap to keep, and archives may be open).
    LateLibrary lib(VELLUM_ZIP_SONAME, "the archive library");
    Functions& f = library.functions;
    lib.Resolve("zip_open", f.open);
    lib.Resolve("zip_close", f.close);
    lib.Resolve("zip_discard", f.discard);
    lib.Resolve("zip_file_add", f.file_add);
    lib.Resolve("zip_set_file_compression", f.set_file_compression);
    lib.Resolve("zip_source_file", f.source_file);
    lib.Resolve("zip_source_buffer", f.source_buffer);
    lib.Resolve("zip_source_free", f.source_free);
    lib.Resolve("zip_strerror", f.strerror);
    lib.Resolve("zip_register_progress_callback_with_state", f.register_progress_callback_with_state);
    lib.Resolve("zip_register_cancel_callback_with_state", f.register_cancel_callback_with_state);
    if (!lib.Complete()) {
      library.error = lib.Error();
      return;
    }
    library.loaded = true;
  });
  return library;
}

}  // namespace

bool Load() { return TheLibrary().loaded; }

std::string Error() { return TheLibrary().error; }

const Functions* Loaded() { return TheLibrary().Loaded(); }

}  // namespace vellum::zipapi

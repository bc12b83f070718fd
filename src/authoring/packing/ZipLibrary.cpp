// libzip, loaded when an e-book is first packed.
#include "authoring/packing/ZipLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace vellum::zipapi {

namespace {

struct Library {
  Functions functions{};
  bool loaded = false;
  std::string error;
};

template <class F>
void Resolve(void* handle, const char* name, F& to, std::string& missing) {
  to = reinterpret_cast<F>(::dlsym(handle, name));
  if (!to && missing.empty()) missing = name;
}

Library& TheLibrary() {
  static Library library;
  static std::once_flag once;
  std::call_once(once, [] {
    // The name the build linked against; never closed (cheap to keep, and archives may be open).
    void* handle = ::dlopen(VELLUM_ZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = ::dlerror();
      library.error = std::string("the archive library ") + VELLUM_ZIP_SONAME + " cannot be loaded" +
                      (why ? std::string(" (") + why + ")" : std::string());
      return;
    }
    Functions& f = library.functions;
    std::string missing;
    Resolve(handle, "zip_open", f.open, missing);
    Resolve(handle, "zip_close", f.close, missing);
    Resolve(handle, "zip_discard", f.discard, missing);
    Resolve(handle, "zip_file_add", f.file_add, missing);
    Resolve(handle, "zip_set_file_compression", f.set_file_compression, missing);
    Resolve(handle, "zip_source_file", f.source_file, missing);
    Resolve(handle, "zip_source_buffer", f.source_buffer, missing);
    Resolve(handle, "zip_source_free", f.source_free, missing);
    Resolve(handle, "zip_strerror", f.strerror, missing);
    Resolve(handle, "zip_register_progress_callback_with_state", f.register_progress_callback_with_state, missing);
    Resolve(handle, "zip_register_cancel_callback_with_state", f.register_cancel_callback_with_state, missing);
    if (!missing.empty()) {
      library.error = std::string("the archive library ") + VELLUM_ZIP_SONAME + " is too old (it has no " + missing + ")";
      return;
    }
    library.loaded = true;
  });
  return library;
}

}  // namespace

bool Load() { return TheLibrary().loaded; }

std::string Error() { return TheLibrary().error; }

const Functions* Loaded() {
  Library& l = TheLibrary();
  return l.loaded ? &l.functions : nullptr;
}

}  // namespace vellum::zipapi

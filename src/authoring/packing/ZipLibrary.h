// libzip, loaded when an e-book is first packed: the programs do not link it, so a start never pays for
// it and the cryptography library it brings. The calls below stand in for the libzip functions of the
// same name; while the library cannot be loaded they fail (no archive, no source), and Error says why.
#pragma once
#include <zip.h>

#include <string>

namespace vellum::zipapi {

// Loads the library on the first call; false when it cannot be loaded.
bool Load();
// Why the library could not be loaded; empty once it is.
std::string Error();

struct Functions {
  zip_t* (*open)(const char*, int, int*);
  int (*close)(zip_t*);
  void (*discard)(zip_t*);
  zip_int64_t (*file_add)(zip_t*, const char*, zip_source_t*, zip_flags_t);
  int (*set_file_compression)(zip_t*, zip_uint64_t, zip_int32_t, zip_uint32_t);
  zip_source_t* (*source_file)(zip_t*, const char*, zip_uint64_t, zip_int64_t);
  zip_source_t* (*source_buffer)(zip_t*, const void*, zip_uint64_t, int);
  void (*source_free)(zip_source_t*);
  const char* (*strerror)(zip_t*);
  int (*register_progress_callback_with_state)(zip_t*, double, zip_progress_callback, void (*)(void*), void*);
  int (*register_cancel_callback_with_state)(zip_t*, zip_cancel_callback, void (*)(void*), void*);
};
// The loaded functions; nullptr while the library is not loaded.
const Functions* Loaded();

inline zip_t* open(const char* path, int flags, int* error) { return Load() ? Loaded()->open(path, flags, error) : nullptr; }
inline int close(zip_t* za) { return za && Load() ? Loaded()->close(za) : -1; }
inline void discard(zip_t* za) {
  if (za && Load()) Loaded()->discard(za);
}
inline zip_int64_t file_add(zip_t* za, const char* name, zip_source_t* src, zip_flags_t flags) {
  return za && Load() ? Loaded()->file_add(za, name, src, flags) : -1;
}
inline int set_file_compression(zip_t* za, zip_uint64_t index, zip_int32_t method, zip_uint32_t level) {
  return za && Load() ? Loaded()->set_file_compression(za, index, method, level) : -1;
}
inline zip_source_t* source_file(zip_t* za, const char* path, zip_uint64_t start, zip_int64_t length) {
  return za && Load() ? Loaded()->source_file(za, path, start, length) : nullptr;
}
inline zip_source_t* source_buffer(zip_t* za, const void* data, zip_uint64_t size, int freeIt) {
  return za && Load() ? Loaded()->source_buffer(za, data, size, freeIt) : nullptr;
}
inline void source_free(zip_source_t* src) {
  if (src && Load()) Loaded()->source_free(src);
}
inline const char* strerror(zip_t* za) { return za && Load() ? Loaded()->strerror(za) : "libzip is not loaded"; }
inline int register_progress_callback_with_state(zip_t* za, double precision, zip_progress_callback callback,
                                                 void (*ud_free)(void*), void* ud) {
  return za && Load() ? Loaded()->register_progress_callback_with_state(za, precision, callback, ud_free, ud) : -1;
}
inline int register_cancel_callback_with_state(zip_t* za, zip_cancel_callback callback, void (*ud_free)(void*), void* ud) {
  return za && Load() ? Loaded()->register_cancel_callback_with_state(za, callback, ud_free, ud) : -1;
}

}  // namespace vellum::zipapi

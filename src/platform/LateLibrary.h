// A library opened on first use, by the name the build linked against, and never closed (what it
// hands out may be used until the process ends).
#pragma once

#include <dlfcn.h>

#include <string>

namespace vellum {

class LateLibrary {
 public:
  // `what` names the library for the user ("the web library").
  LateLibrary(const char* soname, const char* what) : soname_(soname), what_(what) {
    handle_ = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
      const char* why = ::dlerror();
      error_ = what_ + " " + soname_ + " cannot be loaded" + (why ? std::string(" (") + why + ")" : std::string());
    }
  }

  bool Opened() const { return handle_ != nullptr; }

  // Finds one entry point; the first one missing is remembered for Error().
  template <class F>
  void Resolve(const char* name, F& to) {
    to = handle_ ? reinterpret_cast<F>(::dlsym(handle_, name)) : nullptr;
    if (!to && missing_.empty()) missing_ = name;
  }

  // After the Resolve calls: true when the library opened and had every entry point asked for.
  bool Complete() {
    if (!handle_) return false;
    if (missing_.empty()) return true;
    error_ = what_ + " " + soname_ + " is too old (it has no " + missing_ + ")";
    return false;
  }

  const std::string& Error() const { return error_; }

 private:
  void* handle_ = nullptr;
  std::string soname_;
  std::string what_;
  std::string missing_;
  std::string error_;
};

// The entry points a late library gives, once it was opened: `loaded` says whether they all are there,
// `error` why not.
template <class Functions>
struct LateEntryPoints {
  Functions functions{};
  bool loaded = false;
  std::string error;
  const Functions* Loaded() const { return loaded ? &functions : nullptr; }
};

}  // namespace vellum

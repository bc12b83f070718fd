// libcurl, loaded when the first web request or e-mail needs it.
#include "common/requests/CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace vellum::curlapi {

namespace {

struct Library {
  Functions functions{};
  bool loaded = false;
  std::string error;
};

template <class F>
bool Resolve(void* handle, const char* name, F& to, std::string& missing) {
  to = reinterpret_cast<F>(::dlsym(handle, name));
  if (!to && missing.empty()) missing = name;
  return to != nullptr;
}

Library& TheLibrary() {
  static Library library;
  static std::once_flag once;
  std::call_once(once, [] {
    // The name the build linked against (libcurl.so.4, or the GnuTLS flavour of it). The handle is
    // never closed: transfers and their threads may use it until the process ends.
    void* handle = ::dlopen(VELLUM_CURL_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = ::dlerror();
      library.error = std::string("the web library ") + VELLUM_CURL_SONAME + " cannot be loaded" +
                      (why ? std::string(" (") + why + ")" : std::string());
      return;
    }
    Functions& f = library.functions;
    std::string missing;
    Resolve(handle, "curl_global_init", f.global_init, missing);
    Resolve(handle, "curl_easy_init", f.easy_init, missing);
    Resolve(handle, "curl_easy_cleanup", f.easy_cleanup, missing);
    Resolve(handle, "curl_easy_setopt", f.easy_setopt, missing);
    Resolve(handle, "curl_easy_getinfo", f.easy_getinfo, missing);
    Resolve(handle, "curl_easy_strerror", f.easy_strerror, missing);
    Resolve(handle, "curl_multi_init", f.multi_init, missing);
    Resolve(handle, "curl_multi_cleanup", f.multi_cleanup, missing);
    Resolve(handle, "curl_multi_add_handle", f.multi_add_handle, missing);
    Resolve(handle, "curl_multi_remove_handle", f.multi_remove_handle, missing);
    Resolve(handle, "curl_multi_perform", f.multi_perform, missing);
    Resolve(handle, "curl_multi_poll", f.multi_poll, missing);
    Resolve(handle, "curl_multi_wakeup", f.multi_wakeup, missing);
    Resolve(handle, "curl_multi_info_read", f.multi_info_read, missing);
    Resolve(handle, "curl_slist_append", f.slist_append, missing);
    Resolve(handle, "curl_slist_free_all", f.slist_free_all, missing);
    Resolve(handle, "curl_url", f.url, missing);
    Resolve(handle, "curl_url_cleanup", f.url_cleanup, missing);
    Resolve(handle, "curl_url_set", f.url_set, missing);
    Resolve(handle, "curl_url_get", f.url_get, missing);
    Resolve(handle, "curl_free", f.free, missing);
    if (!missing.empty()) {
      library.error = std::string("the web library ") + VELLUM_CURL_SONAME + " is too old (it has no " + missing + ")";
      return;
    }
    // libcurl's global set-up is not safe to run from two threads at once: it runs here, once.
    if (f.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      library.error = "the web library could not be set up";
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

const char* easy_strerror(CURLcode code) {
  if (Load()) return Loaded()->easy_strerror(code);
  static const std::string why = Error();
  return why.c_str();
}

}  // namespace vellum::curlapi

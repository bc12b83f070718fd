// libcurl, loaded when the first web request or e-mail needs it.
#include "common/requests/CurlLibrary.h"

#include <mutex>

#include "platform/LateLibrary.h"

namespace vellum::curlapi {

namespace {

using Library = LateEntryPoints<Functions>;

Library& TheLibrary() {
  static Library library;
  static std::once_flag once;
  std::call_once(once, [] {
    // The name the build linked against (libcurl.so.4, or the GnuTLS flavour of it). The handle is
    // never closed: transfers and their threads may use it until the process ends.
    LateLibrary lib(VELLUM_CURL_SONAME, "the web library");
    Functions& f = library.functions;
    lib.Resolve("curl_global_init", f.global_init);
    lib.Resolve("curl_easy_init", f.easy_init);
    lib.Resolve("curl_easy_cleanup", f.easy_cleanup);
    lib.Resolve("curl_easy_setopt", f.easy_setopt);
    lib.Resolve("curl_easy_getinfo", f.easy_getinfo);
    lib.Resolve("curl_easy_strerror", f.easy_strerror);
    lib.Resolve("curl_multi_init", f.multi_init);
    lib.Resolve("curl_multi_cleanup", f.multi_cleanup);
    lib.Resolve("curl_multi_add_handle", f.multi_add_handle);
    lib.Resolve("curl_multi_remove_handle", f.multi_remove_handle);
    lib.Resolve("curl_multi_perform", f.multi_perform);
    lib.Resolve("curl_multi_poll", f.multi_poll);
    lib.Resolve("curl_multi_wakeup", f.multi_wakeup);
    lib.Resolve("curl_multi_info_read", f.multi_info_read);
    lib.Resolve("curl_slist_append", f.slist_append);
    lib.Resolve("curl_slist_free_all", f.slist_free_all);
    lib.Resolve("curl_url", f.url);
    lib.Resolve("curl_url_cleanup", f.url_cleanup);
    lib.Resolve("curl_url_set", f.url_set);
    lib.Resolve("curl_url_get", f.url_get);
    lib.Resolve("curl_free", f.free);
    if (!lib.Complete()) {
      library.error = lib.Error();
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

const Functions* Loaded() { return TheLibrary().Loaded(); }

const char* easy_strerror(CURLcode code) {
  if (Load()) return Loaded()->easy_strerror(code);
  static const std::string why = Error();
  return why.c_str();
}

}  // namespace vellum::curlapi

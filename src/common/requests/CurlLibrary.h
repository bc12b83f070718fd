// libcurl, loaded when the first web request or e-mail needs it: the programs do not link it, so a start
// never pays for it and its own dependencies (TLS, Kerberos, LDAP). The calls below stand in for the
// libcurl functions of the same name; while the library cannot be loaded they fail as libcurl does on a
// failed set-up (no handle, CURLE_FAILED_INIT), and Error says why.
#pragma once
#include <curl/curl.h>

#include <string>

namespace vellum::curlapi {

// Loads the library on the first call (from any thread); false when it cannot be loaded.
bool Load();
// Why the library could not be loaded; empty once it is.
std::string Error();

struct Functions {
  CURLcode (*global_init)(long);
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL*);
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  const char* (*easy_strerror)(CURLcode);
  CURLM* (*multi_init)();
  CURLMcode (*multi_cleanup)(CURLM*);
  CURLMcode (*multi_add_handle)(CURLM*, CURL*);
  CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
  CURLMcode (*multi_perform)(CURLM*, int*);
  CURLMcode (*multi_poll)(CURLM*, struct curl_waitfd[], unsigned int, int, int*);
  CURLMcode (*multi_wakeup)(CURLM*);
  CURLMsg* (*multi_info_read)(CURLM*, int*);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
  CURLU* (*url)();
  void (*url_cleanup)(CURLU*);
  CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int);
  CURLUcode (*url_get)(const CURLU*, CURLUPart, char**, unsigned int);
  void (*free)(void*);
};
// The loaded functions; nullptr while the library is not loaded.
const Functions* Loaded();

inline CURL* easy_init() { return Load() ? Loaded()->easy_init() : nullptr; }
inline void easy_cleanup(CURL* h) {
  if (h && Load()) Loaded()->easy_cleanup(h);
}
template <class T>
CURLcode easy_setopt(CURL* h, CURLoption option, T value) {
  return h && Load() ? Loaded()->easy_setopt(h, option, value) : CURLE_FAILED_INIT;
}
template <class T>
CURLcode easy_getinfo(CURL* h, CURLINFO info, T value) {
  return h && Load() ? Loaded()->easy_getinfo(h, info, value) : CURLE_FAILED_INIT;
}
const char* easy_strerror(CURLcode code);
inline CURLM* multi_init() { return Load() ? Loaded()->multi_init() : nullptr; }
inline CURLMcode multi_cleanup(CURLM* m) { return m && Load() ? Loaded()->multi_cleanup(m) : CURLM_BAD_HANDLE; }
inline CURLMcode multi_add_handle(CURLM* m, CURL* h) {
  return m && Load() ? Loaded()->multi_add_handle(m, h) : CURLM_BAD_HANDLE;
}
inline CURLMcode multi_remove_handle(CURLM* m, CURL* h) {
  return m && Load() ? Loaded()->multi_remove_handle(m, h) : CURLM_BAD_HANDLE;
}
inline CURLMcode multi_perform(CURLM* m, int* running) {
  return m && Load() ? Loaded()->multi_perform(m, running) : CURLM_BAD_HANDLE;
}
inline CURLMcode multi_poll(CURLM* m, struct curl_waitfd fds[], unsigned int n, int ms, int* ret) {
  return m && Load() ? Loaded()->multi_poll(m, fds, n, ms, ret) : CURLM_BAD_HANDLE;
}
inline CURLMcode multi_wakeup(CURLM* m) { return m && Load() ? Loaded()->multi_wakeup(m) : CURLM_BAD_HANDLE; }
inline CURLMsg* multi_info_read(CURLM* m, int* left) { return m && Load() ? Loaded()->multi_info_read(m, left) : nullptr; }
inline curl_slist* slist_append(curl_slist* list, const char* text) {
  return Load() ? Loaded()->slist_append(list, text) : nullptr;
}
inline void slist_free_all(curl_slist* list) {
  if (list && Load()) Loaded()->slist_free_all(list);
}
inline CURLU* url() { return Load() ? Loaded()->url() : nullptr; }
inline void url_cleanup(CURLU* u) {
  if (u && Load()) Loaded()->url_cleanup(u);
}
inline CURLUcode url_set(CURLU* u, CURLUPart part, const char* text, unsigned int flags) {
  return u && Load() ? Loaded()->url_set(u, part, text, flags) : CURLUE_BAD_HANDLE;
}
inline CURLUcode url_get(const CURLU* u, CURLUPart part, char** text, unsigned int flags) {
  return u && Load() ? Loaded()->url_get(u, part, text, flags) : CURLUE_BAD_HANDLE;
}
inline void free(void* p) {
  if (p && Load()) Loaded()->free(p);
}

}  // namespace vellum::curlapi

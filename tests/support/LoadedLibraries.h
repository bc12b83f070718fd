// Whether a shared library is loaded in this process (by its file name, e.g. "libcurl").
#pragma once
#include <link.h>

#include <cstring>
#include <string>

namespace kdxtest {

inline bool LibraryLoaded(const std::string& namePart) {
  struct Search {
    const std::string* part;
    bool found;
  } search{&namePart, false};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        const char* name = info->dlpi_name ? info->dlpi_name : "";
        const char* slash = std::strrchr(name, '/');
        if (std::string(slash ? slash + 1 : name).rfind(*s->part, 0) == 0) s->found = true;
        return 0;
      },
      &search);
  return search.found;
}

}  // namespace kdxtest

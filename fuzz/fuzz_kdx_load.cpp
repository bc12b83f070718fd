// Fuzz target: loading a .kdx file from arbitrary bytes, then reading every object and saving it again.
// Its seeds are small documents (one holds an object of every kind), so each input runs in milliseconds.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/TKDXset.h"
#include "platform/Folders.h"
#include "platform/UserPrompts.h"

using namespace vellum;

namespace {
// The document goes to a file and back for every input: in a memory-backed folder where there is one,
// so that the syncs of each save cost nothing.
bool UseMemoryFolder() {
  struct stat st {};
  if (!std::getenv("TMPDIR") && ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/dev/shm", W_OK) == 0)
    ::setenv("TMPDIR", "/dev/shm", 0);
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool memoryFolder = UseMemoryFolder();
  (void)memoryFolder;
  static ScriptedPrompts* prompts = new ScriptedPrompts;  // every box is recorded, none is shown
  static TKDXset* doc = new TKDXset;
  static const std::string in = PrivateTempFileName("fuzz", ".kdx");
  static const std::string out = PrivateTempFileName("fuzz-out", ".kdx");
  prompts->Clear();
  if (FILE* f = std::fopen(in.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  if (doc->LoadFromFile(in)) {
    for (int k = 0; k < 27; ++k)
      for (int i = 0; i < doc->ObjectCount(k); ++i)
        if (TKDXoggetto* o = doc->GetObject(k, i)) {
          (void)o->GetName();
          (void)o->ContentSize();
          (void)o->GetPictureObject();
          TMemoryStream m;
          (void)o->CopyFirstStreamTo(m);
        }
    doc->SaveToFile(out, 2, 1);
  }
  return 0;
}

// Fuzz target: loading a .kdx file from arbitrary bytes, then reading every object and saving it again.
#include <cstdint>
#include <cstdio>
#include <string>

#include "document/TKDXset.h"
#include "platform/Folders.h"
#include "platform/UserPrompts.h"

using namespace vellum;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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

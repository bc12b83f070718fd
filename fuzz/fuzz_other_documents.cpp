// Fuzz target: outside bytes as another document looked into without loading it (its header and kind
// table, a page's export file name, a page's title) and as a page password list.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "document/storage/DocumentHeader.h"
#include "document/ObjectKinds.h"
#include "document/TKDXset.h"
#include "document/protection/PagePasswords.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/Streams.h"
#include "platform/UserPrompts.h"

using namespace vellum;

namespace {

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScriptedPrompts* prompts = new ScriptedPrompts;  // every box is recorded, none is shown
  static const std::string other = PrivateTempFileName("fuzz-other", ".kdx");
  static const std::string list = PrivateTempFileName("fuzz-list", ".vkp");
  prompts->Clear();

  // The numbers asked about come from the input's first bytes, so every kind and index is reached.
  uint32_t pick = 0;
  for (size_t i = 0; i < 4 && i < size; ++i) pick |= static_cast<uint32_t>(data[i]) << (8 * i);

  TMemoryStream m(std::vector<uint8_t>(data, data + size));
  DocumentHeader header;
  std::vector<KindTableEntry> table;
  int64_t fixedStart = 0;
  if (ReadOtherDocumentHeader(m, header, table, fixedStart) && fixedStart < 0) __builtin_trap();

  WriteFile(other, data, size);
  for (int32_t page : {0, 1, static_cast<int32_t>(pick & 0xFFFFFF), -1})
    (void)LinkedDocPageFileName(other, page, ".htm");
  for (ObjectNumber n : {MakeObjectNumber(testoHtml, 0), MakeObjectNumber(testoHtml, static_cast<int32_t>(pick >> 8)),
                         static_cast<ObjectNumber>(pick), MakeObjectNumber(static_cast<int>(pick & 0x7F), 1)})
    (void)LinkedDocPageTitle(other, n);

  WriteFile(list, data, size);
  for (int n : {1, 127, 128, 129, 254, static_cast<int>(pick & 0xFF)}) (void)ReadPagePassword(n, list);

  // A list read and written again reads back the same.
  IniDocument ini;
  ini.Parse(std::string(reinterpret_cast<const char*>(data), size));
  const std::string once = ini.Serialize();
  IniDocument again;
  again.Parse(once);
  if (again.Serialize() != once) __builtin_trap();
  return 0;
}

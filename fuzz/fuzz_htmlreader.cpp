// Fuzz target: outside bytes as an HTML file imported into a page (with and without tables, as a
// preview, beside a style sheet and a page it links to); then the files it links to are listed and the
// page's placeholders resolved.
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <string>

#include "convert/html/TKDXtoHtml.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "support/FuzzBoxApp.h"
#include "support/TestFiles.h"

using namespace vellum;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kdxtest::FuzzBoxApp app = kdxtest::StartFuzzBoxApp("fuzz_htmlreader");
  static QTemporaryDir dir;
  static const std::string folder = [] {
    const std::string f = dir.path().toStdString();
    testfiles::WriteFile(f + "/s.css", "/* x */\r\n/* Red */\r\nDIV.s1 {\r\n\tfont-size:14pt;\r\n\tcolor:#FF0000;\r\n}\r\nA.s1 {color:#00FF00;}\r\n");
    testfiles::WriteFile(f + "/b.htm", "<A HREF=\"in.html\">back</A>");
    return f;
  }();
  app.prompts.Clear();
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  testfiles::WriteFile(folder + "/in.html", std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  TKDXset doc;
  doc.NewDocument();
  TKDXtoHtml conv;
  conv.LinkedKDXset = &doc;
  conv.ImpSkipTables = mode & 1;
  conv.ImpPreview = (mode >> 1) & 1;
  conv.ImportFiles({folder + "/in.html", folder + "/b.htm"}, 0);
  doc.ResolvePlaceholderLinks();
  if (mode & 4) {
    std::vector<std::string> files;
    conv.ListLinkedFiles(folder + "/in.html", files, 1 + (mode >> 6));
  }
  return 0;
}

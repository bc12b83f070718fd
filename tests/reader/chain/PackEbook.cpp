// Packs a document into a self-extracting e-book with the authoring program's packing code, for the
// install chain test: PackEbook <document> <output> <EbookUtils folder>.
// PackEbook --book <kind> <output.kdx> [title] [link] writes one of the chain's small e-books instead:
//   linked  two pages, each opening with a large link to [link], titled [title];
//   locked  the sample e-book with its second page behind password 1 ("Open sesame");
//   mail    a form mailed to a "mailto:" address: a name field and a large Send button.
#include <QCoreApplication>
#include <cstdio>
#include <string>

#include "../../support/DocumentObjects.h"
#include "authoring/SampleEbook.h"
#include "authoring/packing/SfxPacking.h"
#include "common/system/ProgramProfile.h"
#include "document/PageRecord.h"
#include "platform/IniFile.h"
#include "text/StyleRecord.h"

namespace {

using namespace vellum;
using namespace std::string_literals;

int AddLargeStyle(TKDXset& doc) {
  TKDXoggetto* o = kdxtest::NewObject(doc, stileParagrafo);
  o->SetStatus(kStyleStatusLive);
  o->SetName("Large");
  uint8_t* r = o->Record().Data();
  stylerec::SetFontName(r, "Arial");
  stylerec::SetFontSize(r, 28);
  stylerec::SetAlignment(r, alLeft);
  o->Register(-1);
  return doc.StyleIndexByName("Large");
}

std::string Para(int style, const std::string& text) { return "<Z S" + std::to_string(style) + " >" + text; }

bool LinkedBook(const std::string& path, const std::string& title, const std::string& link) {
  TKDXset doc;
  doc.NewDocument();
  doc.MakeBackup = false;
  doc.Header().SetTitle(title);
  const int large = AddLargeStyle(doc);
  TKDXoggetto* to = kdxtest::AddObject(doc, internetLink);
  to->SetName(link);
  TKDXoggetto* cover = nullptr;
  for (int i = 0; i < 2; ++i) {
    TKDXoggetto* page = kdxtest::AddObject(doc, testoHtml);
    if (!cover) cover = page;
    page->SetName(title + " page " + std::to_string(i));
    HeaderFooter{HeaderFooter::None, HeaderFooter::None}.WriteTo(page->Record());
    // The link fills the first line, so that a click near the top left of the page meets it.
    page->SetFirstStreamText(Para(large, kdxtest::ObjectMarker(to) + "Over to the other e-book, over there<%>") +
                             Para(large, title + ", page " + std::to_string(i)) + '\0');
  }
  doc.Header().SetCoverPage(cover->Index());
  return doc.SaveToFile(path);
}

bool LockedBook(const std::string& path) {
  TKDXset doc;
  doc.NewDocument();
  doc.MakeBackup = false;
  BuildSampleEbook(doc);
  doc.Header().SetTitle("Locked guide");
  bool saved = doc.SaveToFile(path);
  // The author's list of passwords lies beside the document once it is saved.
  TIniFile(doc.PasswordListName(), 0600).WriteString("globalpasswords", "pass1", "Open sesame");
  TKDXoggetto* page = doc.GetObject(testoHtml, 1);
  page->SetFirstStreamText("<Z S0 >Behind the lock: the second page.\0"s);
  page->Record().SetU8(194, 0x81);  // protected, password 1
  page->MarkTextDecrypted(true);
  return doc.SaveToFile(path) && saved;
}

bool MailBook(const std::string& path) {
  TKDXset doc;
  doc.NewDocument();
  doc.MakeBackup = false;
  doc.Header().SetTitle("Order form");
  const int large = AddLargeStyle(doc);
  TKDXoggetto* start = kdxtest::AddObject(doc, inizioForm);
  start->Record().SetU8(273, 4);  // e-mail
  start->Record().SetStr(274, 59, "mailto:orders@example.invalid");
  TKDXoggetto* field = kdxtest::AddObject(doc, inputStat);
  field->Record().SetU8(4, 1);
  field->Record().SetStr(17, 79, "name");
  field->Record().SetStr(97, 79, "Ann");
  field->Record().SetU8(179, 10);
  field->Record().SetU8(180, 1);
  TKDXoggetto* send = kdxtest::AddObject(doc, bottoneCGI);
  send->Record().SetU8(4, 1);
  send->Record().SetStr(17, 79, "go");
  send->Record().SetStr(97, 79, "Send the order");
  send->Record().SetI32(177, -1);
  send->Record().SetI32(181, -1);
  TKDXoggetto* page = doc.ObjectCount(testoHtml) ? doc.GetObject(testoHtml, 0) : kdxtest::AddObject(doc, testoHtml);
  HeaderFooter{HeaderFooter::None, HeaderFooter::None}.WriteTo(page->Record());
  // The Send button first, large, near the top left of the page; then the field.
  page->SetFirstStreamText(Para(large, kdxtest::ObjectMarker(start) + kdxtest::ObjectMarker(send)) +
                           Para(large, "Name " + kdxtest::ObjectMarker(field)) + '\0');
  doc.Header().SetCoverPage(page->Index());
  return doc.SaveToFile(path);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace std::string_literals;
  if (argc >= 4 && std::string(argv[1]) == "--book") {
    vellum::SetProgramProfile(vellum::ProgramProfile::Authoring);
    QCoreApplication app(argc, argv);
    const std::string kind = argv[2], path = argv[3];
    bool ok = false;
    if (kind == "linked" && argc == 6) ok = LinkedBook(path, argv[4], argv[5]);
    else if (kind == "locked") ok = LockedBook(path);
    else if (kind == "mail") ok = MailBook(path);
    else {
      std::fprintf(stderr, "unknown book: %s\n", kind.c_str());
      return 2;
    }
    if (!ok) std::fprintf(stderr, "could not write %s\n", path.c_str());
    return ok ? 0 : 1;
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s document output EbookUtils\n", argv[0]);
    return 2;
  }
  vellum::SetProgramProfile(vellum::ProgramProfile::Authoring);
  QCoreApplication app(argc, argv);
  using namespace vellum::packing;
  const SfxPackValues values{argv[1], SfxOutputName(argv[2]), argv[3]};
  const SfxPackResult r = PackSfxEbook(values, LoadLicenceStatement(values.ebookUtils));
  for (const auto& e : r.errors) std::fprintf(stderr, "%s\n", e.c_str());
  if (!r.ok) return 1;
  std::printf("%s\n", values.outputPath.c_str());
  return 0;
}

// Where 100 album pictures are used, and their deletion, in a 10,000-page e-book.
// The book: every page a text of about 1.2 KB naming two placed pictures and a link; 160 placed pictures
// show 80 of the 100 pictures (each picture on about 250 pages), 20 pictures are used nowhere; every
// tenth page also has one of them as its background.
// Ours, "where used": the deletion dialog's report (ReferenceCopies::Reports over the copies the dialog
// takes), every page and custom object read once for all the pictures; the time the dialog takes to copy
// the pages first is printed apart.
// Ours, "delete": DeleteAlbumObjects, which also keeps the undo step.
// Anchor: one pass over the same pages, each page's text read as ours reads it (MarkupTextForQuery), its
// markers followed to the placed pictures and its background looked at, the uses of asked pictures
// collected into a hash set; the report lines are then made from the set. For the deletion the anchor
// takes the same pass, keeps a copy of every page it changes and of every picture it deletes (the undo
// step's care), drops each use found with the project's DropReferencesTo and resets the pictures.
// Also printed: the former way of the report, every page asked about each picture on its own (pages x
// pictures), timed for 10 pictures.
// The sides take turns over several rounds; the median of the round-by-round ratios is reported.
#include <QCoreApplication>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "BenchSupport.h"
#include "common/HexText.h"
#include "document/AlbumDeletion.h"
#include "document/TKDXset.h"
#include "support/DocumentObjects.h"

using namespace vellum;

namespace {
constexpr int kPages = 10000;
constexpr int kPictures = 100;
constexpr int kUsedPictures = 80;
constexpr int kPlaced = 160;
constexpr int kRounds = 5;

std::string Hex(ObjectNumber n) { return IntToHexDigits(uint32_t(n), 8); }

struct Book {
  TKDXset doc;
  std::vector<ObjectNumber> pictures;
  std::vector<std::string> names;
};

std::unique_ptr<Book> BuildBook() {
  auto b = std::make_unique<Book>();
  TKDXset& doc = b->doc;
  kdxtest::AddObject(doc, testoHtml)->SetFirstStreamText(std::string("<Z S0 >Cover") + '\0');
  for (int i = 0; i < kPictures; ++i) {
    TKDXoggetto* p = kdxtest::AddObject(doc, immagine);
    p->SetName("picture " + std::to_string(i));
    p->SetFirstStream(std::make_unique<TMemoryStream>(std::vector<uint8_t>(64, 'p')));
    b->pictures.push_back(p->Number());
    b->names.push_back(p->GetName());
  }
  std::vector<ObjectNumber> placed;
  for (int i = 0; i < kPlaced; ++i) {
    TKDXoggetto* o = kdxtest::AddObject(doc, immagineNew);
    o->SetStatus(1);
    o->Record().SetI32(0, IndexOfNumber(b->pictures[size_t(i % kUsedPictures)]));
    o->Record().SetI32(5, -1);
    o->Record().SetI32(9, -1);
    for (int a = 0; a < 30; ++a) o->Record().SetI32(73 + 16 * a, -1);
    placed.push_back(o->Number());
  }
  TKDXoggetto* link = kdxtest::AddObject(doc, internetLink);
  link->SetName("http://example.org/");
  for (int i = 0; i < kPages; ++i) {
    std::string text = "<Z S0 >A picture <$" + Hex(placed[size_t(i % kPlaced)]) + "> and another <$" +
                       Hex(placed[size_t((i * 7 + 3) % kPlaced)]) + "> with a link <$" + Hex(link->Number()) + ">here<%>. ";
    while (text.size() < 1200) text += "Some words of a page, between its pictures and links, and more text. ";
    text += '\0';
    TKDXoggetto* p = kdxtest::AddObject(doc, testoHtml);
    p->SetName("Page " + std::to_string(i));
    p->SetFirstStreamText(text);
    p->Record().SetU8(195, 2);
    for (int off : {85, 227, 231, 235}) p->Record().SetI32(off, -1);
    for (int k = 0; k < 20; ++k) p->Record().SetI32(105 + 4 * k, -1);
    if (i % 10 == 0) p->Record().SetI32(85, IndexOfNumber(b->pictures[size_t(i % kUsedPictures)]));
  }
  return b;
}

// The anchor's pass: every (page, picture) use of an asked picture, in page order.
std::vector<std::pair<TKDXoggetto*, ObjectNumber>> CollectUses(TKDXset& doc, const std::unordered_set<ObjectNumber>& asked) {
  std::vector<std::pair<TKDXoggetto*, ObjectNumber>> uses;
  std::unordered_set<uint64_t> seen;
  auto use = [&](TKDXoggetto* page, ObjectNumber n) {
    if (!asked.count(n)) return;
    if (seen.insert((uint64_t(uint32_t(page->Number())) << 32) | uint32_t(n)).second) uses.emplace_back(page, n);
  };
  for (int32_t i = 0, count = doc.ObjectCount(testoHtml); i < count; ++i) {
    TKDXoggetto* page = doc.GetObject(testoHtml, i);
    if (!page || page->IsDeleted()) continue;
    const int32_t background = page->Record().I32(85);
    if (background >= 0) use(page, MakeObjectNumber(immagine, background));
    const std::string text = page->MarkupTextForQuery();
    for (size_t at = text.find("<$"); at != std::string::npos && at + 10 <= text.size(); at = text.find("<$", at + 2)) {
      const ObjectNumber m = static_cast<ObjectNumber>(ParseHex8(std::string_view(text).substr(at + 1)));
      const TKDXoggetto* o = doc.ObjectByNumber(m);
      if (!o || o->IsDeleted()) continue;
      if (o->Kind() == immagine) use(page, m);
      if (o->Kind() == immagineNew)
        for (int off : {0, 5, 9})
          if (const int32_t v = o->Record().I32(off); v >= 0) use(page, MakeObjectNumber(immagine, v));
    }
  }
  return uses;
}

std::vector<std::vector<std::string>> AnchorReports(TKDXset& doc, const Book& b) {
  const std::unordered_set<ObjectNumber> asked(b.pictures.begin(), b.pictures.end());
  std::unordered_map<ObjectNumber, std::vector<std::string>> lines;
  for (const auto& [page, n] : CollectUses(doc, asked)) lines[n].push_back("    - " + page->GetName() + "   {in text}");
  std::vector<std::vector<std::string>> reports;
  for (size_t i = 0; i < b.pictures.size(); ++i) {
    auto it = lines.find(b.pictures[i]);
    if (it == lines.end()) reports.push_back({"- \"" + b.names[i] + "\" seems unused"});
    else {
      reports.push_back({"+ \"" + b.names[i] + "\" is present in/ linked from/ used by:"});
      for (std::string& l : it->second) reports.back().push_back(std::move(l));
    }
  }
  return reports;
}

size_t AnchorDelete(Book& b) {
  TKDXset& doc = b.doc;
  const std::unordered_set<ObjectNumber> asked(b.pictures.begin(), b.pictures.end());
  std::vector<std::unique_ptr<TMemoryStream>> undo;
  std::unordered_set<const TKDXoggetto*> kept;
  auto keep = [&](const TKDXoggetto& o) {
    if (!kept.insert(&o).second) return;
    undo.push_back(std::make_unique<TMemoryStream>());
    o.SaveToStream(*undo.back());
  };
  for (const auto& [page, n] : CollectUses(doc, asked)) {
    keep(*page);
    page->DropReferencesTo(n);
  }
  size_t deleted = 0;
  for (ObjectNumber n : b.pictures) {
    TKDXoggetto* o = doc.ObjectByNumber(n);
    if (!o || o->IsDeleted()) continue;
    keep(*o);
    o->ResetToDefaults();
    ++deleted;
  }
  doc.Modified = true;
  return deleted + undo.size();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::printf("where %d pictures are used and their deletion, %d pages, %d rounds taking turns\n", kPictures, kPages,
              kRounds);
  std::unique_ptr<Book> book = BuildBook();
  const std::atomic<bool> stop{false};
  size_t sink = 0;

  // The report: the same pages, read again each round. The dialog takes its copies of the pages on the
  // main thread and its worker reads them: the scan is timed on the copies, and the copies apart.
  ReferenceCopies taken(book->doc);
  const bench::Turns report = bench::TakeTurns(
      kRounds,
      [&] {
        for (const auto& r : taken.Reports(book->pictures, book->names, stop)) sink += r.size();
      },
      [&] {
        for (const auto& r : AnchorReports(book->doc, *book)) sink += r.size();
      });
  std::vector<double> copying;
  for (int r = 0; r < kRounds; ++r) copying.push_back(bench::Seconds([&] { ReferenceCopies copies(book->doc); }));
  std::printf("  the dialog's copies of the pages: %.3f s (median)\n", bench::Median(copying));
  {
    ReferenceCopies copies(book->doc);
    const auto reports = copies.Reports(book->pictures, book->names, stop);
    size_t used = 0, lines = 0;
    for (const auto& r : reports) {
      used += r.size() > 1;
      lines += r.size() - 1;
    }
    std::printf("  where used: %zu pictures used, %zu page lines; ours %.3f s, anchor %.3f s (medians)\n", used, lines,
                bench::Median(report.ours), bench::Median(report.anchor));
  }
  // The former way, timed for 10 pictures: every page asked about each picture on its own.
  const double former = bench::Seconds([&] {
    for (int k = 0; k < 10; ++k)
      for (int32_t i = 0; i < book->doc.ObjectCount(testoHtml); ++i)
        if (const TKDXoggetto* p = book->doc.GetObject(testoHtml, i)) sink += p->RefersTo(book->pictures[size_t(k)]);
  });
  std::printf("  the former way (each picture through every page): %.3f s for 10 pictures, about %.1f s for %d\n", former,
              former * kPictures / 10, kPictures);

  // The deletion: a fresh book for each side and round.
  bench::Turns removal;
  for (int r = 0; r < kRounds; ++r) {
    std::unique_ptr<Book> ours = BuildBook(), anchor = BuildBook();
    auto runOurs = [&] { sink += DeleteAlbumObjects(ours->doc, ours->pictures).size(); };
    auto runAnchor = [&] { sink += AnchorDelete(*anchor); };
    if (r % 2 == 0) {
      removal.ours.push_back(bench::Seconds(runOurs));
      removal.anchor.push_back(bench::Seconds(runAnchor));
    } else {
      removal.anchor.push_back(bench::Seconds(runAnchor));
      removal.ours.push_back(bench::Seconds(runOurs));
    }
  }
  std::printf("  delete: ours %.3f s, anchor %.3f s (medians)\n", bench::Median(removal.ours),
              bench::Median(removal.anchor));
  bench::PrintRatio("where used, 100 pictures in 10,000 pages (ours / one pass into a hash set)", bench::RatioOf(report), 2);
  bench::PrintRatio("delete 100 pictures from 10,000 pages (ours / one pass into a hash set)", bench::RatioOf(removal), 2);
  bench::PrintLoad();
  std::printf("  (%zu)\n", sink % 10);
  return 0;
}

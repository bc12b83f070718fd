// Benchmark: a 10,000-page document exported as a web site through the export dialog (its page list
// filled, every page checked, progress shown) against the HTML exporter alone on the same pages.
// Ours: the dialog made, the site format chosen and exported into its folder. Anchor: the exporter the
// dialog drives, on the same pages into a folder of its own. Both replace the site of their last round.
// The sides take turns over several rounds; the median of the round-by-round ratios is reported.
// Then the dialog's first opening on 10,000 and 100,000 pages, as File > Export Html... opens it when no
// export was made before: the dialog made with no stored options, the web page named in another folder,
// shown. Anchor: a bare dialog with a tree widget of the same rows (the title, the sizes of the page's
// two target files read from the folder, the type, the file, the version; each row checked), the files
// named by a converter of its own, shown.
// Last, the list's operations in the shown dialog on 100,000 pages: "None", "All" and a click on the Title
// header. Anchor: the bare dialog's list of the same rows (one line each), its check boxes set row by row,
// then its rows sorted by title.
#include <QApplication>
#include <QFileInfo>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "common/OptionStore.h"
#include "convert/html/TKDXListHtmlToTx.h"
#include "convert/html/TKDXtoHtml.h"
#include "dialogs/exchange/TFexp.h"
#include "document/TKDXset.h"
#include "platform/Folders.h"
#include "support/DocumentObjects.h"
#include "text/StyleRecord.h"

using namespace vellum;

namespace {

constexpr int kPages = 10000;

void Build(TKDXset& doc, int pages = kPages) {
  doc.NewDocument();
  doc.SetExpPrefix("bench");
  TKDXoggetto* s = kdxtest::NewObject(doc, stileParagrafo);
  s->SetStatus(kStyleStatusLive);
  s->SetName("Body");
  stylerec::SetFontName(s->Record().Data(), "Arial");
  s->Register(-1);
  const std::string body = "<Z S" + std::to_string(doc.StyleIndexByName("Body")) + " >";
  for (int i = 0; i < pages; ++i) {
    char next[16];
    std::snprintf(next, sizeof next, "<$%08x>", static_cast<uint32_t>((i + 1) % pages));
    std::string text;
    for (int p = 0; p < 4; ++p) text += body + bench::ParagraphText(i * 4 + p);
    text += body + "see " + next + "the next page<%>.";
    text += '\0';
    TKDXoggetto* page = kdxtest::AddObject(doc, testoHtml);
    page->SetStatus(0);
    page->SetName("Page " + std::to_string(i));
    page->SetFirstStreamText(text);
  }
}

// The rows the bare dialog lists: what a user reads in the dialog's list of pages.
QTreeWidget* BareList(TKDXset& doc, TKDXtoHtml& conv, const std::string& folder, QWidget* parent) {
  auto* list = new QTreeWidget(parent);
  list->setRootIsDecorated(false);
  list->setHeaderLabels({"Title", "Size", "Type", "File", "Size", "File for frame", "Version"});
  QList<QTreeWidgetItem*> items;
  const QIcon icon = list->style()->standardIcon(QStyle::SP_FileIcon);
  auto size = [](const std::string& path) {
    const QFileInfo info(QString::fromStdString(path));
    return info.isFile() ? QString::number(info.size()) : QString();
  };
  for (int i = 0; i < doc.ObjectCount(testoHtml); ++i) {
    TKDXoggetto* page = doc.GetObject(testoHtml, i);
    if (!page || page->IsDeleted()) continue;
    const std::string file = conv.TargetFileName(*page, 0), frame = conv.TargetFileName(*page, 1);
    const QString frameSize = size(folder + "/" + frame);
    auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(page->GetName()), size(folder + "/" + file), "Page",
                                                 QString::fromStdString(file), frameSize,
                                                 frameSize.isEmpty() ? QString() : QString::fromStdString(frame),
                                                 QString::number(page->GetVersion())});
    item->setIcon(0, icon);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Checked);
    items.push_back(item);
  }
  list->addTopLevelItems(items);
  return list;
}

// The first opening of the dialog on the document's pages against the bare dialog; false on a failure.
bool FirstOpening(TKDXset& doc, int pages, const std::string& folder) {
  const std::string out = folder + "/opened";
  std::filesystem::create_directories(out);
  size_t listed = 0, bare = 0;
  const bench::Turns t = bench::TakeTurns(
      3,
      [&] {
        // No export was made before: no format keeps options.
        for (uint8_t id : ListedExportFormats(true)) DeleteSection("exp\\" + std::to_string(id));
        TFexp d(doc, ExportDialogValues{folder + "/bench.kdx"}, nullptr);
        d.SetExportFileName(out + "/bench.htm");
        d.show();
        QCoreApplication::processEvents();
        listed = d.CheckedPages().size();
        d.hide();
      },
      [&] {
        // The names of the target files are worked out afresh, as the dialog's first opening does.
        TKDXtoHtml conv;
        conv.LinkedKDXset = &doc;
        conv.ExportPath = out;
        QDialog d;
        auto* layout = new QVBoxLayout(&d);
        QTreeWidget* list = BareList(doc, conv, out, &d);
        layout->addWidget(list);
        d.resize(640, 460);
        d.show();
        QCoreApplication::processEvents();
        bare = size_t(list->topLevelItemCount());
        d.hide();
      });
  std::printf("%d pages, the export dialog's first opening: %.3f s, a bare dialog listing the same rows %.3f s "
              "(medians of 3 rounds; %zu and %zu pages checked)\n",
              pages, bench::Median(t.ours), bench::Median(t.anchor), listed, bare);
  bench::PrintRatio("first opening / bare list (" + std::to_string(pages) + " pages)", bench::RatioOf(t), 1.5);
  if (pages == kPages)
    std::printf("  ratio first opening / 1 s (%d pages): %.2f, goal <= 1: %s\n", pages, bench::Median(t.ours),
                bench::Median(t.ours) <= 1.0 ? "met" : "MISSED");
  return listed == size_t(pages) && bare == size_t(pages);
}

// The list's operations in the shown dialog against the same on the bare list; false on a failure.
bool ListOperations(TKDXset& doc, int pages, const std::string& folder) {
  const std::string out = folder + "/opened";
  bool ok = true;
  auto ours = [&] {
    TFexp d(doc, ExportDialogValues{folder + "/bench.kdx"}, nullptr);
    d.SetExportFileName(out + "/bench.htm");
    d.show();
    QCoreApplication::processEvents();
    auto* list = d.findChild<TKDXListHtmlToTx*>("KDXListHtmlToTx1");
    const double s = bench::Seconds([&] {
      d.ToggleAll();  // "None"
      QCoreApplication::processEvents();
      d.ToggleAll();  // "All"
      QCoreApplication::processEvents();
      list->ColumnClick(0);
      QCoreApplication::processEvents();
    });
    ok = ok && list && list->FileSortType() == fsName && d.CheckedPages().size() == size_t(pages);
    d.hide();
    return s;
  };
  auto anchor = [&] {
    TKDXtoHtml conv;
    conv.LinkedKDXset = &doc;
    conv.ExportPath = out;
    QDialog d;
    auto* layout = new QVBoxLayout(&d);
    QTreeWidget* list = BareList(doc, conv, out, &d);
    list->setUniformRowHeights(true);
    layout->addWidget(list);
    d.resize(640, 460);
    d.show();
    QCoreApplication::processEvents();
    const double s = bench::Seconds([&] {
      for (Qt::CheckState state : {Qt::Unchecked, Qt::Checked}) {
        for (int i = 0; i < list->topLevelItemCount(); ++i) list->topLevelItem(i)->setCheckState(0, state);
        QCoreApplication::processEvents();
      }
      list->sortItems(0, Qt::AscendingOrder);
      QCoreApplication::processEvents();
    });
    d.hide();
    return s;
  };
  bench::Turns t;
  for (int r = 0; r < 3; ++r) {
    if (r % 2 == 0) {
      t.ours.push_back(ours());
      t.anchor.push_back(anchor());
    } else {
      t.anchor.push_back(anchor());
      t.ours.push_back(ours());
    }
  }
  std::printf("%d pages, None, All and sorting by title in the shown export dialog: %.3f s, in a bare list of the "
              "same rows %.3f s (medians of 3 rounds)%s\n",
              pages, bench::Median(t.ours), bench::Median(t.anchor), ok ? "" : " (FAILED)");
  bench::PrintRatio("list operations / bare list (" + std::to_string(pages) + " pages)", bench::RatioOf(t), 1.5);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::string folder = MakePrivateWorkFolder("bench");
  // The dialog keeps its options in a settings folder of the benchmark's own.
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder + "/config"));
  TKDXset doc;
  Build(doc);
  std::vector<int32_t> pages;
  for (int i = 0; i < kPages; ++i) pages.push_back(i);

  TKDXtoHtml conv;
  conv.LinkedKDXset = &doc;
  conv.ExportPath = folder + "/alone";
  bool ok = true;
  const bench::Turns t = bench::TakeTurns(
      5,
      [&] {
        TFexp d(doc, ExportDialogValues{"bench.kdx"}, nullptr);
        d.SelectFormat(kExportSite);
        d.SetFolder(folder + "/dialog");
        ok = d.DoExport().ok && ok;
      },
      [&] { conv.ExportPages(pages); });
  std::printf("%d pages: HTML exporter alone %.3f s, through the export dialog %.3f s%s (medians of 5 rounds)\n", kPages,
              bench::Median(t.anchor), bench::Median(t.ours), ok ? "" : " (FAILED)");
  bench::PrintRatio("dialog / exporter", bench::RatioOf(t), 1.2);
  ok = FirstOpening(doc, kPages, folder) && ok;
  {
    TKDXset large;
    Build(large, 100000);
    ok = FirstOpening(large, 100000, folder) && ok;
    ok = ListOperations(large, 100000, folder) && ok;
  }
  RemoveFolderTree(folder);
  return ok ? 0 : 1;
}

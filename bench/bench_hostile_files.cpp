// Memory and time of files a stranger may send, each measured in a child process of its own (its peak
// resident memory comes from the kernel's account of the child):
// - a page of ten metafiles of 44 bytes each declaring 6000 x 6000 pixels, opened in the reading window
//   and painted: peak memory beside the goal of 150 MB;
// - a text file of one line of 100 MB imported as pages: peak memory beside the goal of 3 times the
//   file's size;
// - a page of one paragraph of 20 MB of words, opened in the reading window: the time until it has
//   painted beside the goal of two seconds, and its peak memory less the start-up memory beside the
//   goal of five times the text;
// - a page holding one run of 10 MB without a blank, opened in the reading window: the time of a
//   repaint of the page beside the goal of one second (opening it is printed beside it);
// - a page of ten GIFs of about 15 KB each declaring 6000 x 6000 pixels, opened in the reading window
//   and scrolled through to its end: peak memory beside the goal of 150 MB;
// - a page of three GIFs whose one frame declares 65535 x 65535 pixels on a 100 x 100 picture, opened
//   in the reading window: the time until it has painted beside the goal of one second;
// - a page of ten JPEGs of 6000 x 6000, opened and scrolled through to its end: peak memory beside the
//   goal of the start-up memory and the budget of decoded pictures with 40 MB to spare;
// - a page of ten icon files of about 100 KB whose directory says 256 x 256 and whose entry is a PNG of
//   5000 x 5000, opened and scrolled through to its end: peak memory beside the same goal, and the
//   time until it has painted beside the goal of two seconds;
// - a protected page stored in about 1.2 MB whose LZH stream declares some 57 MB of text, read by the
//   loader's routine for protected page texts: its time and its peak memory less the start-up memory,
//   beside the goals of a tenth of a second and 20 MB;
// - a page of sixteen tables nested one in the cell of the other (a few kilobytes), opened in the
//   reading window: the time until it has painted beside the goal of one second.
// A child that only starts the application gives the memory every child starts with. "--paragraph" runs
// only the long paragraph's rows; "--paragraph-book PATH" only writes its book, for a profiler to open
// with "--long-paragraph PATH FOLDER".
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QAbstractScrollArea>
#include <QTemporaryDir>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "document/protection/ProtectedContent.h"
#include "support/ProtectedStreams.h"
#include "support/BigPng.h"
#include "document/GifFixture.h"
#include "document/pictures/PictureCodecs.h"
#include "document/pictures/TKDXpicture.h"
#include "common/system/ProgramProfile.h"
#include "convert/html/TKDXtoHtml.h"
#include "convert/text/TKDXtoTxt.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "reader/TMainForm.h"
#include "support/DocumentObjects.h"
#include "textbox/TKDXbox.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"

using namespace vellum;

namespace {

constexpr double kMetafileGoalMb = 150;
constexpr double kImportGoalFactor = 3;
constexpr double kPaintGoalSeconds = 1;
constexpr double kPictureGoalMb = 150;
constexpr double kFrameGoalSeconds = 1;
constexpr size_t kLineBytes = 100u << 20;
constexpr size_t kRunBytes = 10u << 20;
constexpr size_t kParagraphBytes = 20u << 20;
constexpr double kParagraphGoalFactor = 5;
constexpr double kParagraphPaintGoalSeconds = 2;
constexpr double kIconPaintGoalSeconds = 2;
constexpr double kProtectedGoalSeconds = 0.1;
constexpr double kProtectedGoalMb = 20;
constexpr int kNestedDepth = 16;
constexpr double kNestedGoalSeconds = 1;

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// 44 bytes of a placeable metafile declaring side x side pixels; mark makes each file's bytes its own.
std::string Metafile(int side, int mark) {
  std::string b(44, '\0');
  const auto put16 = [&](size_t at, int v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  };
  b.replace(0, 4, "\xD7\xCD\xC6\x9A");
  put16(10, side);
  put16(12, side);
  put16(14, 96);
  put16(22, 1);
  put16(24, 9);
  put16(16, mark);  // the header's reserved field
  return b;
}

// Runs this program again with args; its peak resident memory in MB (negative when it failed).
double ChildPeakMb(const std::vector<std::string>& args) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    static std::string self;
    self = "/proc/self/exe";
    argv.push_back(const_cast<char*>(self.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(self.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return double(usage.ru_maxrss) / 1024.0;
}

// The reading window on a document, shown until its page box has painted; seconds taken.
struct Reading {
  std::unique_ptr<reader::TMainForm> window;
  QWidget* Box() {
    const auto frames = window->Editor()->FrameList();
    return frames.empty() ? nullptr : frames.front()->MainBox();
  }
};

class PaintSeen : public QObject {
 public:
  QWidget* watched = nullptr;
  bool seen = false;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && watched && o == watched) seen = true;
    return QObject::eventFilter(o, e);
  }
};

double OpenAndPaint(Reading& r, const std::string& book, const std::string& folder) {
  QElapsedTimer t;
  t.start();
  r.window = std::make_unique<reader::TMainForm>(reader::ParseReadingCommandLine({book}), folder);
  r.window->resize(900, 640);
  r.window->show();
  PaintSeen watch;
  qApp->installEventFilter(&watch);
  while (!watch.seen && t.elapsed() < 600000) {
    watch.watched = r.Box();
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  qApp->removeEventFilter(&watch);
  return watch.seen ? t.nsecsElapsed() / 1e9 : -1;
}

// Scrolls every scroll bar of the window to its end in steps, painting after each.
void ScrollThrough(Reading& r) {
  for (QScrollBar* bar : r.window->findChildren<QScrollBar*>()) {
    if (!bar->isVisible() || bar->maximum() <= 0) continue;
    for (int v = 0; v <= bar->maximum(); v += std::max(1, bar->pageStep())) {
      bar->setValue(v);
      QApplication::processEvents();
      if (QWidget* box = r.Box()) box->repaint();
    }
  }
}

int ChildPicturePage(const std::string& book, const std::string& folder) {
  Reading r;
  if (OpenAndPaint(r, book, folder) < 0) return 1;
  ScrollThrough(r);
  return 0;
}

int ChildFramePage(const std::string& book, const std::string& folder) {
  Reading r;
  const double shown = OpenAndPaint(r, book, folder);
  if (shown < 0) return 1;
  std::printf("  page of three GIFs with a 65535 x 65535 frame on 100 x 100: painted in %.2f s, goal < %.0f s: %s\n", shown,
              kFrameGoalSeconds, shown < kFrameGoalSeconds ? "met" : "MISSED");
  return 0;
}

// A book of one page showing the pictures, brought in as an HTML page would bring them; patch, when
// given, changes each stored picture's bytes after the import (for pictures the import would refuse).
bool PictureBook(const std::string& root, const std::string& name, const std::vector<std::string>& pictures,
                 const std::string& ext, const std::function<std::string(const std::string&)>& patch = {}) {
  std::string html = "<html><body><p>";
  for (size_t i = 0; i < pictures.size(); ++i) {
    WriteBytes(root + "/" + name + std::to_string(i) + ext, pictures[i]);
    html += "<img src=\"" + name + std::to_string(i) + ext + "\">";
  }
  WriteBytes(root + "/" + name + ".html", html + "</p></body></html>");
  TKDXset doc;
  doc.NewDocument();
  TKDXtoHtml conv;
  conv.LinkedKDXset = &doc;
  const int32_t page = conv.ImportFiles({root + "/" + name + ".html"}, 0);
  doc.Header().SetCoverPage(page);
  if (doc.ObjectCount(immagine) != int(pictures.size())) {
    std::fprintf(stderr, "cannot make the page of %s (%d pictures, page %d)\n", name.c_str(), doc.ObjectCount(immagine), page);
    return false;
  }
  if (patch)
    for (int i = 0; i < doc.ObjectCount(immagine); ++i) {
      TKDXoggetto* o = doc.GetObject(immagine, i);
      TMemoryStream bytes;
      o->CopyFirstStreamTo(bytes);
      const std::string changed = patch(bytes.AsString());
      o->SetFirstStream(std::make_unique<TMemoryStream>(std::vector<uint8_t>(changed.begin(), changed.end())));
    }
  return doc.SaveToFile(root + "/" + name + ".kdx");
}

std::string AsString(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

int ChildMetafilePage(const std::string& book, const std::string& folder) {
  Reading r;
  return OpenAndPaint(r, book, folder) >= 0 ? 0 : 1;
}

int ChildTextImport(const std::string& file) {
  TKDXset doc;
  doc.NewDocument();
  TKDXtoTxt conv;
  conv.LinkedKDXset = &doc;
  const int32_t before = doc.ObjectCount(testoHtml);
  conv.ImportFiles({file}, 0);
  return doc.ObjectCount(testoHtml) > before ? 0 : 1;
}

int ChildLongRun(const std::string& book, const std::string& folder) {
  Reading r;
  const double open = OpenAndPaint(r, book, folder);
  if (open < 0) return 1;
  QWidget* box = r.Box();
  std::vector<double> repaints;
  for (int i = 0; i < 5; ++i) {
    QElapsedTimer t;
    t.start();
    box->repaint();
    repaints.push_back(t.nsecsElapsed() / 1e9);
  }
  const double repaint = bench::Median(repaints);
  std::printf("  page of a %zu MB run without a blank: opened and painted in %.2f s; a repaint %.4f s, goal < %.0f s: %s\n",
              kRunBytes >> 20, open, repaint, kPaintGoalSeconds, repaint < kPaintGoalSeconds ? "met" : "MISSED");
  return 0;
}

int ChildLongParagraph(const std::string& book, const std::string& folder) {
  Reading r;
  const double open = OpenAndPaint(r, book, folder);
  if (open < 0) return 1;
  std::printf("  page of one %zu MB paragraph of words: first paint in %.2f s, goal < %.0f s: %s\n", kParagraphBytes >> 20,
              open, kParagraphPaintGoalSeconds, open < kParagraphPaintGoalSeconds ? "met" : "MISSED");
  return 0;
}

// A book whose cover is one paragraph of text bytes.
bool OneParagraphBook(const std::string& path, const std::string& text) {
  TKDXset doc;
  doc.NewDocument();
  TKDXoggetto* page = kdxtest::AddObject(doc, testoHtml);
  doc.Header().SetCoverPage(page->Index());
  page->SetFirstStreamText("<Z S0 >" + text + std::string(1, '\0'));
  return doc.SaveToFile(path);
}

// The book of one paragraph of 20 MB of words.
bool LongParagraphBook(const std::string& path) {
  std::string words;
  words.reserve(kParagraphBytes);
  while (words.size() < kParagraphBytes) words += "hostile ";
  if (OneParagraphBook(path, words)) return true;
  std::fprintf(stderr, "cannot make the page of one paragraph\n");
  return false;
}

// The page of one long paragraph opened in a child: its first paint (printed by the child) and its
// memory beside the text's size.
bool LongParagraphRows(const std::string& root, double baseline) {
  const std::string book = root + "/paragraph.kdx";
  if (!LongParagraphBook(book)) return false;
  const double peak = ChildPeakMb({"--long-paragraph", book, root});
  const double textMb = double(kParagraphBytes) / (1 << 20);
  std::printf("  page of one %.0f MB paragraph of words: peak %.0f MB, less the start %.0f = %.2f x the text, goal < %.0f x: %s\n",
              textMb, peak, baseline, (peak - baseline) / textMb, kParagraphGoalFactor,
              peak >= 0 && peak - baseline < kParagraphGoalFactor * textMb ? "met" : "MISSED");
  return true;
}

int ChildIconPage(const std::string& book, const std::string& folder) {
  Reading r;
  const double shown = OpenAndPaint(r, book, folder);
  if (shown < 0) return 1;
  ScrollThrough(r);
  std::printf("  page of ten icons holding 5000 x 5000 PNGs: painted in %.2f s, goal < %.0f s: %s\n", shown,
              kIconPaintGoalSeconds, shown < kIconPaintGoalSeconds ? "met" : "MISSED");
  return 0;
}

int ChildNestedTables(const std::string& book, const std::string& folder) {
  Reading r;
  const double shown = OpenAndPaint(r, book, folder);
  if (shown < 0) return 1;
  std::printf("  page of %d nested one-cell tables: painted in %.3f s, goal < %.0f s: %s\n", kNestedDepth, shown,
              kNestedGoalSeconds, shown < kNestedGoalSeconds ? "met" : "MISSED");
  return 0;
}

// The stored bytes of a protected page text decoded as the loader decodes them.
int ChildProtectedText(const std::string& file, const std::string& password) {
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), {});
  TMemoryStream s(stored);
  QElapsedTimer t;
  t.start();
  bool tooLarge = false;
  int64_t declared = 0;
  const bool decoded = DecodeProtectedStream(s, password, &tooLarge, &declared);
  std::printf("  protected page of %.1f MB stored, its LZH text %.0f MB: %s in %.3f s, goal < %.1f s: %s\n",
              double(stored.size()) / (1 << 20), double(declared) / (1 << 20),
              decoded ? "expanded" : tooLarge ? "refused" : "failed", t.nsecsElapsed() / 1e9, kProtectedGoalSeconds,
              t.nsecsElapsed() / 1e9 < kProtectedGoalSeconds ? "met" : "MISSED");
  return 0;
}

// A protected page's stored bytes whose LZH stream holds the text: the stream enciphered as a page's is.
std::vector<uint8_t> ProtectedLzh(const std::string& text, const std::string& password) {
  return protectedstream::Enciphered(protectedstream::LzhPacked(text), password);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  SetProgramProfile(ProgramProfile::Reading);
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 1 && args[0] == "--baseline") return 0;
  if (args.size() >= 3 && args[0] == "--metafile-page") return ChildMetafilePage(args[1], args[2]);
  if (args.size() >= 2 && args[0] == "--text-import") return ChildTextImport(args[1]);
  if (args.size() >= 3 && args[0] == "--long-run") return ChildLongRun(args[1], args[2]);
  if (args.size() >= 3 && args[0] == "--long-paragraph") return ChildLongParagraph(args[1], args[2]);
  if (args.size() >= 3 && args[0] == "--picture-page") return ChildPicturePage(args[1], args[2]);
  if (args.size() >= 3 && args[0] == "--frame-page") return ChildFramePage(args[1], args[2]);
  if (args.size() >= 3 && args[0] == "--icon-page") return ChildIconPage(args[1], args[2]);
  if (args.size() >= 3 && args[0] == "--nested-tables") return ChildNestedTables(args[1], args[2]);
  if (args.size() >= 3 && args[0] == "--protected-text") return ChildProtectedText(args[1], args[2]);
  // Only the book of the long paragraph, to open it under a profiler with "--long-paragraph".
  if (args.size() >= 2 && args[0] == "--paragraph-book") return LongParagraphBook(args[1]) ? 0 : 1;

  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toUtf8());

  // Ten metafiles on one page, brought in as an HTML page would bring them.
  const std::string book = root + "/metafiles.kdx";
  {
    std::string html = "<html><body><p>";
    for (int i = 0; i < 10; ++i) {
      WriteBytes(root + "/m" + std::to_string(i) + ".wmf", Metafile(6000, i));
      html += "<img src=\"m" + std::to_string(i) + ".wmf\">";
    }
    WriteBytes(root + "/metafiles.html", html + "</p></body></html>");
    TKDXset doc;
    doc.NewDocument();
    TKDXtoHtml conv;
    conv.LinkedKDXset = &doc;
    const int32_t page = conv.ImportFiles({root + "/metafiles.html"}, 0);
    doc.Header().SetCoverPage(page);
    if (doc.ObjectCount(immagine) != 10 || !doc.SaveToFile(book)) {
      std::fprintf(stderr, "cannot make the page of metafiles (%d pictures, page %d)\n", doc.ObjectCount(immagine), page);
      return 1;
    }
  }
  const double baseline = ChildPeakMb({"--baseline"});
  std::printf("  a child that only starts the application: %.0f MB\n", baseline);
  // "--paragraph" runs only the long paragraph's rows.
  if (args.size() >= 1 && args[0] == "--paragraph") return LongParagraphRows(root, baseline) ? 0 : 1;
  const double metafiles = ChildPeakMb({"--metafile-page", book, root});
  std::printf("  page of ten 6000 x 6000 metafiles in the reading window: peak %.0f MB, goal < %.0f MB: %s\n", metafiles,
              kMetafileGoalMb, metafiles >= 0 && metafiles < kMetafileGoalMb ? "met" : "MISSED");

  // Ten GIFs of one colour declaring 6000 x 6000, each its own palette so that none is taken for another.
  {
    const std::string gif = AsString(giffixture::AnimatedGif(6000, 6000, {1}));
    std::vector<std::string> gifs;
    for (int i = 0; i < 10; ++i) {
      gifs.push_back(gif);
      gifs.back()[13 + 3] = static_cast<char>(i * 20);  // the red of colour 1
    }
    if (!PictureBook(root, "gifs", gifs, ".gif")) return 1;
    const double peak = ChildPeakMb({"--picture-page", root + "/gifs.kdx", root});
    std::printf("  page of ten %zu KB GIFs of 6000 x 6000 scrolled through: peak %.0f MB, goal < %.0f MB: %s\n", gif.size() >> 10,
                peak, kPictureGoalMb, peak >= 0 && peak < kPictureGoalMb ? "met" : "MISSED");
  }
  // Three GIFs whose frame declares 65535 x 65535 on a 100 x 100 picture (the import refuses such
  // pictures: the stored bytes are changed after it).
  {
    const std::string small = AsString(giffixture::AnimatedGif(100, 100, {1}));
    std::vector<std::string> gifs;
    for (int i = 0; i < 3; ++i) {
      gifs.push_back(small);
      gifs.back()[13 + 3] = static_cast<char>(i * 20);
    }
    const auto giant = [](const std::string& b) {
      std::string out = b;
      const size_t desc = out.find('\x2C', 13 + 12);
      if (desc == std::string::npos || desc + 9 > out.size()) return out;
      out[desc + 5] = out[desc + 6] = out[desc + 7] = out[desc + 8] = '\xFF';
      return out;
    };
    if (!PictureBook(root, "frames", gifs, ".gif", giant)) return 1;
    std::fflush(stdout);
    if (ChildPeakMb({"--frame-page", root + "/frames.kdx", root}) < 0) std::printf("  the page of three GIFs was not shown: MISSED\n");
  }
  // Ten JPEGs of 6000 x 6000 of a gentle gradient, each with a comment of its own.
  {
    QImage picture(6000, 6000, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
      for (int x = 0; x < picture.width(); ++x) line[x] = qRgb(x / 24, y / 24, (x + y) / 48);
    }
    std::vector<uint8_t> jpeg;
    if (!EncodeJpeg(picture, 80, jpeg)) return 1;
    picture = QImage();
    std::vector<std::string> jpegs;
    for (int i = 0; i < 10; ++i) {
      std::string j = AsString(jpeg);
      j.insert(2, std::string("\xFF\xFE\x00\x04p", 5) + static_cast<char>('0' + i));  // a comment segment (its length bytes hold a NUL)
      jpegs.push_back(j);
    }
    if (!PictureBook(root, "jpegs", jpegs, ".jpg")) return 1;
    const double peak = ChildPeakMb({"--picture-page", root + "/jpegs.kdx", root});
    const double goal = baseline + double(kDecodedPictureBudget >> 20) + 40;
    std::printf("  page of ten %zu KB JPEGs of 6000 x 6000 scrolled through: peak %.0f MB, goal < %.0f MB (start %.0f + budget %lld + 40): %s\n",
                jpeg.size() >> 10, peak, goal, baseline, static_cast<long long>(kDecodedPictureBudget >> 20),
                peak >= 0 && peak < goal ? "met" : "MISSED");
  }

  // Ten icons whose directory says 256 x 256 and whose entry is a PNG of 5000 x 5000 (the import leaves
  // icons out: the stored bytes are changed after it).
  {
    std::vector<std::string> pngs;
    for (int i = 0; i < 10; ++i) pngs.push_back(bigpng::Png(8, 8, uint8_t(i * 20), 9, 9));
    int made = 0;
    const auto icon = [&made](const std::string&) {
      return bigpng::IconHolding(bigpng::Png(5000, 5000, uint8_t(20 * made++), 90, 9));
    };
    if (!PictureBook(root, "icons", pngs, ".png", icon)) return 1;
    const double peak = ChildPeakMb({"--icon-page", root + "/icons.kdx", root});
    const double goal = baseline + double(kDecodedPictureBudget >> 20) + 40;
    std::printf("  page of ten icons holding 5000 x 5000 PNGs scrolled through: peak %.0f MB, goal < %.0f MB: %s\n", peak,
                goal, peak >= 0 && peak < goal ? "met" : "MISSED");
  }
  // A protected page whose LZH stream expands some fifty times.
  {
    std::string text;
    const std::string sentence = "A protected page of text, said again and again. ";
    while (text.size() < (57u << 20)) text += sentence;
    const std::vector<uint8_t> stored = ProtectedLzh(text, "pw");
    text.clear();
    text.shrink_to_fit();
    const std::string file = root + "/protected.bin";
    WriteBytes(file, AsString(stored));
    const double peak = ChildPeakMb({"--protected-text", file, "pw"});
    std::printf("  the protected page read: peak %.0f MB, less the start %.0f = %.0f MB, goal < %.0f MB: %s\n", peak, baseline,
                peak - baseline, kProtectedGoalMb, peak >= 0 && peak - baseline < kProtectedGoalMb ? "met" : "MISSED");
  }
  // Sixteen tables, each in the cell of the one before.
  {
    const std::string book = root + "/nested.kdx";
    TKDXset doc;
    doc.NewDocument();
    TKDXoggetto* page = kdxtest::AddObject(doc, testoHtml);
    page->SetFirstStreamText(kdxtest::NestedTablesMarkup(doc, kNestedDepth, 0, 100) + std::string(1, '\0'));
    doc.Header().SetCoverPage(page->Index());
    if (!doc.SaveToFile(book)) return 1;
    std::fflush(stdout);
    if (ChildPeakMb({"--nested-tables", book, root}) < 0) std::printf("  the page of nested tables was not shown: MISSED\n");
  }

  // One line of 100 MB: words without a line end.
  const std::string text = root + "/line.txt";
  {
    std::string line;
    line.reserve(kLineBytes);
    while (line.size() < kLineBytes) line += "hostile ";
    WriteBytes(text, line);
  }
  const double import = ChildPeakMb({"--text-import", text});
  const double fileMb = double(kLineBytes) / (1 << 20);
  std::printf("  import of a %.0f MB one-line text file: peak %.0f MB = %.2f x the file, goal < %.0f x: %s\n", fileMb,
              import, import / fileMb, kImportGoalFactor,
              import >= 0 && import < kImportGoalFactor * fileMb ? "met" : "MISSED");

  // A page of one paragraph of 20 MB of words: its memory beside the text's size.
  if (!LongParagraphRows(root, baseline)) return 1;

  // A page of one unbroken run.
  const std::string runBook = root + "/run.kdx";
  if (!OneParagraphBook(runBook, std::string(kRunBytes, 'x'))) {
    std::fprintf(stderr, "cannot make the page of one run\n");
    return 1;
  }
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    execl("/proc/self/exe", "/proc/self/exe", "--long-run", runBook.c_str(), root.c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::printf("  the page of one run was not shown: MISSED\n");
  return 0;
}

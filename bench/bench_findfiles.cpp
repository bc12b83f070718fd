// Finding files over a tree of 100,000 files: the first name in the find-files dialog's list and the
// whole search, against find(1) over the same tree with the same mask.
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "BenchSupport.h"
#include "common/system/TFindFile.h"
#include "dialogs/files/TFTrovaFile.h"
#include "textbox/TextBoxLayer.h"

using namespace vellum;

namespace {
constexpr int kFolders = 1000;        // 10 x 10 x 10
constexpr int kFilesPerFolder = 100;  // 100,000 files, one in 20 an e-book
constexpr int kRounds = 5;

void MakeTree(const std::string& root) {
  for (int a = 0; a < 10; ++a)
    for (int b = 0; b < 10; ++b)
      for (int c = 0; c < 10; ++c) {
        const std::string folder = root + "/a" + std::to_string(a) + "/b" + std::to_string(b) + "/c" + std::to_string(c);
        std::filesystem::create_directories(folder);
        for (int f = 0; f < kFilesPerFolder; ++f) {
          const std::string name = folder + "/file" + std::to_string(f) + (f % 20 == 7 ? ".KDX" : ".txt");
          const int fd = open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
          if (fd >= 0) close(fd);
        }
      }
}
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  RegisterTextBoxLayer();
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  std::printf("making %d files in %d folders...\n", kFolders * kFilesPerFolder, kFolders);
  MakeTree(root);

  // The walk alone.
  size_t walked = 0;
  const double walk = bench::BestSeconds(kRounds, [&] {
    std::atomic<bool> stop{false};
    walked = 0;
    SearchFiles({root, "*.kdx", true}, stop, [&](const std::string&) { ++walked; });
  });

  // Through the dialog as the user sees it: the first name in the list, and the button back to "&Search";
  // the e-books of the tree, then every file.
  for (const int filter : {0, 1}) {
    std::vector<double> firsts, wholes;
    int listed = 0;
    for (int r = 0; r < kRounds; ++r) {
      TFTrovaFile d;
      d.FilterComboBox1->setCurrentIndex(filter);
      d.SetSearchFolder(root);
      QElapsedTimer t;
      t.start();
      d.BCerca->click();
      double first = -1;
      while (d.Searching()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (first < 0 && d.ListBox1->count() > 0) first = t.nsecsElapsed() / 1e9;
      }
      wholes.push_back(t.nsecsElapsed() / 1e9);
      firsts.push_back(first);
      listed = d.ListBox1->count();
    }
    size_t findCount = 0;
    const double find = bench::BestSeconds(kRounds, [&] {
      QProcess p;
      QStringList args = {QString::fromStdString(root), "-type", "f"};
      if (filter == 0) args << "-iname" << "*.kdx";
      p.start("find", args);
      p.waitForFinished(-1);
      findCount = size_t(p.readAllStandardOutput().count('\n'));
    });
    const double whole = *std::min_element(wholes.begin(), wholes.end());
    std::printf("%s: first result in the list %.1f ms median (goal < 100 ms)\n", filter == 0 ? "*.KDX" : "*.*",
                bench::Median(firsts) * 1000);
    std::printf("%s: whole search in the dialog %.3f s (%d listed); find: %.3f s (%zu files); ratio %.2f (goal <= 2.00)\n",
                filter == 0 ? "*.KDX" : "*.*", whole, listed, find, findCount, whole / find);
  }
  std::printf("walk alone (*.kdx): %.3f s (%zu files)\n", walk, walked);
  return 0;
}

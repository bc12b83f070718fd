// Packing an e-book into one runnable file.
#include "authoring/packing/SfxPacking.h"

#include <QStringDecoder>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "authoring/SelfExtractingEbook.h"
#include "document/ObjectKinds.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/Folders.h"
#include "platform/Streams.h"
#include "platform/UserPrompts.h"
#include "platform/Win1252.h"

namespace vellum::packing {

namespace fs = std::filesystem;

namespace {

// Asks for the output file, keeps the licence text and packs the document through
// WriteSelfExtractingEbook. AskSfxOutput gives the paths that PackSfxEbook takes, while
// LoadLicenceStatement and SaveLicenceText read and write the statement between them. The
// functions share no state beyond the user's licence file. ReadText turns a failed read into an
// empty text, so its caller needs no handler.
std::string ReadText(const std::string& path) {
  try {
    const auto bytes = ReadWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

// Only the last extension is replaced: "guide.kdx" and "guide" both give "guide.exe".
std::string SfxOutputName(const std::string& chosen) {
  fs::path p(chosen);
  p.replace_extension(".exe");
  return p.string();
}

std::string UserLicenceTextPath() { return UserDataFolder() + "/EbookUtils/" + kLicenceFileName; }

// Looked up anew at each call, so the first successful SaveLicenceText makes later loads take the
// user's copy. A failing exists() counts as no copy and does not throw.
std::string LicenceTextPath(const std::string& ebookUtils) {
  std::error_code ec;
  const std::string user = UserLicenceTextPath();
  return fs::exists(user, ec) ? user : ebookUtils + "/" + kLicenceFileName;
}

// The choice is made for the whole text: one invalid sequence, such as byte 0xE9 followed by a
// space, has all of it read again as Windows-1252. Plain ASCII comes out the same either way.
std::string LicenceTextAsUtf8(const std::string& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8(QByteArray::fromStdString(bytes));
  return utf8.hasError() ? ToUnicode(bytes).toStdString() : text.toStdString();
}

std::string LoadLicenceStatement(const std::string& ebookUtils) {
  std::error_code ec;
  // Only a missing file brings the default statement; one that exists but cannot be read goes on
  // as an empty text.
  if (!fs::exists(LicenceTextPath(ebookUtils), ec)) return kDefaultLicenceStatement;
  std::string statement = LicenceStatement(LicenceTextAsUtf8(ReadText(LicenceTextPath(ebookUtils))));
  // The editor shows plain line ends.
  std::string out;
  // Drops a CR only directly before an LF: "a\r\nb\rc" becomes "a\nb\rc".
  for (size_t i = 0; i < statement.size(); ++i) {
    if (statement[i] == '\r' && i + 1 < statement.size() && statement[i + 1] == '\n') continue;
    out += statement[i];
  }
  return out;
}

bool SaveLicenceText(const std::string& documentPath, const std::string& statement) {
  const std::string text = LicenceEntryText(documentPath, statement);
  const std::string path = UserLicenceTextPath();
  std::error_code ec;
  // The error code is not looked at: without the folder the write below fails, and that gives the
  // false.
  fs::create_directories(fs::path(path).parent_path(), ec);
  try {
    WriteFileAtomically(path, text.data(), text.size(), 0644);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::vector<std::string> LinkedEbooks(const std::string& documentPath) {
  std::vector<std::string> linked;
  // Only a document is read ("NORO" in any case at its start): anything else has no links to tell.
  std::string head(4, '\0');
  std::ifstream in(documentPath, std::ios::binary);
  // A file shorter than four bytes fails the read and ends here too, before the costlier load of
  // the whole document.
  if (!in.read(head.data(), 4) || LowerCase1252(head) != "noro") return linked;
  TKDXset doc;
  if (!doc.LoadFromFile(documentPath)) return linked;
  for (int i = 0; i < doc.ObjectCount(internetLink); ++i) {
    const TKDXoggetto* o = doc.GetObject(internetLink, i);
    if (!o || o->IsDeleted()) continue;
    const std::string link = o->GetName();
    if (link.rfind("zettar:", 0) != 0) continue;
    std::string file;
    bool same = false;
    int32_t page = -1;
    // Links within this document, and those that name no file, lead to no other e-book.
    if (!doc.ParseDocumentLink(link, file, same, page) || same || file.empty()) continue;
    std::error_code ec;
    // Compares resolved paths, so a link that reaches this very document through ".." or a
    // symbolic link is not listed.
    if (fs::weakly_canonical(file, ec) == fs::weakly_canonical(documentPath, ec)) continue;
    // Shown as the link names it: relative to the document's folder when it lies there or below.
    const std::string folder = fs::path(documentPath).parent_path().string() + "/";
    // With the document in "/home/a/", the file "/home/a/books/b.kdx" shows as "books/b.kdx". The
    // closing slash in folder keeps "/home/ab/" from matching.
    const std::string shown = file.rfind(folder, 0) == 0 ? file.substr(folder.size()) : file;
    if (std::find(linked.begin(), linked.end(), shown) == linked.end()) linked.push_back(shown);
  }
  return linked;
}

std::string LinkedEbooksQuestion(const std::vector<std::string>& linked) {
  constexpr size_t kListed = 12;
  std::string text = linked.size() == 1 ? "This e-book links to another e-book, which the package will not hold:"
                                        : "This e-book links to other e-books, which the package will not hold:";
  for (size_t i = 0; i < linked.size() && i < kListed; ++i) text += "\r    " + FromUnicode(QString::fromStdString(linked[i]));
  // With 15 links, 12 are named and this line adds "and 3 more".
  if (linked.size() > kListed) text += "\r    and " + std::to_string(linked.size() - kListed) + " more";
  text += "\r\rReaders of the package will find these links without their e-book. Pack it anyway?";
  return text;
}

std::optional<SfxPackValues> AskSfxOutput(const std::string& documentPath, const std::string& ebookUtils) {
  if (documentPath.empty() || documentPath == "Untitled") return std::nullopt;
  FileQuestion q;
  q.mode = FileQuestion::Save;
  q.filter = "Self extracting EXE ebook|*.exe";
  q.defaultExtension = ".exe";
  q.initialFolder = fs::path(documentPath).parent_path().string();
  q.fileName = SfxOutputName(fs::path(documentPath).filename().string());
  if (!Prompts().ChooseFile(q) || q.fileName.empty()) return std::nullopt;
  // The extension is set again because the user may have typed another one, or none.
  return SfxPackValues{documentPath, SfxOutputName(q.fileName), ebookUtils};
}

SfxPackResult PackSfxEbook(const SfxPackValues& v, const std::string& statement,
                           const std::function<bool(int)>& progress) {
  SfxPackResult r;
  bool stopped = false;
  // Turns the writer's fraction into whole percent, cut off: 0.504 is reported as 50. Once
  // progress has returned false, stopped stays set and every later step answers false as well.
  // Without a progress function nothing can stop the packing.
  const auto step = [&](double done) {
    if (progress && !progress(static_cast<int>(done * 100.0))) stopped = true;
    return !stopped;
  };
  const auto written = WriteSelfExtractingEbook(v.ebookUtils, v.documentPath, statement, v.outputPath, step);
  r.ok = written.ok;
  r.stopped = stopped;
  // A stop is the user's own choice and so adds no error text; r.stopped tells it from a failure.
  if (!written.ok && !stopped) r.errors.push_back(written.error);
  return r;
}

}  // namespace vellum::packing

// Packing an e-book into one runnable file.
#include "authoring/packing/SfxPacking.h"

#include <QStringDecoder>

#include <filesystem>

#include "authoring/SelfExtractingEbook.h"
#include "platform/Folders.h"
#include "platform/Streams.h"
#include "platform/UserPrompts.h"
#include "platform/Win1252.h"

namespace vellum::packing {

namespace fs = std::filesystem;

namespace {

std::string ReadText(const std::string& path) {
  try {
    const auto bytes = ReadWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

std::string SfxOutputName(const std::string& chosen) {
  fs::path p(chosen);
  p.replace_extension(".exe");
  return p.string();
}

std::string UserLicenceTextPath() { return UserDataFolder() + "/EbookUtils/" + kLicenceFileName; }

std::string LicenceTextPath(const std::string& ebookUtils) {
  std::error_code ec;
  const std::string user = UserLicenceTextPath();
  return fs::exists(user, ec) ? user : ebookUtils + "/" + kLicenceFileName;
}

std::string LicenceTextAsUtf8(const std::string& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8(QByteArray::fromStdString(bytes));
  return utf8.hasError() ? ToUnicode(bytes).toStdString() : text.toStdString();
}

std::string LoadLicenceStatement(const std::string& ebookUtils) {
  std::error_code ec;
  if (!fs::exists(LicenceTextPath(ebookUtils), ec)) return kDefaultLicenceStatement;
  std::string statement = LicenceStatement(LicenceTextAsUtf8(ReadText(LicenceTextPath(ebookUtils))));
  // The editor shows plain line ends.
  std::string out;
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
  fs::create_directories(fs::path(path).parent_path(), ec);
  try {
    WriteFileAtomically(path, text.data(), text.size(), 0644);
    return true;
  } catch (const std::exception&) {
    return false;
  }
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
  return SfxPackValues{documentPath, SfxOutputName(q.fileName), ebookUtils};
}

SfxPackResult PackSfxEbook(const SfxPackValues& v, const std::string& statement,
                           const std::function<bool(int)>& progress) {
  SfxPackResult r;
  bool stopped = false;
  const auto step = [&](double done) {
    if (progress && !progress(static_cast<int>(done * 100.0))) stopped = true;
    return !stopped;
  };
  const auto written = WriteSelfExtractingEbook(v.ebookUtils, v.documentPath, statement, v.outputPath, step);
  r.ok = written.ok;
  r.stopped = stopped;
  if (!written.ok && !stopped) r.errors.push_back(written.error);
  return r;
}

}  // namespace vellum::packing

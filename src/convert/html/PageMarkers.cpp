// Reading back the marker comment of an exported page (the export writes it in TKDXtoHtml::PageMarker).
#include "convert/html/PageMarkers.h"

#include <QFile>
#include <charconv>

#include "common/NameText.h"
#include "platform/Win1252.h"

namespace vellum {
namespace {

// A decimal int32 with an optional sign and nothing else; 0 otherwise.
int32_t DecimalOrZero(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty() ? value : 0;
}

PageMarkerInfo DecodeMarkerLine(std::string_view rest) {
  PageMarkerInfo info;
  const size_t semicolon = rest.find(';');
  if (semicolon == std::string_view::npos) return info;
  info.Found = true;
  info.Page = DecimalOrZero(rest.substr(0, semicolon));
  const std::string_view afterPage = rest.substr(semicolon + 1);
  const size_t quote = afterPage.find('"');
  if (quote == std::string_view::npos) return info;
  const std::string name(afterPage.substr(0, quote));
  if (UpperCase1252(FileExtensionOf(name)) == ".KDX") info.DocumentFile = name;
  return info;
}

}  // namespace

PageMarkerInfo ReadPageMarkerText(std::string_view bytes) {
  if (bytes.size() > kPageMarkerBytes) bytes = bytes.substr(0, kPageMarkerBytes);
  size_t start = 0;
  for (int line = 0; line < kPageMarkerLines && start < bytes.size(); ++line) {
    size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view text = bytes.substr(start, end - start);
    for (std::string_view marker : {kOldPageMarkerOpen, kPageMarkerOpen}) {
      const size_t at = text.find(marker);
      if (at != std::string_view::npos) return DecodeMarkerLine(text.substr(at + marker.size()));
    }
    start = end;
    if (start < bytes.size() && bytes[start] == '\r') ++start;
    else if (start < bytes.size()) ++start;  // LF
    if (start < bytes.size() && start > 0 && bytes[start - 1] == '\r' && bytes[start] == '\n') ++start;
  }
  return {};
}

PageMarkerInfo ReadPageMarker(const std::string& fileName) {
  QFile file(QString::fromStdString(fileName));
  if (!file.open(QIODevice::ReadOnly)) return {};
  // Enough bytes for the searched lines: reading stops once they are surely all in (a CR LF counts
  // twice here), or at the byte limit.
  std::string bytes;
  int breaks = 0;
  char buffer[16384];
  while (bytes.size() < kPageMarkerBytes && breaks <= 2 * kPageMarkerLines) {
    const qint64 n = file.read(buffer, static_cast<qint64>(std::min(sizeof buffer, kPageMarkerBytes - bytes.size())));
    if (n <= 0) break;
    for (qint64 i = 0; i < n; ++i) breaks += buffer[i] == '\n' || buffer[i] == '\r';
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return ReadPageMarkerText(bytes);
}

}  // namespace vellum

#include "document/InlineObjectRecords.h"

#include <algorithm>
#include <memory>

#include "common/HtmlText.h"
#include "document/FormRecords.h"
#include "document/TKDXoggetto.h"
#include "platform/Streams.h"

namespace vellum {
namespace {

constexpr int kInHtml = 17;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

void SplitAnnotation(const std::string& plain, AnnotationValues& values) {
  const size_t scan = std::min<size_t>(plain.size(), kAnnotationAuthorScan);
  const size_t cr = plain.find('\r');
  if (cr == std::string::npos || cr >= scan) {
    values.text = plain;
    return;
  }
  values.author = plain.substr(0, cr);
  size_t rest = cr + 1;
  if (rest < plain.size() && plain[rest] == '\n') ++rest;
  values.text = plain.substr(rest);
}

void ReadAnnotation(const TKDXoggetto& object, AnnotationValues& values) {
  values.inHtml = object.Record().U8(kInHtml) == 1;
  TMemoryStream s;
  if (!object.CopyFirstStreamTo(s)) return;
  UnescapeHtmlStream(s);
  std::string plain = s.AsString();
  if (const size_t zero = plain.find('\0'); zero != std::string::npos) plain.resize(zero);
  SplitAnnotation(plain, values);
}

void WriteAnnotation(TKDXoggetto& object, const AnnotationValues& values) {
  object.SetStatus(kAnnotationObject);
  std::string author = values.author.substr(0, kAnnotationAuthorMax);
  author.erase(std::remove_if(author.begin(), author.end(), [](char c) { return c == '\r' || c == '\n'; }), author.end());
  const std::string plain = author + "\r\n" + values.text;
  auto s = std::make_unique<TMemoryStream>();
  s->WriteBuffer(plain.data(), plain.size());
  EscapeHtmlStream(*s);
  s->SetPosition(0);
  object.SetFirstStream(std::move(s));
  object.Record().SetU8(kInHtml, values.inHtml ? 1 : 0);
}

void ReadMedia(const TKDXoggetto& object, MediaValues& v) {
  const TKDXrecord& r = object.Record();
  const uint8_t sub = r.U8(4);
  v.video = !(sub == 1 || sub == 2);
  v.loop = r.U8(mediarec::Action) != 0;
  v.loops = r.I16(mediarec::Repeats);
  v.infinite = v.loops == -1;
  v.width = r.I16(mediarec::Width);
  v.height = r.I16(mediarec::Height);
  v.percent = r.U8(mediarec::Percent) == 1;
  v.mediaFile = r.I32(mediarec::Source);
}

void WriteMedia(TKDXoggetto& object, const MediaValues& v) {
  TKDXrecord& r = object.Record();
  r.SetU8(4, v.video ? 3 : 1);
  r.SetU8(mediarec::Action, v.loop ? 1 : 0);
  const int32_t loops = v.infinite || !v.loop ? -1 : std::clamp<int32_t>(v.loops, 0, 32767);
  r.SetI16(mediarec::Repeats, static_cast<int16_t>(loops));
  r.SetI16(mediarec::Width, static_cast<int16_t>(std::clamp<int32_t>(v.width, 0, 32767)));
  r.SetI16(mediarec::Height, static_cast<int16_t>(std::clamp<int32_t>(v.height, 0, 32767)));
  r.SetU8(mediarec::Percent, v.percent ? 1 : 0);
  if (v.mediaFile != -1) r.SetI32(mediarec::Source, v.mediaFile);
  r.SetI32(mediarec::Picture, -1);
  object.SetSecondStream(nullptr);
}

bool IsVideoFile(const std::string& name) {
  const std::string lower = Lower(name);
  auto ends = [&](const char* ext) { return lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ext) == 0; };
  return !(ends(".wav") || ends(".mid"));
}

}  // namespace vellum

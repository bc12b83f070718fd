// The HTML reader's objects: pictures, maps and their areas, media, forms and fields, and tables.
#include <QBuffer>
#include <QImageReader>
#include <QString>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string_view>
#include <vector>

#include "common/ByteFields.h"
#include "common/HtmlText.h"
#include "common/NameText.h"
#include "convert/html/HtmlReader.h"
#include "convert/html/HtmlTableRepair.h"
#include "document/FormRecords.h"
#include "document/NewObject.h"
#include "document/TKDXset.h"
#include "document/pictures/MetafileSize.h"
#include "document/pictures/TKDXpicture.h"
#include "platform/RegularFile.h"
#include "platform/Streams.h"
#include "platform/Win1252.h"
#include "views/objects/ImageAreas.h"

namespace vellum {

namespace {

constexpr int32_t kMaxRows = 255;
constexpr int32_t kMaxColumns = 50;
constexpr int32_t kMaxSpan = kMaxColumns;
constexpr int kMaxTableNesting = 16;
constexpr int kMaxTablesPerPage = 2000;
constexpr int64_t kMaxCellsPerPage = 200000;  // rows x columns of every table of a page together
constexpr int kMaxObjectsPerPage = 20000;     // pictures, fields and media one page makes
constexpr int kMaxMaps = 200;
constexpr int kMaxOptions = 1000;
constexpr size_t kMaxOptionText = 255;
constexpr size_t kMaxElementText = 1 << 20;   // text of a TEXTAREA or EMBED, and how far its end is looked for
constexpr uintmax_t kMaxPictureBytes = 64u << 20;
constexpr int64_t kMaxPicturePixels = 40ll * 1000 * 1000;

}  // namespace

struct HtmlObjectWork {
  struct Table {
    TKDXoggetto* table = nullptr;
    bool marked = false;            // made by the marker of an old export: cells are counted, not read
    bool full = false;              // the page's cells are used up: this table grows no more
    int32_t cellsInRow = 0;
    int32_t expected = 0;           // cells still expected (marked exports)
    int32_t rowBackground = -1;
    int32_t pendingSpan = 0;        // empty cells to follow the open cell (its COLSPAN)
    bool cellOpen = false;
    size_t cellStart = 0;           // where the open cell's markup begins
    bool rowOpen = false;           // a row has begun that no row end has counted yet
    bool rowTaken = false;          // the row has taken its places from the page's cells
    bool lastCellPending = false;   // the row's last place ends with the row
    std::vector<int32_t> backgrounds;  // one per cell that has its own place
    std::vector<int32_t> spannedRows;  // per column: rows still covered by a cell above
  };
  std::vector<Table> tables;  // the open tables, innermost last
  struct EndSearch {
    bool valid = false;
    size_t from = 0, at = 0;  // the first end tag at or after from (npos: none)
  };
  std::map<std::string, EndSearch> endTags;
  std::map<std::string, TKDXoggetto*> pictures;  // by full path: a file named again is read once
  TKDXoggetto* legacyTable = nullptr;  // made by an old marker, waiting for its TABLE tag
  int tablesMade = 0;
  int skippedTables = 0;  // tables left out that are still open: their rows, cells and end are theirs
  int64_t cells = 0;
  int objectsMade = 0;
  bool objectLimitNoted = false, cellLimitNoted = false;
};

namespace {

HtmlObjectWork& Work(HtmlReader& r) {
  if (!r.objectWork) r.objectWork = std::make_shared<HtmlObjectWork>();
  return *r.objectWork;
}

TKDXoggetto* NewObject(TKDXset& doc, int kind) { return NewDocumentObject(&doc, kind); }

std::string Lower(std::string_view s) { return LowerCase1252(s); }

// An attribute's text with its character references decoded.
std::string Text(const HtmlReader& r, std::string_view name) { return HtmlUnescape(r.Attr(name)); }

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && SameText1252(s.substr(0, prefix.size()), prefix);
}

// Whether a page may still make an object; the first refusal is noted once.
bool MayMakeObject(HtmlReader& r) {
  HtmlObjectWork& w = Work(r);
  if (w.objectsMade < kMaxObjectsPerPage) {
    ++w.objectsMade;
    return true;
  }
  if (!w.objectLimitNoted) r.Problem("More than " + std::to_string(kMaxObjectsPerPage) + " objects in one page: the rest were left out");
  w.objectLimitNoted = true;
  return false;
}

// Registers the object and appends its reference to the current paragraph.
void AppendObject(HtmlReader& r, TKDXoggetto& o) {
  if (!o.Registered()) o.Register(-1);
  r.AppendText(HtmlReader::Reference(o), 1);
  r.lastBlank = false;
}

// A picture embedded in its address ("data:image/png;base64,..."): PNG, JPEG or GIF, as big as a file
// of the page's folder may be; nullptr for anything else.
TKDXoggetto* DataPicture(HtmlReader& r, std::string_view address) {
  const size_t comma = address.find(',');
  if (comma == std::string_view::npos) return nullptr;
  const std::string head = Lower(address.substr(5, comma - 5));
  if (head.rfind("image/", 0) != 0 || head.find(";base64") == std::string::npos) return nullptr;
  const std::string_view data = address.substr(comma + 1);
  if (data.size() / 4 * 3 > kMaxPictureBytes) return nullptr;
  const QByteArray bytes = QByteArray::fromBase64(QByteArray(data.data(), static_cast<qsizetype>(data.size())));
  if (bytes.isEmpty()) return nullptr;
  // The bytes say what the picture is, whatever the address claims.
  std::string ext;
  if (bytes.startsWith("\x89PNG\r\n\x1a\n")) ext = ".png";
  else if (bytes.startsWith("\xff\xd8\xff")) ext = ".jpg";
  else if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) ext = ".gif";
  else {
    r.Problem("A picture given in its address (" + head + ") was left out: an e-book takes only JPEG, GIF and PNG pictures given so.");
    return nullptr;
  }
  QSize size;
  if (!MeasurePictureBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), size)) return nullptr;
  if (int64_t{size.width()} * size.height() > kMaxPicturePixels) {
    r.Problem("A picture given in its address was left out: it is too large: " + std::to_string(size.width()) + " x " +
              std::to_string(size.height()) + " pixels (at most " + std::to_string(kMaxPicturePixels) + " are taken).");
    return nullptr;
  }
  // The document takes pictures from files: the bytes pass through one of its work folder.
  const std::string file = r.doc->UniqueWorkFileName("picture" + std::to_string(r.doc->ObjectCount(immagine) + 1) + ext);
  TKDXoggetto* picture = nullptr;
  try {
    WriteFileAtomically(file, bytes.constData(), static_cast<size_t>(bytes.size()));
    picture = r.doc->AddImageFile(file);
  } catch (const std::exception&) {
    picture = nullptr;
  }
  std::error_code ec;
  std::filesystem::remove(file, ec);
  return picture;
}

// The picture a page names, when it lies where the page may read and is not too large to take.
TKDXoggetto* Picture(HtmlReader& r, std::string_view name) {
  if (!r.doc) return nullptr;
  size_t a = 0, b = name.size();
  while (a < b && static_cast<unsigned char>(name[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(name[b - 1]) <= ' ') --b;
  const std::string_view address = name.substr(a, b - a);
  if (Lower(address.substr(0, 5)) == "data:") return DataPicture(r, address);
  const std::string file = r.LocalFile(name);
  if (file.empty()) return nullptr;
  auto& known = Work(r).pictures;
  if (const auto k = known.find(file); k != known.end()) return k->second;
  // A picture left out is named in the import's report, once.
  const auto leftOut = [&](const std::string& why) -> TKDXoggetto* {
    r.Problem("The picture \"" + std::string(address) + "\" was left out: " + why);
    known[file] = nullptr;
    return nullptr;
  };
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(file, ec);
  if (ec || bytes == 0) return leftOut("its file cannot be read.");
  if (bytes > kMaxPictureBytes) return leftOut("its file is larger than " + std::to_string(kMaxPictureBytes >> 20) + " MB.");
  // Qt reads no metafile: the document takes those by their headers.
  const std::string ext = LowerCase1252(std::filesystem::path(file).extension().string());
  TKDXoggetto* picture = nullptr;
  if (ext == ".wmf" || ext == ".emf") {
    // A metafile states its size in its header: one larger than any other picture may be is left out.
    uint8_t head[88];
    size_t got = 0;
    if (const int fd = OpenRegularFileForReading(file); fd >= 0) {
      for (ssize_t n = 1; n > 0 && got < sizeof head;) {
        n = ::read(fd, head + got, sizeof head - got);
        if (n > 0) got += static_cast<size_t>(n);
      }
      ::close(fd);
    }
    int w = 0, h = 0;
    if (got == 0) return leftOut("its file cannot be read.");
    if (MetafileSize(head, got, w, h) && int64_t{w} * h > kMaxPicturePixels)
      return leftOut("it is too large: " + std::to_string(w) + " x " + std::to_string(h) + " pixels (at most " +
                     std::to_string(kMaxPicturePixels) + " are taken).");
    picture = r.AddPicture(name);
  } else {
    // The kinds an e-book holds, each checked by its bytes; the size is that of the frame the decoder
    // will make (an icon file's directory, say, may state another than the picture it holds).
    const PictureFormat expected = ext == ".gif"                    ? PictureFormat::Gif
                                   : ext == ".png"                  ? PictureFormat::Png
                                   : ext == ".jpg" || ext == ".jpeg" ? PictureFormat::Jpeg
                                   : ext == ".bmp"                  ? PictureFormat::Bmp
                                                                    : PictureFormat::None;
    if (expected == PictureFormat::None)
      return leftOut("an e-book holds JPEG, GIF, PNG, BMP and metafile pictures, and this is none (" +
                     (ext.empty() ? std::string("no extension") : ext) + ").");
    std::vector<uint8_t> content;
    if (!ReadRegularFile(file, content, static_cast<int64_t>(kMaxPictureBytes))) return leftOut("its file cannot be read.");
    const PictureFormat kind = SniffPictureFormat(content.data(), content.size());
    QSize frame;
    if (kind != expected) {
      const bool icon = content.size() >= 4 && content[0] == 0 && content[1] == 0 && (content[2] == 1 || content[2] == 2) && content[3] == 0;
      return leftOut("its bytes are no " + ext.substr(1) + " picture" + (icon ? " (they hold an icon)." : "."));
    }
    if (!MeasurePictureBytes(content.data(), content.size(), frame)) return leftOut("it cannot be read as a picture.");
    if (int64_t{frame.width()} * frame.height() > kMaxPicturePixels)
      return leftOut("it is too large: " + std::to_string(frame.width()) + " x " + std::to_string(frame.height()) +
                     " pixels (at most " + std::to_string(kMaxPicturePixels) + " are taken).");
    picture = r.AddPicture(name);
  }
  if (!picture) return leftOut("it cannot be read as a picture.");
  known[file] = picture;
  return picture;
}

// A page background value from BACKGROUND (a picture: 0x3000000 + its index) or BGCOLOR; fallback
// when neither gives one.
int32_t BackgroundValue(HtmlReader& r, int32_t fallback) {
  if (r.HasAttr("BACKGROUND"))
    if (TKDXoggetto* p = Picture(r, r.Attr("BACKGROUND"))) return 0x3000000 + p->Index();
  const int32_t c = r.AttrColor("BGCOLOR", 0xFFFFFF);
  return c >= 0 ? c : fallback;
}

// The tag at `at` when it is one (a "<" followed by a letter, "/" or "!"); false for text.
bool TagAt(HtmlReader& r, size_t at) {
  if (at + 1 >= r.length || r.src[at] != '<') return false;
  const unsigned char c = static_cast<unsigned char>(r.src[at + 1]);
  if (!(std::isalpha(c) || c == '/' || c == '!')) return false;
  return r.ParseTag(at);
}

// Steps to the next tag inside an element whose children are `inner` (their end tags too when
// innerEnds): true with the cursor after that tag. False when the element's end tag was read, the file
// ended, or any other tag comes, which is left under the cursor to be read as usual. Text is skipped.
bool NextInnerTag(HtmlReader& r, std::string_view element, std::initializer_list<std::string_view> inner, bool innerEnds) {
  for (;;) {
    size_t at = r.pos;
    while (at < r.length && r.src[at] != '<') ++at;
    if (at >= r.length) {
      r.pos = r.length;
      return false;
    }
    if (!TagAt(r, at)) {
      r.pos = at + 1;
      continue;
    }
    if (r.tagName == element && r.endTag) {
      r.pos = r.tagEnd;
      return false;
    }
    const bool child = std::find(inner.begin(), inner.end(), std::string_view(r.tagName)) != inner.end();
    if (!child || (r.endTag && !innerEnds)) {
      r.pos = r.tagStart = r.tagEnd = at;
      return false;
    }
    r.pos = r.tagEnd;
    return true;
  }
}

// The "<" of the element's next end tag from `from`, or npos; an end tag further than kMaxElementText
// away counts as none. Each search's result is kept, so a page full of elements without their end tags
// is still read in one pass.
size_t NearEndTag(HtmlReader& r, const std::string& lowerName, size_t from) {
  HtmlObjectWork::EndSearch& kept = Work(r).endTags[lowerName];
  if (!(kept.valid && from >= kept.from && (kept.at == std::string::npos || from <= kept.at))) {
    const std::string needle = "</" + lowerName;
    size_t found = std::string::npos;
    for (size_t at = r.src.find('<', from); at != std::string::npos && at + needle.size() <= r.length; at = r.src.find('<', at + 1)) {
      if (!SameText1252(std::string_view(r.src).substr(at, needle.size()), needle)) continue;
      const unsigned char after = static_cast<unsigned char>(r.src[at + needle.size()]);
      if (after == '>' || after <= ' ') {
        found = at;
        break;
      }
    }
    kept = {true, from, found};
  }
  return kept.at != std::string::npos && kept.at - from <= kMaxElementText ? kept.at : std::string::npos;
}

// The text between from and to with tags left out: tabs, line breaks and characters from the blank up.
std::string TextWithoutTags(const HtmlReader& r, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to;) {
    const char c = r.src[i];
    if (c == '<') {
      const size_t close = r.src.find('>', i);
      i = close == std::string::npos || close >= to ? to : close + 1;
      continue;
    }
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 32 || c == '\t' || c == '\r' || c == '\n') out += c;
    ++i;
  }
  return out;
}

std::string SecondStreamText(const std::string& text) {
  std::string s(4, '\0');
  return s + text;
}

// WIDTH and HEIGHT of pictures and image buttons: the number, 100 when it is none.
int16_t PictureSide(HtmlReader& r, std::string_view name, int16_t fallback) {
  if (!r.HasAttr(name)) return fallback;
  return static_cast<int16_t>(r.AttrInt(name, 100, 1, 32767));
}

}  // namespace

// ---- pictures

void HtmlReader::ReadImage() {
  pos = std::max(pos, tagEnd);
  if (!HasAttr("SRC") || !doc) return;
  TKDXoggetto* picture = Picture(*this, Attr("SRC"));
  if (!picture || !MayMakeObject(*this)) {
    AppendText("[i] ", 4);
    lastBlank = true;
    return;
  }
  TKDXoggetto* placed = doc->AddImmagineNew(picture);
  if (!placed) return;
  TKDXrecord& rec = placed->Record();
  rec.SetI16(19, PictureSide(*this, "WIDTH", rec.I16(19)));
  rec.SetI16(21, PictureSide(*this, "HEIGHT", rec.I16(21)));
  if (HasAttr("LOWSRC"))
    if (TKDXoggetto* low = Picture(*this, Attr("LOWSRC"))) rec.SetI32(5, low->Index());
  if (HasAttr("USEMAP")) {
    std::string name = Lower(Attr("USEMAP"));
    if (!name.empty() && name[0] == '#') name.erase(0, 1);
    const auto m = maps.find(name);
    if (m != maps.end() && m->second.size() == static_cast<size_t>(kMaxAreas * kAreaEntryBytes))
      std::copy(m->second.begin(), m->second.end(), rec.Data() + kAreaTableOffset);
  }
  if (HasAttr("ALT")) rec.SetStr(28, 32, Text(*this, "ALT").substr(0, 32));
  if (HasAttr("ALIGN")) {
    static const char* const kAlign[] = {"left", "right", "center", "top", "middle", "bottom"};
    const std::string a = Lower(Attr("ALIGN"));
    for (uint8_t k = 0; k < 6; ++k)
      if (a == kAlign[k]) rec.SetU8(13, k);
  }
  AppendObject(*this, *placed);
}

// ---- maps: the areas are kept under the map's name for the pictures that follow

void HtmlReader::ReadMap() {
  pos = std::max(pos, tagEnd);
  const std::string name = Lower(Attr("NAME"));
  std::vector<uint8_t> block(static_cast<size_t>(kMaxAreas * kAreaEntryBytes));
  for (int k = 0; k < kMaxAreas; ++k) WriteZonaRecord(TZonaRecord{}, block.data() + k * kAreaEntryBytes);
  int slot = 0;
  // The areas run up to the end tag of the map; any other tag ends them too (it is read as usual).
  while (NextInnerTag(*this, "map", {"area"}, false)) {
    if (slot >= kMaxAreas) continue;
    TZonaRecord z;
    z.left = static_cast<int16_t>(10 * slot);
    z.top = 0;
    z.width = z.height = 20;
    const std::string shape = Lower(Attr("SHAPE"));
    if (shape.empty() || shape == "rect" || shape == "rectangle") {
      const std::string coords = Attr("COORDS");
      int32_t v[4] = {z.left, z.top, z.left + z.width, z.top + z.height};
      size_t from = 0;
      for (int k = 0; k < 4 && from <= coords.size(); ++k) {
        const size_t comma = std::min(coords.size(), coords.find(',', from));
        const std::string part = coords.substr(from, comma - from);
        bool digits = false;
        for (char c : part) digits = digits || (c >= '0' && c <= '9');
        if (digits) v[k] = std::clamp(DigitsToInt(part, v[k]), -32768, 32767);
        from = comma + 1;
      }
      z.left = static_cast<int16_t>(v[0]);
      z.top = static_cast<int16_t>(v[1]);
      z.width = static_cast<int16_t>(std::clamp(v[2] - v[0], 5, 32767));
      z.height = static_cast<int16_t>(std::clamp(v[3] - v[1], 5, 32767));
    }
    // An area whose address may not be a link stays without one.
    TKDXoggetto* link = HasAttr("HREF") ? MakeLink(Attr("HREF"), false) : nullptr;
    z.link = link ? link->Number() : -1;
    WriteZonaRecord(z, block.data() + slot * kAreaEntryBytes);
    ++slot;
  }
  if (name.empty()) return;
  if (maps.size() >= static_cast<size_t>(kMaxMaps) && !maps.count(name)) return;
  maps[name] = std::move(block);
}

// ---- media: the text inside EMBED, kept as raw HTML

void HtmlReader::ReadEmbed() {
  const size_t start = tagEnd;
  pos = std::max(pos, tagEnd);
  if (!doc) return;
  const size_t end = NearEndTag(*this, "embed", start);
  std::string text;
  if (end != std::string::npos) {
    text = TextWithoutTags(*this, start, end);
    ParseTag(end);
    pos = std::max(pos, tagEnd);
  }
  if (!MayMakeObject(*this)) return;
  TKDXoggetto* m = NewObject(*doc, multiMedia);
  m->SetStatus(5);
  const std::string second = SecondStreamText(text);
  m->SetSecondStream(std::make_unique<TMemoryStream>(std::vector<uint8_t>(second.begin(), second.end())));
  AppendObject(*this, *m);
}

// ---- forms and fields

void HtmlReader::ReadForm() {
  pos = std::max(pos, tagEnd);
  if (!doc || !MayMakeObject(*this)) return;
  TKDXoggetto* f = NewObject(*doc, inizioForm);
  TKDXrecord& rec = f->Record();
  uint8_t method = 2;
  const std::string m = Lower(Attr("METHOD"));
  if (m == "get") method = 1;
  std::string action = Text(*this, "ACTION");
  if (StartsWithNoCase(action, "mailto:")) {
    // The form sends mail: the recipient alone is kept, as the export writes it back.
    method = 4;
    action.erase(0, 7);
  }
  rec.SetU8(formstartrec::Method, method);
  rec.SetStr(formstartrec::Action, 59, action.substr(0, 59));
  const bool enctype = HasAttr("ENCTYPE") && method != 4;  // mail forms always send plain text
  rec.SetU8(formstartrec::EnctypeGiven, enctype ? 1 : 0);
  rec.SetStr(formstartrec::Enctype, 20, enctype ? Text(*this, "ENCTYPE").substr(0, 20) : std::string());
  AppendObject(*this, *f);
}

void HtmlReader::ReadInput() {
  pos = std::max(pos, tagEnd);
  if (!doc) return;
  const std::string type = Lower(Attr("TYPE"));
  const std::string name = Text(*this, "NAME").substr(0, 79);
  std::string value = Text(*this, "VALUE").substr(0, 79);
  uint8_t field = 0;
  if (type.empty() || type == "edit" || type == "text" || type == "int") field = 1;
  else if (type == "password") field = 2;
  else if (type == "file") field = 3;
  else if (type == "hidden") field = 5;
  else if (type == "radio") field = 6;
  else if (type == "checkbox") field = 7;
  if (field != 0) {
    if (!MayMakeObject(*this)) return;
    TKDXoggetto* o = NewObject(*doc, inputStat);
    AppendObject(*this, *o);
    TKDXrecord& rec = o->Record();
    rec.SetU8(4, field);
    rec.SetStr(formrec::Name, 79, name);
    rec.SetStr(formrec::Value, 79, value);
    rec.SetU8(formrec::ValueGiven, HasAttr("VALUE") ? 1 : 0);
    rec.SetU8(formrec::Size, static_cast<uint8_t>(AttrInt("SIZE", 20, 1, 255)));
    rec.SetU8(formrec::Checked, HasAttr("CHECKED") ? 1 : 0);
    return;
  }
  uint8_t button = type == "submit" ? 1 : type == "image" ? 2 : type == "reset" ? 3 : 0;
  if (button == 0 || !MayMakeObject(*this)) return;
  TKDXoggetto* b = NewObject(*doc, bottoneCGI);
  AppendObject(*this, *b);
  TKDXrecord& rec = b->Record();
  rec.SetU8(4, button);
  if (value.empty() && button != 2) value = button == 1 ? "Submit" : "Reset";
  rec.SetStr(buttonrec::Name, 79, name);
  rec.SetStr(buttonrec::Value, 79, value);
  rec.SetI32(buttonrec::Link, -1);
  rec.SetI32(buttonrec::Picture, -1);
  if (button == 2) {
    if (TKDXoggetto* p = HasAttr("SRC") ? Picture(*this, Attr("SRC")) : nullptr) rec.SetI32(buttonrec::Picture, p->Number());
    rec.SetI16(buttonrec::Width, PictureSide(*this, "WIDTH", 100));
    rec.SetI16(buttonrec::Height, PictureSide(*this, "HEIGHT", 100));
  }
}

void HtmlReader::ReadSelect() {
  pos = std::max(pos, tagEnd);
  if (!doc) return;
  const std::string name = Text(*this, "NAME").substr(0, 79);
  const bool multiple = HasAttr("MULTIPLE");
  const int32_t size = AttrInt("SIZE", 1, 1, 255);
  std::string items;
  int count = 0;
  // The options run up to the end tag of the list; any other tag but OPTION and OPTGROUP ends them.
  while (NextInnerTag(*this, "select", {"option", "optgroup"}, true)) {
    if (tagName != "option" || endTag || count >= kMaxOptions) continue;
    const std::string value = Text(*this, "VALUE");
    const bool selected = HasAttr("SELECTED");
    std::string text;
    for (size_t i = tagEnd; i < length && src[i] != '<' && text.size() < 4 * kMaxOptionText; ++i)
      if (static_cast<unsigned char>(src[i]) >= 32) text += src[i];
    text = ToSafeQuotedText(HtmlUnescape(text).substr(0, kMaxOptionText));
    text.erase(0, std::min(text.size(), text.find_first_not_of(' ')));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    items += text + "\n" + ToSafeQuotedText(value.substr(0, kMaxOptionText)) + "\n" + (selected ? "X" : "") + "\n";
    ++count;
  }
  if (!MayMakeObject(*this)) return;
  TKDXoggetto* o = NewObject(*doc, inputStat);
  AppendObject(*this, *o);
  TKDXrecord& rec = o->Record();
  rec.SetU8(4, size == 1 ? 9 : 8);
  rec.SetStr(formrec::Name, 79, name);
  rec.SetU8(formrec::Size, static_cast<uint8_t>(size));
  rec.SetU8(formrec::Multiple, multiple ? 1 : 0);
  o->SetFirstStreamText(items);
}

void HtmlReader::ReadTextArea() {
  const size_t start = tagEnd;
  pos = std::max(pos, tagEnd);
  if (!doc) return;
  const int32_t rows = AttrInt("ROWS", 8, 1, 255), columns = AttrInt("COLS", 40, 1, 255);
  const std::string name = Text(*this, "NAME").substr(0, 79);
  const size_t end = NearEndTag(*this, "textarea", start);
  std::string text;
  if (end != std::string::npos) {
    text = HtmlUnescape(TextWithoutTags(*this, start, end));
    // The line break after the start tag belongs to the markup, as does the one the export writes before
    // the end tag.
    for (const char* br : {"\r\n", "\n"})
      if (text.rfind(br, 0) == 0) {
        text.erase(0, std::strlen(br));
        break;
      }
    for (const char* br : {"\r\n", "\n"}) {
      const size_t n = std::strlen(br);
      if (text.size() >= n && text.compare(text.size() - n, n, br) == 0) {
        text.erase(text.size() - n);
        break;
      }
    }
    ParseTag(end);
    pos = std::max(pos, tagEnd);
  }
  if (!MayMakeObject(*this)) return;
  TKDXoggetto* o = NewObject(*doc, inputStat);
  AppendObject(*this, *o);
  TKDXrecord& rec = o->Record();
  rec.SetU8(4, 4);
  rec.SetStr(formrec::Name, 79, name);
  rec.SetU8(formrec::Rows, static_cast<uint8_t>(rows));
  rec.SetU8(formrec::Columns, static_cast<uint8_t>(columns));
  rec.SetU8(formrec::ValueGiven, text.empty() ? 0 : 1);
  o->SetFirstStreamText(text);
}

// ---- tables

namespace {

HtmlObjectWork::Table* OpenTable(HtmlReader& r) {
  HtmlObjectWork& w = Work(r);
  return w.tables.empty() ? nullptr : &w.tables.back();
}

// Whether the page may still give a table cell a place of its own; the cell is counted when it may.
bool TakeCell(HtmlReader& r, int32_t n = 1) {
  HtmlObjectWork& w = Work(r);
  if (w.cells + n > kMaxCellsPerPage) {
    if (!w.cellLimitNoted) r.Problem("More than " + std::to_string(kMaxCellsPerPage) + " table cells in one page: the rest were read as text");
    w.cellLimitNoted = true;
    return false;
  }
  w.cells += n;
  return true;
}

// How a cell of the current row ends: with its "<T>" at once; at the row's end (the row's last place,
// where the cells of a longer row run on); or not at all (no place: its text runs on in the cell before).
enum class Place { Now, AtRowEnd, None };

// A later row takes the places of all its columns from the page's cells when it begins; a table
// whose rows or the page's cells are used up grows no more.
void TakeRow(HtmlReader& r, HtmlObjectWork::Table& t) {
  if (t.rowTaken || t.full) return;
  t.rowTaken = true;
  const TKDXrecord& rec = t.table->Record();
  if (rec.U8(93) == 0) return;  // the first row takes its places cell by cell
  // A table stops growing where its record could no longer hold its cells.
  if ((rec.U8(93) + 1) * rec.U8(94) > kMaxTableCells) {
    r.Problem("A table of " + std::to_string(rec.U8(94)) + " columns holds at most " + std::to_string(kMaxTableCells / rec.U8(94)) +
              " rows: it was cut after row " + std::to_string(rec.U8(93)) + ", the text of the rest went into its last cell");
    t.full = true;
    return;
  }
  if (rec.U8(93) >= kMaxRows || !TakeCell(r, rec.U8(94))) t.full = true;
}

Place CountCell(HtmlReader& r, HtmlObjectWork::Table& t) {
  TakeRow(r, t);
  TKDXrecord& rec = t.table->Record();
  ++t.cellsInRow;
  if (t.full) return Place::None;
  if (rec.U8(93) == 0) {
    if (rec.U8(94) >= kMaxColumns || !TakeCell(r)) return Place::None;
    rec.SetU8(94, static_cast<uint8_t>(rec.U8(94) + 1));
    return rec.U8(94) == kMaxColumns ? Place::AtRowEnd : Place::Now;
  }
  if (t.cellsInRow < rec.U8(94)) return Place::Now;
  return t.cellsInRow == rec.U8(94) ? Place::AtRowEnd : Place::None;
}

void EndPlace(HtmlReader& r, HtmlObjectWork::Table& t, Place p) {
  if (p == Place::Now) {
    r.markup += "<T>";
    r.paraChars = -1;
  } else if (p == Place::AtRowEnd) {
    t.lastCellPending = true;
  }
}

// One empty cell standing for a cell the page left out or a spanned one (a placeholder the markup
// reader passes over).
void AddEmptyCell(HtmlReader& r, HtmlObjectWork::Table& t) {
  const Place p = CountCell(r, t);
  if (p == Place::None) return;
  r.markup += "<Z S0 ><patchtr>";
  t.backgrounds.push_back(-1);
  r.paraChars = 0;
  EndPlace(r, t, p);
}

void CellEnd(HtmlReader& r, HtmlObjectWork::Table& t) {
  if (!t.cellOpen) return;
  t.cellOpen = false;
  // A cell that never had a paragraph gets an empty one; the empty paragraph a last "</P>" opened is
  // not the cell's.
  if (r.markup.find("<Z", t.cellStart) == std::string::npos) r.StartParagraph();
  else r.DropEmptyParagraph(t.cellStart);
  r.states.PopTag(ekCell);
  EndPlace(r, t, CountCell(r, t));
  // The columns a cell spans beyond its own are empty cells.
  for (; t.pendingSpan > 0; --t.pendingSpan) AddEmptyCell(r, t);
}

void RowEnd(HtmlReader& r, HtmlObjectWork::Table& t) {
  CellEnd(r, t);
  if (!t.rowOpen) return;
  t.rowOpen = false;
  if (t.lastCellPending) {
    r.markup += "<T>";
    r.paraChars = -1;
    t.lastCellPending = false;
  }
  TKDXrecord& rec = t.table->Record();
  if (rec.U8(94) == 0) return;
  TakeRow(r, t);
  t.rowTaken = false;
  if (t.full) return;
  while (t.cellsInRow < rec.U8(94)) AddEmptyCell(r, t);
  if (t.lastCellPending) {
    r.markup += "<T>";
    r.paraChars = -1;
    t.lastCellPending = false;
  }
  rec.SetU8(93, static_cast<uint8_t>(rec.U8(93) + 1));
  for (int32_t& covered : t.spannedRows) covered = std::max(0, covered - 1);
}

// Writes the backgrounds read into the table's cell block (the repair fills and cuts it to the cells).
void StoreBackgrounds(HtmlObjectWork::Table& t) {
  std::string bytes;
  bool any = false;
  for (int32_t v : t.backgrounds) {
    uint8_t b[4];
    bytefield::SetI32(b, v);
    bytes.append(reinterpret_cast<const char*>(b), 4);
    any = any || v != -1;
  }
  t.table->SetFirstStreamText(bytes);
  t.table->Record().SetI32(81, any ? 1 : 0);
}

// Column widths of the first row: "n%" a proportional share, a number fixed pixels, "*" or none the rest.
void ColumnWidth(HtmlReader& r, TKDXrecord& rec, int column) {
  const std::string w = r.Attr("WIDTH");
  uint8_t kind = 2;
  int32_t width = 100;
  if (r.HasAttr("WIDTH") && w.find('%') != std::string::npos) {
    kind = 0;
    width = r.AttrInt("WIDTH", 100, 1, 32767);
  } else if (r.HasAttr("WIDTH") && w != "*") {
    kind = 1;
    width = r.AttrInt("WIDTH", 100, 1, 32767);
  }
  rec.SetU8(5 + column, kind);
  rec.SetI16(97 + 2 * column, static_cast<int16_t>(width));
}

}  // namespace

void HtmlReader::TableStart() {
  pos = std::max(pos, tagEnd);
  if (!doc) return;
  HtmlObjectWork& w = Work(*this);
  TKDXoggetto* t = nullptr;
  bool marked = false;
  if (markedExport && w.legacyTable) {
    t = w.legacyTable;
    w.legacyTable = nullptr;
    marked = true;
  }
  if (!t) {
    // Tables beyond the bounds are not made: their cells' text runs on in the surrounding paragraphs.
    if (static_cast<int>(w.tables.size()) >= kMaxTableNesting || w.tablesMade >= kMaxTablesPerPage ||
        static_cast<int>(states.Depth()) >= kMaxDepth - 2) {
      if (w.tablesMade == kMaxTablesPerPage) Problem("Too many tables in one page: the rest were read as text");
      ++w.tablesMade;
      ++w.skippedTables;
      return;
    }
    ++w.tablesMade;
    t = NewObject(*doc, tabellaHtml);
    TKDXrecord& rec = t->Record();
    const std::string width = Attr("WIDTH");
    if (HasAttr("WIDTH") && width.find('%') == std::string::npos && width != "*" && !width.empty() &&
        std::isdigit(static_cast<unsigned char>(width[0]))) {
      rec.SetU8(55, 0);
      rec.SetI16(56, static_cast<int16_t>(AttrInt("WIDTH", 100, 1, 32767)));
    } else {
      rec.SetU8(55, 1);
      rec.SetU8(89, static_cast<uint8_t>(width.find('%') != std::string::npos ? AttrInt("WIDTH", 100, 1, 255) : 100));
    }
    if (HasAttr("BORDER")) rec.SetU8(92, static_cast<uint8_t>(AttrInt("BORDER", 1, 0, 20)));
    // Lines a style sheet draws around the table (one width for the table and all its cells).
    if (HasAttr("STYLE"))
      if (const int32_t lines = CssBorderPixels(Attr("STYLE")); lines >= 0) rec.SetU8(92, static_cast<uint8_t>(lines));
    rec.SetU8(93, 0);
    rec.SetU8(94, 0);
    rec.SetI32(207, BackgroundValue(*this, -1));
    for (int k = 0; k < 50; ++k) rec.SetU8(5 + k, 2);
  }
  TKDXrecord& rec = t->Record();
  if (marked && HasAttr("WIDTH")) {
    const std::string width = Attr("WIDTH");
    rec.SetU8(55, width.find('%') != std::string::npos ? 1 : 0);
    if (rec.U8(55)) rec.SetU8(89, static_cast<uint8_t>(AttrInt("WIDTH", 100, 1, 255)));
    else rec.SetI16(56, static_cast<int16_t>(AttrInt("WIDTH", 100, 1, 32767)));
  }
  if (HasAttr("CELLSPACING")) {
    const int32_t v = AttrInt("CELLSPACING", -1, -1, 1000);
    if (v >= 0 && v <= 19) rec.SetU8(91, static_cast<uint8_t>(v));
  }
  if (HasAttr("CELLPADDING")) {
    const int32_t v = AttrInt("CELLPADDING", -1, -1, 1000);
    if (v >= 0 && v <= 19) rec.SetU8(90, static_cast<uint8_t>(v));
  }
  if (!marked) {
    if (paraChars != 0) StartParagraph();
    AppendObject(*this, *t);
  }
  states.PushTag(ekTable);
  states.Current().OpenTable = t;
  StartCellParagraph(1);
  HtmlObjectWork::Table work;
  work.table = t;
  work.marked = marked;
  work.expected = marked ? rec.U8(93) * rec.U8(94) : 0;
  work.spannedRows.assign(kMaxColumns, 0);
  w.tables.push_back(std::move(work));
}

void HtmlReader::TableRowStart() {
  pos = std::max(pos, tagEnd);
  HtmlObjectWork::Table* t = OpenTable(*this);
  if (!t || t->marked || Work(*this).skippedTables > 0) return;
  if (t->cellOpen || t->rowOpen) RowEnd(*this, *t);
  t->cellsInRow = 0;
  t->rowOpen = true;
  t->rowBackground = BackgroundValue(*this, -1);
}

void HtmlReader::TableRowEnd() {
  pos = std::max(pos, tagEnd);
  HtmlObjectWork::Table* t = OpenTable(*this);
  if (!t || t->marked || Work(*this).skippedTables > 0) return;
  // A row end with neither a row start nor a cell before it ends nothing.
  RowEnd(*this, *t);
}

void HtmlReader::TableCellStart() {
  pos = std::max(pos, tagEnd);
  HtmlObjectWork::Table* t = OpenTable(*this);
  if (!t || t->marked || Work(*this).skippedTables > 0) return;
  CellEnd(*this, *t);
  if (!t->rowOpen) {
    t->rowOpen = true;
    t->cellsInRow = 0;
  }
  if (static_cast<int>(states.Depth()) >= kMaxDepth - 1) return;
  TKDXrecord& rec = t->table->Record();
  const bool firstRow = rec.U8(93) == 0;
  // Columns that a cell of an earlier row still covers get empty cells first.
  if (!firstRow && !t->full)
    while (t->cellsInRow < rec.U8(94) && t->spannedRows[static_cast<size_t>(t->cellsInRow)] > 0) AddEmptyCell(*this, *t);
  TakeRow(*this, *t);
  const int32_t column = t->cellsInRow;
  if (firstRow && column < kMaxColumns) ColumnWidth(*this, rec, column);
  if (!t->full && column < (firstRow ? kMaxColumns : rec.U8(94))) t->backgrounds.push_back(BackgroundValue(*this, t->rowBackground));
  // A cell lined on all four sides by its style draws the table with lines (its cells share one width).
  if (HasAttr("STYLE"))
    if (const int32_t lines = CssBorderPixels(Attr("STYLE")); lines > rec.U8(92)) rec.SetU8(92, static_cast<uint8_t>(lines));
  states.PushTag(ekCell);
  StartCellParagraph(1);
  t->cellOpen = true;
  t->cellStart = markup.size();
  // A cell over several columns is followed by empty cells; one over several rows covers its column in
  // the rows below.
  const int32_t colspan = AttrInt("COLSPAN", 1, 1, kMaxSpan);
  const int32_t rowspan = AttrInt("ROWSPAN", 1, 1, kMaxRows);
  for (int32_t k = 0; k < colspan && column + k < kMaxColumns; ++k) {
    int32_t& covered = t->spannedRows[static_cast<size_t>(column + k)];
    covered = std::max(covered, rowspan);
  }
  t->pendingSpan = colspan - 1;
}

void HtmlReader::TableCellEnd() {
  pos = std::max(pos, tagEnd);
  HtmlObjectWork::Table* t = OpenTable(*this);
  if (!t || Work(*this).skippedTables > 0) return;
  if (t->marked) {
    // Cells beyond those the marker announced run on in the last one.
    if (t->expected <= 0) return;
    markup += "<T>";
    paraChars = -1;
    --t->expected;
    return;
  }
  CellEnd(*this, *t);
}

void HtmlReader::TableEnd() {
  pos = std::max(pos, tagEnd);
  HtmlObjectWork& w = Work(*this);
  if (w.skippedTables > 0) {
    --w.skippedTables;
    return;
  }
  if (w.tables.empty()) return;
  HtmlObjectWork::Table& t = w.tables.back();
  TKDXrecord& rec = t.table->Record();
  if (!t.marked) {
    RowEnd(*this, t);
    if (rec.U8(93) == 0 && rec.U8(94) > 0) rec.SetU8(93, 1);
  }
  for (int32_t k = 0; k < t.expected; ++k) markup += "<Z S1 ><patchm><T>";
  states.PopTag(ekTable);
  if (!t.marked && (rec.U8(93) == 0 || rec.U8(94) == 0)) {
    markup += "<T>";
    rec.SetU8(93, 1);
    rec.SetU8(94, 1);
    t.backgrounds.assign(1, -1);
  }
  StoreBackgrounds(t);
  w.tables.pop_back();
  paraChars = -1;
  if (w.tables.empty()) StartCellParagraph(0);
}

void HtmlReader::LegacyTable() {
  pos = std::max(pos, tagEnd);
  if (!doc || !markedExport || !MayMakeObject(*this)) return;
  HtmlObjectWork& w = Work(*this);
  TKDXoggetto* t = NewObject(*doc, tabellaHtml);
  TKDXrecord& rec = t->Record();
  const int32_t rows = AttrInt("R", 1, 1, kMaxRows), columns = AttrInt("C", 1, 1, kMaxColumns);
  if (!TakeCell(*this, rows * columns)) {
    delete t;
    return;
  }
  rec.SetU8(93, static_cast<uint8_t>(rows));
  rec.SetU8(94, static_cast<uint8_t>(columns));
  for (int k = 0; k < columns; ++k) {
    rec.SetI16(97 + 2 * k, static_cast<int16_t>(AttrInt("W" + std::to_string(k), 30, 0, 32767)));
    rec.SetU8(5 + k, static_cast<uint8_t>(AttrInt("P" + std::to_string(k), 0, 0, 2)));
  }
  rec.SetU8(92, 1);
  t->SetFirstStreamText(std::string(static_cast<size_t>(rows * columns) * 4, '\xFF'));
  if (paraChars != 0) StartParagraph();
  AppendObject(*this, *t);
  w.legacyTable = t;
}

void HtmlReader::CloseOpenTables() {
  if (!objectWork) return;
  objectWork->skippedTables = 0;
  while (!objectWork->tables.empty()) TableEnd();
}

void HtmlReader::RepairTableMarkup(std::string& text) { text = vellum::RepairTableMarkup(text, doc); }

}  // namespace vellum

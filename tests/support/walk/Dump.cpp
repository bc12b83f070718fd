#include "support/walk/Dump.h"

#include <algorithm>
#include <optional>
#include <sstream>
#include <vector>

#include "document/FrameSetHtml.h"
#include "document/protection/PagePasswords.h"
#include "document/protection/ProtectedContent.h"
#include "views/objects/ImageAreas.h"

namespace walk {

std::string CanonicalFrameLayout(std::string layout, int32_t recordSize) {
  if (recordSize < 8 || recordSize > 4096) return layout;
  auto get = [&](size_t at) {
    uint32_t v = 0;
    for (int b = 3; b >= 0; --b) v = (v << 8) | uint8_t(layout[at + size_t(b)]);
    return int32_t(v);
  };
  auto put = [&](size_t at, int32_t v) {
    for (int b = 0; b < 4; ++b) layout[at + size_t(b)] = char((uint32_t(v) >> (8 * b)) & 0xFF);
  };
  std::map<int32_t, int32_t> renumbered;
  for (size_t at = 0; at + size_t(recordSize) <= layout.size(); at += size_t(recordSize)) {
    const int32_t own = get(at), parent = get(at + 4);
    const auto mine = renumbered.emplace(own, int32_t(renumbered.size() + 1)).first;
    put(at, mine->second);
    if (const auto p = renumbered.find(parent); parent != -1 && p != renumbered.end()) put(at + 4, p->second);
    if (recordSize >= 38 && layout[at + 32] != 0) put(at + 34, -1);
  }
  return layout;
}

std::string CanonicalCellBlock(std::string block) {
  if (block.size() % 4 != 0) return block;
  while (block.size() >= 4 && block.compare(block.size() - 4, 4, "\xff\xff\xff\xff") == 0) block.resize(block.size() - 4);
  return block;
}

std::string Dump(const vellum::TKDXset& doc, bool textOnly, const LiveParts* live) {
  auto looseText = [](const std::string& markup) {
    std::string out;
    for (size_t i = 0; i < markup.size(); ++i) {
      // Bytes of value 3 fill the place of a format tag that storing found equal to the one before it.
      if (markup[i] == '\x03') continue;
      if (markup[i] != '<') {
        out += markup[i];
        continue;
      }
      const size_t end = markup.find('>', i);
      if (end == std::string::npos) break;
      const std::string tag = markup.substr(i, end - i + 1);
      if (tag.rfind("<$", 0) == 0 || tag == "<%>") out += tag;
      i = end;
    }
    return out;
  };
  std::ostringstream out;
  for (int kind = 0; kind < vellum::kKindListCount; ++kind) {
    const int count = doc.ObjectCount(kind);
    const vellum::StreamFields fields = vellum::StreamFieldsOfKind(kind);
    for (int i = 0; i < count; ++i) {
      const vellum::TKDXoggetto* o = doc.GetObject(kind, i);
      out << kind << ':' << i;
      if (!o || o->IsDeleted()) {
        out << " -\n";
        continue;
      }
      std::vector<uint8_t> rec(vellum::kRecordBytes);
      o->Record().CopyTo(rec.data(), int(rec.size()));
      int size = vellum::RecordSizeOfKind(kind);
      if (size <= 0 || size > vellum::kRecordBytes) size = vellum::kRecordBytes;
      rec.resize(size_t(size));
      auto blank = [&](int at, int n) {
        for (int b = at; b >= 0 && b < at + n && b < size; ++b) rec[size_t(b)] = 0;
      };
      // A protected page is held plain in memory once shown (its password byte raised by 128) and
      // enciphered in the file: it is given plain, with the password its document's list holds.
      std::optional<std::string> plain;
      if (kind == vellum::testoHtml && size > 194 && rec[194] >= 1 && rec[194] <= 127) {
        vellum::TMemoryStream cipher;
        std::vector<uint8_t> bytes;
        const std::string password = vellum::ReadPagePassword(rec[194], doc);
        if (!password.empty() && o->CopyFirstStreamTo(cipher) &&
            vellum::DecodeProtectedBytes(reinterpret_cast<const uint8_t*>(cipher.AsString().data()), cipher.AsString().size(), password, bytes)) {
          plain = std::string(bytes.begin(), bytes.end());
          rec[194] = uint8_t(rec[194] + 128);
        }
      }
      // A placed picture's empty area slots: an entry whose link is -1 holds no area, whatever follows it
      // (the book as first written leaves it all 0xFF, the editor writes zeros there).
      if (kind == vellum::immagineNew)
        for (int e = 0; e < vellum::kMaxAreas; ++e) {
          const int at = vellum::kAreaTableOffset + e * vellum::kAreaEntryBytes;
          if (at + vellum::kAreaEntryBytes <= size && rec[size_t(at)] == 0xFF && rec[size_t(at) + 1] == 0xFF &&
              rec[size_t(at) + 2] == 0xFF && rec[size_t(at) + 3] == 0xFF)
            std::fill(rec.begin() + at + 4, rec.begin() + at + vellum::kAreaEntryBytes, uint8_t(0));
        }
      // A picture's width and height are set when the picture is first loaded (a save loads it), which
      // no step undoes: the state undoing returns to is compared without them.
      if (textOnly && kind == vellum::immagine) blank(85, 4);
      std::string pictureSize;
      if (live && kind == vellum::immagine && size >= 89) {
        static const char* hx = "0123456789abcdef";
        for (int b = 85; b < 89; ++b) pictureSize += {hx[rec[size_t(b)] >> 4], hx[rec[size_t(b)] & 15]};
        blank(85, 4);
      }
      const bool shownPage = live && kind == vellum::testoHtml && live->shown.count(i);
      // Storing a page marks its record (stored, version) and names it after its title.
      if (live && kind == vellum::testoHtml) blank(195, 5);
      blank(fields.pos1, 4);
      blank(fields.len1, fields.len1IsInt16 ? 2 : 4);
      blank(fields.pos2, 4);
      blank(fields.len2, 4);
      if (!shownPage) out << " name=" << o->GetName();
      if (!pictureSize.empty()) out << " size=" << pictureSize;
      const bool page = textOnly && kind == vellum::testoHtml;
      if (page) {
        out << " status=" << int(o->Status());
      } else {
        out << " record=";
        static const char* hex = "0123456789abcdef";
        for (uint8_t b : rec) out << hex[b >> 4] << hex[b & 15];
      }
      // The content wherever it lies: in memory, in the document's file or (a picture or file not yet
      // stored) in the file it was taken from.
      vellum::TMemoryStream first;
      auto withoutFillers = [](std::string text) {
        text.erase(std::remove(text.begin(), text.end(), '\x03'), text.end());
        return text;
      };
      const bool readable = plain || o->CopyFirstStreamTo(first);
      if (plain) first.WriteBuffer(plain->data(), int64_t(plain->size()));
      if (shownPage) out << " shown=" << withoutFillers(live->shown.at(i));
      else if (!readable) out << " first=<unreadable>";
      else if (page) out << " text=" << looseText(first.AsString());
      else if (live && kind == vellum::testoHtml) out << " first=" << withoutFillers(first.AsString());
      // Frames made, moved or removed with the mouse in the frame-set editor have no undo step: the state
      // undoing returns to is compared without the frames' layout.
      else if (first.Size() > 0 && kind == vellum::mappaFrame && textOnly)
        out << " first=(frame layout)";
      else if (first.Size() > 0 && kind == vellum::mappaFrame)
        out << " first=" << first.AsString().size() << ':'
            << CanonicalFrameLayout(first.AsString(), o->Record().I32(vellum::kFrameLayoutRecordSizeField));
      else if (kind == vellum::tabellaHtml) {
        if (const std::string cells = CanonicalCellBlock(first.AsString()); !cells.empty()) out << " cells=" << cells;
      } else if (first.Size() > 0) {
        // Storing a page blanks a format tag that repeats the one before it with fillers, and a page
        // stored again unchanged drops them (its box never reads them): they are no part of its text.
        const std::string text = kind == vellum::testoHtml ? withoutFillers(first.AsString()) : first.AsString();
        out << " first=" << text.size() << ':' << text;
      }
      if (o->SecondStream()) out << " second=" << o->SecondStream()->AsString();
      out << '\n';
    }
  }
  return out.str();
}

std::string ObjectLine(const vellum::TKDXoggetto& o) {
  const int kind = o.Kind();
  std::vector<uint8_t> rec(vellum::kRecordBytes);
  o.Record().CopyTo(rec.data(), int(rec.size()));
  int size = vellum::RecordSizeOfKind(kind);
  if (size <= 0 || size > vellum::kRecordBytes) size = vellum::kRecordBytes;
  rec.resize(size_t(size));
  const vellum::StreamFields fields = vellum::StreamFieldsOfKind(kind);
  auto blank = [&](int at, int n) {
    for (int b = at; b >= 0 && b < at + n && b < size; ++b) rec[size_t(b)] = 0;
  };
  blank(fields.pos1, 4);
  blank(fields.len1, fields.len1IsInt16 ? 2 : 4);
  blank(fields.pos2, 4);
  blank(fields.len2, 4);
  std::ostringstream out;
  static const char* hex = "0123456789abcdef";
  out << kind << " status=" << int(o.Status()) << " name=" << o.GetName() << " record=";
  for (uint8_t b : rec) out << hex[b >> 4] << hex[b & 15];
  vellum::TMemoryStream first;
  if (o.CopyFirstStreamTo(first) && first.Size() > 0) {
    // (A block of transparent cells holds what no block holds, as in Dump.)
    if (kind == vellum::tabellaHtml) {
      if (const std::string cells = CanonicalCellBlock(first.AsString()); !cells.empty()) out << " cells=" << cells;
    } else {
      out << " first=" << first.AsString().size() << ':' << first.AsString();
    }
  }
  if (o.SecondStream()) out << " second=" << o.SecondStream()->AsString();
  return out.str();
}

namespace {

// The name a dump line gives its object (" name=" up to the next field), and where it stands.
std::optional<std::pair<size_t, size_t>> NameIn(const std::string& line) {
  const size_t at = line.find(" name=");
  if (at == std::string::npos) return std::nullopt;
  const size_t from = at + 6;
  size_t end = line.size();
  for (const char* next : {" status=", " record=", " size="})
    if (const size_t n = line.find(next, from); n != std::string::npos) end = std::min(end, n);
  return std::make_pair(from, end - from);
}

// A page still titled "Untitled N" takes its title from the first words of its text when it is stored:
// `line`, the same page after it was stored, gets the reference's title back when its own is made of
// words of its text.
std::string TitledAsBefore(const std::string& line, const std::string& reference) {
  if (line.rfind(std::to_string(int(vellum::testoHtml)) + ":", 0) != 0) return line;
  const auto mine = NameIn(line), theirs = NameIn(reference);
  if (!mine || !theirs) return line;
  const std::string was = reference.substr(theirs->first, theirs->second), now = line.substr(mine->first, mine->second);
  if (was == now || was.rfind("Untitled", 0) != 0 || now.empty()) return line;
  const std::string text = line.substr(mine->first + mine->second);
  std::istringstream words(now);
  for (std::string word; words >> word;)
    if (text.find(word) == std::string::npos) return line;
  return line.substr(0, mine->first) + was + text;
}

}  // namespace

std::string ObjectsHeldBy(const std::string& reference, const std::string& dump) {
  std::map<std::string, std::string> held;
  std::istringstream in(reference);
  for (std::string line; std::getline(in, line);)
    if (const size_t space = line.find(' '); space != std::string::npos && line.compare(space, std::string::npos, " -") != 0)
      held.emplace(line.substr(0, space), line);
  std::string out;
  std::istringstream lines(dump);
  for (std::string line; std::getline(lines, line);)
    if (const auto ref = held.find(line.substr(0, line.find(' '))); ref != held.end()) out += TitledAsBefore(line, ref->second) + '\n';
  return out;
}

std::string InSlotsOf(const std::string& dump, const std::string& like) {
  struct Entry {
    std::string key, rest;  // "kind:index" and the rest of its lines
  };
  // The dump's objects in order: an object's line begins with the slot that comes next (a content with
  // line breaks, a picture's bytes, goes on over further lines); lines before the first slot stay as they are.
  auto entries = [](const std::string& text, std::string& preamble) {
    std::vector<Entry> out;
    std::istringstream in(text);
    int kind = -1, index = -1;
    for (std::string line; std::getline(in, line);) {
      const size_t colon = line.find(':'), space = line.find(' ');
      bool starts = false;
      if (colon != std::string::npos && space != std::string::npos && colon < space && colon > 0) {
        const std::string k = line.substr(0, colon), i = line.substr(colon + 1, space - colon - 1);
        const bool digits = !k.empty() && !i.empty() && std::all_of(k.begin(), k.end(), ::isdigit) && std::all_of(i.begin(), i.end(), ::isdigit);
        if (digits && k.size() < 4 && i.size() < 9) {
          const int kk = std::stoi(k), ii = std::stoi(i);
          if ((kk == kind && ii == index + 1) || (kk > kind && ii == 0)) {
            kind = kk;
            index = ii;
            starts = true;
          }
        }
      }
      if (starts) out.push_back({line.substr(0, space), line.substr(space) + '\n'});
      else if (out.empty()) preamble += line + '\n';
      else out.back().rest += line + '\n';
    }
    return out;
  };
  auto markers = [](const std::string& rest) {
    std::vector<std::pair<size_t, uint32_t>> out;  // place of the hex digits, the number
    for (size_t at = rest.find("<$"); at != std::string::npos; at = rest.find("<$", at + 2)) {
      if (at + 11 > rest.size() || rest[at + 10] != '>') continue;
      const std::string hex = rest.substr(at + 2, 8);
      if (!std::all_of(hex.begin(), hex.end(), ::isxdigit)) continue;
      out.emplace_back(at + 2, uint32_t(std::stoul(hex, nullptr, 16)));
    }
    return out;
  };
  auto keyOf = [](uint32_t number) { return std::to_string(number >> 24) + ":" + std::to_string(number & 0xFFFFFF); };
  auto isPage = [](const std::string& key) { return key.rfind("0:", 0) == 0; };
  std::string preamble, unused;
  std::vector<Entry> mine = entries(dump, preamble);
  const std::vector<Entry> theirs = entries(like, unused);
  std::map<std::string, std::string> mineAt, theirsAt;
  for (const Entry& e : mine) mineAt[e.key] = e.rest;
  for (const Entry& e : theirs) theirsAt[e.key] = e.rest;
  // Where each object went: from the markers of the pages both dumps hold.
  std::map<uint32_t, uint32_t> moved, back;
  for (const Entry& e : mine) {
    if (!isPage(e.key) || !theirsAt.count(e.key)) continue;
    const auto a = markers(e.rest), b = markers(theirsAt.at(e.key));
    if (a.size() != b.size()) continue;
    for (size_t k = 0; k < a.size(); ++k) {
      const uint32_t from = a[k].second, to = b[k].second;
      if (from == to || (from >> 24) != (to >> 24) || (from >> 24) == 0) continue;
      const auto was = mineAt.find(keyOf(from)), is = theirsAt.find(keyOf(to));
      if (was == mineAt.end() || is == theirsAt.end() || !mineAt.count(keyOf(to)) || was->second != is->second) continue;
      if ((moved.count(from) && moved.at(from) != to) || (back.count(to) && back.at(to) != from)) return dump;  // no one way
      moved[from] = to;
      back[to] = from;
    }
  }
  if (moved.empty()) return dump;
  // A slot an object moved into held nothing in this dump unless another moved object left it.
  std::map<std::string, std::string> placed;
  for (const auto& [from, to] : moved) {
    placed[keyOf(to)] = mineAt.at(keyOf(from));
    if (!moved.count(to) && mineAt.at(keyOf(to)) != " -\n") return dump;
  }
  for (const auto& [from, to] : moved)
    if (!back.count(from)) placed[keyOf(from)] = " -\n";
  static const char* hex = "0123456789abcdef";
  std::string out = preamble;
  for (Entry& e : mine) {
    if (const auto p = placed.find(e.key); p != placed.end()) e.rest = p->second;
    if (isPage(e.key))
      for (const auto& [at, number] : markers(e.rest))
        if (const auto m = moved.find(number); m != moved.end())
          for (int d = 0; d < 8; ++d) e.rest[at + size_t(d)] = hex[(m->second >> (28 - 4 * d)) & 15];
    out += e.key + e.rest;
  }
  return out;
}

std::string ForUndoCompare(const std::string& reference, const std::string& dump, bool framesOut) {
  std::map<std::string, bool> unsized;  // objects held by the reference: whether it had no size yet
  std::istringstream in(reference);
  for (std::string line; std::getline(in, line);) {
    const size_t space = line.find(' ');
    if (space == std::string::npos || line.compare(space, std::string::npos, " -") == 0) continue;
    unsized[line.substr(0, space)] = line.find(" size=00000000") != std::string::npos || line.find(" size=ffffffff") != std::string::npos;
  }
  const std::string frames = std::to_string(vellum::mappaFrame) + ":";
  std::string out;
  std::istringstream lines(dump);
  for (std::string line; std::getline(lines, line);) {
    const auto held = unsized.find(line.substr(0, line.find(' ')));
    if (held == unsized.end()) continue;
    if (held->second)
      if (const size_t at = line.find(" size="); at != std::string::npos) line.erase(at, 14);
    if (framesOut && line.rfind(frames, 0) == 0)
      if (const size_t at = line.find(" first="); at != std::string::npos) line = line.substr(0, at) + " first=(frame layout)";
    out += line + '\n';
  }
  return out;
}

std::string MeasuredLater(const std::string& held, const std::string& file) {
  const std::string picture = std::to_string(vellum::immagine) + ":";
  std::map<std::string, std::string> unmeasured;  // picture slot -> its size bytes as the file holds them
  auto sizeAt = [](const std::string& line) {
    const size_t at = line.find(" record=");
    return at == std::string::npos || line.size() < at + 8 + 178 ? std::string::npos : at + 8 + 170;
  };
  std::istringstream in(file);
  for (std::string line; std::getline(in, line);)
    if (const size_t at = sizeAt(line); line.rfind(picture, 0) == 0 && at != std::string::npos)
      if (const std::string size = line.substr(at, 8); size == "ffffffff" || size == "00000000")
        unmeasured[line.substr(0, line.find(' '))] = size;
  std::string out;
  std::istringstream lines(held);
  for (std::string line; std::getline(lines, line);) {
    if (const auto u = unmeasured.find(line.substr(0, line.find(' '))); u != unmeasured.end())
      if (const size_t at = sizeAt(line); at != std::string::npos) line.replace(at, 8, u->second);
    out += line + '\n';
  }
  return out;
}

QString FirstDifference(const std::string& a, const std::string& b) {
  std::istringstream sa(a), sb(b);
  std::string la, lb;
  for (int line = 1;; ++line) {
    const bool ga = bool(std::getline(sa, la)), gb = bool(std::getline(sb, lb));
    if (!ga && !gb) return {};
    if (!ga || !gb || la != lb) {
      // The line's start (the object) and the stretch around the first character that differs.
      size_t at = 0;
      while (at < la.size() && at < lb.size() && la[at] == lb[at]) ++at;
      const size_t from = at > 80 ? at - 80 : 0;
      auto cut = [&](const std::string& s) {
        return QString::fromLatin1((s.substr(0, s.find(' ')) + " ..." + s.substr(std::min(from, s.size()), 240)).c_str());
      };
      return QString("line %1, column %2:\n  held: %3\n  read: %4").arg(line).arg(at).arg(ga ? cut(la) : "<end>").arg(gb ? cut(lb) : "<end>");
    }
  }
}

}  // namespace walk

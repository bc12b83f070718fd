// Frame layouts as plain nodes: bounded reading and the HTML frameset writer.
#include "document/TNonVisCornice.h"

#include "common/HexText.h"
#include "document/TKDXset.h"

namespace vellum {

namespace {

// Reads a tree of frame records from a stream and writes it out as nested HTML framesets. The
// stream holds a node before its descendants, and the parent ids decide where each record belongs.
// Writing walks the same tree: a node with children becomes a FRAMESET around them, a leaf becomes
// a FRAME. Output passes through one helper that also adds to the byte count, so the two stay in
// step.
void Put(TStream& out, const std::string& text, int32_t& byteCount) {
  out.WriteBytes(text);
  byteCount += static_cast<int32_t>(text.size());
}

// Frame names are typed by users: quotes and markup characters must not end the attribute.
std::string AttributeText(const std::string& s) {
  std::string r;
  for (char c : s) {
    switch (c) {
      case '"': r += "&quot;"; break;
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      default: r += c;
    }
  }
  return r;
}

// Gives one entry of the ROWS or COLS list, such as "30%", "120" or "*". An unknown size kind
// gives an empty entry, but its comma is still written.
std::string ChildSize(const TFrameRecord& r) {
  switch (r.SizeKind()) {
    case szPercent: return std::to_string(r.Percent()) + "%";
    case szPixels: return std::to_string(r.Pixels());
    case szRest: return "*";
    default: return {};
  }
}

}  // namespace

// The owner takes ownership through a unique_ptr, so a node with an owner must be created with new
// and must not be deleted by anyone else.
TNonVisCornice::TNonVisCornice(TNonVisCornice* owner) : parent_(owner) {
  if (owner) {
    Document = owner->Document;
    owner->children_.emplace_back(this);
  }
}

TNonVisCornice::~TNonVisCornice() {
  while (!children_.empty()) {
    children_.back()->parent_ = nullptr;
    children_.pop_back();
  }
}

bool TNonVisCornice::LoadFromStream(TStream& stream, int32_t recordSize) {
  FrameRecordReader reader(stream, recordSize);
  if (!reader.ReadOver(Record)) return false;
  ReadChildren(reader, 1);
  return true;
}

// A record with another parent ends the loop and is left for the levels above. With records 1, 2
// (parent 1), 3 (parent 2) and 4 (parent 1), node 2 takes 3, then 4 ends its loop and is taken by
// 1. The depth limit bounds the recursion on outside data.
void TNonVisCornice::ReadChildren(FrameRecordReader& reader, int depth) {
  if (depth >= kMaxFrameDepth) return;
  while (reader.NextIsChildOf(Record.OwnId())) {
    auto* child = new TNonVisCornice(this);
    if (!reader.ReadOver(child->Record)) {
      // The failed child is the last one added, so this frees just that node; siblings already
      // read stay.
      children_.pop_back();
      return;
    }
    child->ReadChildren(reader, depth + 1);
  }
}

void TNonVisCornice::WriteHtml(TStream& out, FrameHtmlTargets* converter, int32_t& byteCount,
                               std::vector<TKDXoggetto*>* objects) const {
  if (!children_.empty()) {
    std::string head = "<FRAMESET ";
    // The top frameset, whose parent id is -1, is written without a name.
    if (Record.ParentId() != -1) head += "NAME=\"" + AttributeText(Record.Name()) + "\" ";
    switch (Record.SplitKind()) {
      case 1: case 4: case 5: head += "ROWS="; break;
      case 0: case 2: case 3: head += "COLS="; break;
      default: break;
    }
    for (size_t i = 0; i < children_.size(); ++i) {
      if (i > 0) head += ",";
      head += ChildSize(children_[i]->Record);
    }
    const std::string bar = std::to_string(Record.BarWidth());
    head += " BORDER=" + bar + " FRAMESPACING=" + bar + " >\r\n";
    Put(out, head, byteCount);
    for (const auto& c : children_) c->WriteHtml(out, converter, byteCount, objects);
    Put(out, "</FRAMESET>\r\n", byteCount);
    return;
  }
  std::string frame = "<FRAME NAME=\"" + AttributeText(Record.Name()) + "\" SRC=\"";
  if (converter) {
    // Only the low 24 bits are the page index: 0x01000005 looks up page 5. Without a converter the
    // full value is written, here as $01000005. A page that is not found leaves SRC empty.
    TKDXoggetto* page = Document ? Document->GetObject(testoHtml, Record.Page() & 0xFFFFFF) : nullptr;
    if (page) {
      frame += AttributeText(converter->TargetFileName(*page, 1));
      if (objects) objects->push_back(page);
    }
  } else {
    frame += "$" + IntToHexDigits(static_cast<uint32_t>(Record.Page()), 8);
  }
  // Both forms start with the quote that closes SRC.
  frame += Record.Scroll() ? "\" SCROLLING=auto " : "\" SCROLLING=no ";
  if (!Record.Border()) frame += "FRAMEBORDER=no ";
  frame += Record.Resizable() ? ">\r\n" : "NORESIZE>\r\n";
  Put(out, frame, byteCount);
}

}  // namespace vellum

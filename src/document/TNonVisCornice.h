// A frame layout read into plain nodes (no controls), and its HTML frameset.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/TFrameRecord.h"
#include "platform/Streams.h"

namespace vellum {

class TKDXoggetto;
class TKDXset;

// What the HTML frameset writer asks of an HTML export: the file name a page is exported under
// (mode 1: the name used as the target of a link from another exported page).
class FrameHtmlTargets {
 public:
  virtual ~FrameHtmlTargets() = default;
  virtual std::string TargetFileName(TKDXoggetto& object, int mode) = 0;
};

class TNonVisCornice {
 public:
  // Joins the owner's children when there is an owner; the document is copied from it.
  explicit TNonVisCornice(TNonVisCornice* owner = nullptr);
  // Children are freed last first.
  ~TNonVisCornice();
  TNonVisCornice(const TNonVisCornice&) = delete;
  TNonVisCornice& operator=(const TNonVisCornice&) = delete;

  TNonVisCornice* Parent() const { return parent_; }
  const std::vector<std::unique_ptr<TNonVisCornice>>& Children() const { return children_; }
  TKDXset* Document = nullptr;  // for page lookups; set on the top node, copied to every child
  TFrameRecord Record;

  // Reads this node's record and, depth first, the records of its descendants (records whose parent id
  // names the node that is being read). The stream is outside bytes: see FrameRecordReader. False when
  // not even this node's record could be read.
  bool LoadFromStream(TStream& stream, int32_t recordSize);

  // Writes the frameset (a node with children) or the frame (a leaf) and what lies below. With a
  // converter the frames' sources are the exported pages' file names and each page is added to objects
  // when given; without, "$" and the page number in 8 hexadecimal digits. byteCount grows by every byte
  // written.
  void WriteHtml(TStream& out, FrameHtmlTargets* converter, int32_t& byteCount,
                 std::vector<TKDXoggetto*>* objects) const;

 private:
  void ReadChildren(FrameRecordReader& reader, int depth);

  TNonVisCornice* parent_ = nullptr;
  std::vector<std::unique_ptr<TNonVisCornice>> children_;
};

}  // namespace vellum

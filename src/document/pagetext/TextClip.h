// The text clip: a piece of text with every document object it needs, in the program's own serialised
// form, and what the objects of a clip become in the document that takes it.
#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "document/TKDXoggetto.h"
#include "platform/Streams.h"

namespace vellum {

class TKDXset;
class TKDXtesto;

constexpr int32_t kTextClipVersion = 1;
constexpr int32_t kPictureClipVersion = 3;
// Record offsets of the placed picture's area links, which a clip renumbers.
constexpr int kAreaReferences = 73;  // + 16 x area
constexpr int kAreaCount = 30;
// The paragraphs of a picture clip: one paragraph holding inline object 1.
extern const char kPictureClipMarkup[];

// One object of a clip with the number it had where it was copied: a link's page reference or an
// inline object's view index (-1: it had no view); unused for referenced objects.
struct ClipEntry {
  int32_t kind = 0;
  int32_t oldNumber = -1;
  std::unique_ptr<TKDXoggetto> object;
};

struct TextClip {
  int32_t version = 0;
  std::vector<ClipEntry> links;       // links, special links and link markers of the page
  std::vector<ClipEntry> referenced;  // pictures, click maps and paragraph styles of the document
  std::vector<ClipEntry> inlines;     // objects that sit in the text
  int32_t paragraphCount = 0;
  std::string markup;                 // the paragraphs' markup with its closing 0 byte
};

// An object the writer puts into a clip, with its number (page reference or view index).
struct ClipOut {
  TKDXoggetto* object = nullptr;
  int32_t number = -1;
};

// Everything of a clip before its paragraphs: version, the three object lists.
void WriteClipObjects(TStream& s, int32_t version, const std::vector<ClipOut>& links,
                      const std::vector<TKDXoggetto*>& referenced, const std::vector<ClipOut>& inlines);

enum class ClipReadStatus {
  Ok,
  Ignored,  // empty, or a version other than 1 and 3: nothing happens and nothing is shown
  Damaged,  // the message tells what; nothing of the clip may be used
};

// Reads a whole clip from the stream's position into clip; the objects get owner as their document but
// are not entered in its lists. The bytes come from outside: every count and length is checked against
// what is there, an entry of an unexpected kind or one that counts as deleted ends the reading, and the
// markup must end with its 0 byte. Bytes after that 0 byte are not read.
ClipReadStatus ReadTextClip(TStream& s, TKDXset* owner, TextClip& clip, std::string& message);

// Old and new numbers of the objects a clip brought in, for renumbering what refers to them.
class ClipNumbers {
 public:
  void Add(int32_t oldNumber, int32_t newNumber);
  // A negative number and a number the clip did not bring stay as they are.
  int32_t RemapClipNumber(int32_t n) const;
  // The image index of a record field renumbered as object 0x05000000 + index (negative: none).
  int32_t RemapImageIndex(int32_t index) const;
  const std::vector<int32_t>& Old() const { return old_; }
  const std::vector<int32_t>& New() const { return new_; }

 private:
  std::vector<int32_t> old_, new_;
};

// The clip's links become page-local objects of the page text's main copy (it owns them from then on);
// special links' targets and link markers' references are renumbered to the new objects.
void MergeClipLinks(TextClip& clip, TKDXtesto& mainCopy, ClipNumbers& numbers);
// Pictures, click maps and styles: an equal live object of the document is used, else the object is
// appended to its list. Answers whether a style was appended.
bool MergeClipReferenced(TextClip& clip, TKDXset& document, ClipNumbers& numbers);
// The references an inline object holds to objects the clip brought are renumbered. A placed picture
// without a picture object may name its picture file by the attribute "externalfile": only a regular,
// readable file of that bare name in the work folder counts, and it gives the picture's sizes.
void RenumberClipInline(TKDXoggetto& object, const ClipNumbers& numbers, const std::string& workFolder);

// The objects the inline objects of a full clip need, by kind: links reached from their references
// (followed through chains of special links, each once) and the pictures they show.
struct ClipNeeds {
  std::vector<TKDXoggetto*> links;
  std::vector<TKDXoggetto*> pictures;
  TKDXoggetto* firstPicture = nullptr;  // the picture a copy also puts on the clipboard
};
// Adds to needs the objects reached from the special links already in needs.links, then those of every
// inline object; page resolves references (a page-local reference or an object number).
void CollectClipNeeds(const std::vector<TKDXoggetto*>& inlines, const TKDXtesto& page, ClipNeeds& needs);

// The picture clip of a picture object (kind 5) or of a placed picture (kind 16) shown on page (nullptr
// when it has no view: it then carries no links). loadedFile is the file of a placed picture's loaded
// picture when it has no picture object. Answers false for any other kind.
bool WritePictureClip(TKDXoggetto& object, const TKDXtesto* page, TStream& s, const std::string& loadedFile = {});

}  // namespace vellum

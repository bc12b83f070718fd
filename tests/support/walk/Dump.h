// The checks' view of an e-book: a canonical dump of what it holds, and the forms two dumps are compared in
// (after an undo, against a saved file), with the first difference for a message.
#pragma once
#include <QString>
#include <cstdint>
#include <map>
#include <string>

#include "document/TKDXset.h"
#include "document/TKDXoggetto.h"

namespace walk {

// A frame layout's records with the frames' identities numbered in the order they come, and no page on a
// divided frame. The identities only tie a frame to its parent within one layout: the window gives every
// frame it builds a fresh one and writes those, so storing a layout again renumbers its frames without
// changing what it holds. A divided frame shows its children, never a page: the window writes none for
// it, where a layout written elsewhere may name one.
std::string CanonicalFrameLayout(std::string layout, int32_t recordSize);

// A table's block of cell backgrounds without the transparent cells at its end: a block shorter than the
// table leaves the rest transparent, so the table as first written (no block) and as the editor stores it
// again (a transparent entry for every cell) hold the same.
std::string CanonicalCellBlock(std::string block);

// What the e-book holds, in one text: every object of every kind in its slot (deleted slots as such),
// with its status, name, record (without the places of its content in the file, which differ between a
// document in memory and one read back) and contents. Two documents with the same dump hold the same
// e-book. A page's text is given whole, or, with `textOnly`, as its characters, object markers and link
// ends without the other tags (how the editor writes a paragraph's formats back may differ from how the
// file had it), and without its record.
//
// Live: the e-book as it stands while pages are being edited, for comparing two moments of one walk.
// Pages shown in a text box (`shown`: page index -> what the box would write) give that text instead of
// the document's, and no name or store marks (set when a page is stored); a page's text keeps its
// formats; a picture's width and height come apart from its record as " size=" (set when it is first
// loaded).
struct LiveParts {
  std::map<int, std::string> shown;
};
std::string Dump(const vellum::TKDXset& doc, bool textOnly = false, const LiveParts* live = nullptr);

// One object as a dump line gives it (without its slot): status, name, record without the places of
// its content, and its contents; for the objects a page being edited holds privately (its links and
// inline objects), which reach the document only when the page is stored.
std::string ObjectLine(const vellum::TKDXoggetto& o);

// The lines of a dump for the objects that `reference` (a dump too) holds; the slots it has free or not at
// all are left out. Undo takes back what a step did to the text and the objects, while an object the step
// made (a link the selection became) stays in its list, referred to by nothing once its text is undone.
// A page the reference has still titled "Untitled N" keeps that title where the dump has it titled with
// words of its text: storing a page titles it so, and undoing does not take that back.
std::string ObjectsHeldBy(const std::string& reference, const std::string& dump);

// `dump` with the objects that storing a page moved put back in the slots `like` (a dump too) has them in.
// Storing a page (leaving it, closing the window, undoing everything) registers the objects its text
// names anew, each in the first free slot of its kind: a page stored unchanged moves an object that
// stands behind a free slot into that slot, and its marker with it. An object is taken to have moved
// where a page's text names it at the place where the same page in `like` names another slot of the same
// kind, and that slot in `like` holds what the object holds; the slot it left must be one `like` has free
// (or one another moved object took). Anything else stays as it is, to be seen by the comparison.
std::string InSlotsOf(const std::string& dump, const std::string& like);

// A live dump (Dump with LiveParts) for comparing with `reference`, an earlier live dump of the same walk
// that undoing has returned to: only the objects the reference holds (an object a step made stays in its
// list once nothing refers to it), without a picture's size where the reference had none yet (it is set
// when the picture is first loaded, which no step undoes) and, with `framesOut`, without the frames'
// layout (frames split or moved by the mouse have no undo step).
std::string ForUndoCompare(const std::string& reference, const std::string& dump, bool framesOut);

// A dump (Dump, not live) of the e-book held for comparing with `file`, the dump of a file it was saved
// to: a picture the file holds unmeasured is compared without the size the program measured since (a
// step that saves first and then goes on, an export, may load the picture after the save).
std::string MeasuredLater(const std::string& held, const std::string& file);

// The first line where two dumps differ, both sides, for a message.
QString FirstDifference(const std::string& a, const std::string& b);

}  // namespace walk

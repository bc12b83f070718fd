// The records of the inline objects made by the insert-object and multimedia dialogs: annotations
// (objects of kind shortObj, sub-type 10) and media objects (kind multiMedia, audio or video), read into
// the values the dialogs show and written back from them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/WindowDescription.h"

namespace vellum {

class TKDXoggetto;
class TKDXset;
class TKDXtesto;
class TStream;

inline constexpr uint8_t kAnnotationObject = 10;
inline constexpr uint8_t kHtmlObject = 11;
inline constexpr uint8_t kProgramObject = 12;
inline constexpr uint8_t kWindowObject = 13;
inline constexpr int kAnnotationAuthorScan = 50;  // an author line ends within the first 50 bytes
inline constexpr int kAnnotationAuthorMax = 47;

struct AnnotationValues {
  std::string author;
  std::string text;
  bool inHtml = false;
};

// An annotation's plain text (unescaped): when a CR stands within its first 50 bytes, the text before
// it is the author and the rest after CR LF the annotation; otherwise the whole is the annotation and
// author stays as it was.
void SplitAnnotation(const std::string& plain, AnnotationValues& values);
void ReadAnnotation(const TKDXoggetto& object, AnnotationValues& values);
// Sub-type 10; stream 1 := author, CR LF, text, HTML-escaped; byte 17 the "insert in HTML" flag.
void WriteAnnotation(TKDXoggetto& object, const AnnotationValues& values);

// The other objects of the insert-object dialog: raw HTML or script (sub-type 11, its wrapper stream in
// stream 2), a program run on the web server (12, its lines in stream 1), and a window object (13, whose
// offset 5 refers to a special link that opens or closes a window).
struct WindowObjectValues {
  bool close = false;        // "Close window" (link kind 2); else "Open-change window" (kind 1)
  bool closeMain = false;    // closing: the main window too
  bool independent = true;   // "independent window" (target 2, description kept); else "replace frame with same name" (1)
  uint8_t appearAs = 0;      // 0 single page, 1 as frame set
  std::string name;          // at most 19 characters
  int32_t page = -1;         // number of the page shown, -1 none
  WindowDescription description;
};
inline constexpr int kWindowNameMax = 19;

struct InsertObjectValues {
  uint8_t subType = kAnnotationObject;  // the dialog's page: 10 annotation, 11 HTML, 12 program, 13 window
  AnnotationValues annotation;
  std::string html;           // the wrapper stream; written only when htmlChanged
  bool htmlChanged = false;
  std::string program;        // the program lines, CR LF between them
  WindowObjectValues window;
};

// What the dialog shows for an object of sub-type 10 to 13. A window object's link is found through the
// page text its reference belongs to (without one, the reference is taken as an object number).
void ReadInsertObject(const TKDXoggetto& object, const TKDXtesto* pageText, InsertObjectValues& values);
// Writes the values into the object (its sub-type from the values). A window object without its link
// gets a new special link, which the page text being edited takes as one of its objects and offset 5
// then refers to (without a page text the object refers to none).
void WriteInsertObject(TKDXoggetto& object, const InsertObjectValues& values, TKDXset& document, TKDXtesto* pageText);
// The special link a window object (sub-type 13) refers to, found through the page text its reference
// belongs to (without one, the reference is taken as an object number); nullptr for anything else.
TKDXoggetto* WindowObjectLink(const TKDXoggetto& object, const TKDXtesto* pageText);
// The names of the windows that the document's jump links and window objects open (an independent or
// pop-up window), sorted, each once.
std::vector<std::string> OpenedWindowNames(const TKDXset& document);

struct MediaValues {
  bool video = false;
  bool loop = false;      // action "Loop"; false: "Show controls"
  int32_t loops = -1;
  bool infinite = true;
  int32_t width = 100, height = 100;
  bool percent = false;
  int32_t mediaFile = -1;  // object number of the stored file, -1 none
  // What the object is: 0 a sound or video (sub-types 1 to 3), 5 a generic object, 6 a prototype instance.
  uint8_t kind = 0;
  int32_t reference = -1;   // generic: the object its code refers to; instance: its prototype's number (-1 none)
  std::string code;         // generic: the wrapper stream (stream 2); written only when codeChanged
  bool codeChanged = false;
  std::string properties;   // instance: the property values stream (stream 1)
};
inline constexpr uint8_t kGenericObject = 5;
inline constexpr uint8_t kPrototypeInstance = 6;

void ReadMedia(const TKDXoggetto& object, MediaValues& values);
// A sound or video: sub-type 3 video or 1 audio; loops -1 when infinite or showing controls; the media
// file's number when one was chosen; stream 2 (a generic object's code) removed. A generic object: its
// size, referenced object and code. A prototype instance: its size, prototype and property values.
void WriteMedia(TKDXoggetto& object, const MediaValues& values);
// The property definitions of a prototype (kind custom): its stream 1 holds an int32 byte count, that
// many bytes of stored-file numbers, then the definitions, which go into definitions. False (nothing
// written) without a stream or when the count does not fit the stream.
bool PrototypeDefinitions(const TKDXoggetto& prototype, TStream& definitions);
// The media kind a stored file's extension gives: ".wav" and ".mid" audio, anything else video.
bool IsVideoFile(const std::string& name);

// An independent frame (kind inputStat, sub-type 18): a frame in a page that shows another page.
inline constexpr uint8_t kIndependentFrame = 18;
struct FloatingValues {
  std::string name;
  bool scrolling = false;
  int32_t marginHeight = 2, marginWidth = 2;  // 0..100
  uint32_t marginColour = 0xFFFFFF;
  int32_t page = -1;                          // the page shown, -1 none
  bool showFrames = false;
  bool percent = true;
  int32_t width = 70, height = 70;
};
void ReadFloating(const TKDXoggetto& object, FloatingValues& values);
void WriteFloating(TKDXoggetto& object, const FloatingValues& values, int32_t hostPage);
// Whether an independent frame of hostPage showing page would show hostPage again: page is hostPage,
// or page (or a page its independent frames or the frames of its layout show, at any depth) holds a
// frame showing hostPage.
// Whether writing the values would change what the object (a window object: its special link) stores;
// an OK that changes nothing records no undo step. The writes go into copies.
bool InsertObjectWriteChanges(const TKDXoggetto& object, const InsertObjectValues& values, const TKDXtesto* pageText);
bool MediaWriteChanges(const TKDXoggetto& object, const MediaValues& values);
bool FloatingWriteChanges(const TKDXoggetto& object, const FloatingValues& values, int32_t hostPage);

bool PageWouldHoldItself(const TKDXset& document, int32_t page, int32_t hostPage);

}  // namespace vellum

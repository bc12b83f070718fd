// Fields of a special link's record (kind 10) by name: what it does, where its target is shown and in which window.
#pragma once
#include <cstdint>
#include <string>

#include "document/storage/TKDXrecord.h"

namespace vellum {

struct SpecialLinkRecord {
  static constexpr int SubTypeAt = 4;        // byte, the status byte
  static constexpr int AnchorAt = 9;         // int32
  static constexpr int TargetAt = 13;        // int32
  static constexpr int AppearAsAt = 17;      // byte
  static constexpr int TargetWindowAt = 18;  // byte
  static constexpr int WindowNameAt = 19;    // string[19]
  static constexpr int WindowNameRoom = 19;

  // Sub-types (0 is a free slot).
  enum : uint8_t { Jump = 1, CloseWindow = 2, KeywordWindow = 3, PreviousPage = 4, NextPage = 5, AutoImport = 6, CartItem = 7 };
  // Target windows of a jump.
  enum : uint8_t {
    ReplaceCurrent = 0,
    NamedWindow = 1,
    IndependentWindow = 2,  // its first stream holds the WindowDescription
    NewBrowserWindow = 3,
    Popup = 4,              // its first stream holds the WindowDescription
    CurrentWindow = 5,
    AnchorInPage = 6,
  };
  static constexpr int32_t CloseMainWindow = -2;  // the anchor of a close-window link that closes the main window too

  uint8_t subType = 0;
  // Anchor number inside the target page, -1 none; a close-window link keeps -1 or CloseMainWindow here.
  int32_t anchor = -1;
  // The target as the page holding the link refers to it (a page number, or inside a page copy a local
  // reference); -1 none.
  int32_t target = -1;
  uint8_t appearAs = 0;  // 1: the target page with its frame set
  uint8_t targetWindow = ReplaceCurrent;
  std::string windowName;  // the frame or window named, or the window to close

  bool DescribesWindow() const {
    return subType == Jump && (targetWindow == IndependentWindow || targetWindow == Popup);
  }

  bool operator==(const SpecialLinkRecord&) const = default;

  static SpecialLinkRecord ReadFrom(const TKDXrecord& r) {
    SpecialLinkRecord s;
    s.subType = r.U8(SubTypeAt);
    s.anchor = r.I32(AnchorAt);
    s.target = r.I32(TargetAt);
    s.appearAs = r.U8(AppearAsAt);
    s.targetWindow = r.U8(TargetWindowAt);
    s.windowName = r.Str(WindowNameAt, WindowNameRoom);
    return s;
  }
  // A name equal to what the record reads is not written again, so that a stored length byte above 19
  // (read as 19 characters) stays as it was when only another field changes.
  void WriteTo(TKDXrecord& r) const {
    r.SetU8(SubTypeAt, subType);
    r.SetI32(AnchorAt, anchor);
    r.SetI32(TargetAt, target);
    r.SetU8(AppearAsAt, appearAs);
    r.SetU8(TargetWindowAt, targetWindow);
    if (r.Str(WindowNameAt, WindowNameRoom) != windowName) r.SetStr(WindowNameAt, WindowNameRoom, windowName);
  }
};

}  // namespace vellum

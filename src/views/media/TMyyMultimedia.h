// The view of media objects and name/value blocks: a sound or video played through the media player
// with an optional player bar, the box of an embedded object, the placeholder control of a
// custom-object instance, or the icon of a name/value block.
#pragma once
#include <QPointer>
#include <string>

#include "document/pictures/TKDXpicture.h"
#include "views/objects/TMyyVisual.h"

namespace vellum {

class TKDXCustomFrameSet;
class TMyMediaPlayer;

class TMyyMultimedia : public TMyyVisual {
  Q_OBJECT
 public:
  explicit TMyyMultimedia(QWidget* parent = nullptr);
  ~TMyyMultimedia() override;

  void ObjectChanged() override;
  void UpdateView() override;
  void SetAvailableWidth(int32_t width) override;
  void SetReadOnly(bool on) override;
  std::string GetValue() const override;
  void SetValue(const std::string& value) override;
  bool HiddenInMode(bool readOnly) const override;
  void MoveStart() override;
  void MoveStop() override;
  void DblClick() override;
  // The end of a play: plays again while plays remain (-1: without end).
  void Replay();

  // 1, 2 sound; 3, 4 video; 5 embedded object; 6 custom-object instance; 7 name/value block.
  int MediaMode() const;
  TMyMediaPlayer* Player() const { return player_; }
  QWidget* Placeholder() const { return placeholder_; }
  uint8_t PlaceholderKind() const { return placeholderKind_; }
  const QImage* Icon() const { return icon_; }
  int16_t RemainingPlays = 0;
  // Where a video is drawn.
  QRect DisplayRect;
  // The file the player was given, and whether it may be played (a regular file in the work folder).
  std::string PlayableFile() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  TKDXCustomFrameSet* FrameSet() const;
  bool PlayingAllowed() const;
  void MakePlayer();
  void FreePlayer();
  void FreePlaceholder();
  void MakePlaceholder();
  void OpenMedia();
  void ApplySize();
  int ReferenceHeight() const;
  QSize FieldSize() const;
  bool NoControls() const;
  bool Percent() const;
  void PlaceBar();

  const QImage* icon_ = nullptr;
  PictureRef picture_;
  TMyMediaPlayer* player_ = nullptr;
  QPointer<QWidget> placeholder_;
  uint8_t placeholderKind_ = 0;
};

// Makes TMyyMultimedia the view of media objects and name/value blocks, and TMyyFloating the view of
// independent frames (the views layer calls it at start-up).
void RegisterMediaViews();

}  // namespace vellum

// Animate1: the file-copy animation of the bottom bar, a document flying from one folder to
// another, frames 1 to 31, repeated while it plays.
//
// The frames are our own artwork (drawn at build time, shipped as a resource). The animation
// advances only when the event loop runs, which the run lets it do at its fixed points.
#pragma once

#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace classement {

class FileCopyAnimation : public QWidget {
 public:
  static constexpr int kFrameCount = 31;
  static constexpr int kFrameIntervalMs = 60;

  explicit FileCopyAnimation(QWidget* parent = nullptr);

  void Start();  // from the first frame
  void Stop();   // back to the first frame
  bool Playing() const { return timer_.isActive(); }
  int CurrentFrame() const { return frame_; }  // 0-based
  // Shows the next frame, wrapping after the last one.
  void Advance();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap strip_;
  QTimer timer_;
  int frame_ = 0;
};

}  // namespace classement

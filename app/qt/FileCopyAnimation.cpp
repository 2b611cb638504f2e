/*
 * Plays a strip of equally wide frames laid side by side: while the timer runs, Advance moves the
 * frame number on and requests a repaint, and paintEvent cuts that frame out of the strip.
 */
#include "app/qt/FileCopyAnimation.h"

#include <QPainter>

#include "app/qt/Artwork.h"

namespace classement {

FileCopyAnimation::FileCopyAnimation(QWidget* parent) : QWidget(parent), strip_(FileCopyStrip()) {
  timer_.setInterval(kFrameIntervalMs);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { Advance(); });
}

void FileCopyAnimation::Start() {
  frame_ = 0;
  timer_.start();
  update();
}

void FileCopyAnimation::Stop() {
  timer_.stop();
  frame_ = 0;
  update();
}

void FileCopyAnimation::Advance() {
  // The last frame, 30, gives (30 + 1) % 31 = 0.
  frame_ = (frame_ + 1) % kFrameCount;
  update();
}

void FileCopyAnimation::paintEvent(QPaintEvent* /*event*/) {
  if (strip_.isNull()) return;
  QPainter painter(this);
  const int frame_width = strip_.width() / kFrameCount;
  const QRect source(frame_ * frame_width, 0, frame_width, strip_.height());
  // Centred without scaling; a widget narrower than a frame gets a negative left edge and clips
  // both sides.
  const QRect target((width() - frame_width) / 2, (height() - strip_.height()) / 2, frame_width,
                     strip_.height());
  painter.drawPixmap(target, strip_, source);
}

}  // namespace classement

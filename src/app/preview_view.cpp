/*
 * Holds one picture and paints it scaled to fit and centred, clearing the rest with the window
 * colour; each new picture schedules a repaint.
 */
#include "app/preview_view.h"

#include <QPainter>

namespace clipray {

PreviewView::PreviewView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PreviewView::SetPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

void PreviewView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  if (picture_.isNull()) return;
  // Example: a 640x480 picture in a 400x400 control becomes 400x300 at y=50, so the bars above and
  // below are equal.
  const QSize fitted = picture_.size().scaled(size(), Qt::KeepAspectRatio);
  const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                     fitted);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, picture_);
}

}  // namespace clipray

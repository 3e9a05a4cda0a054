/*
 * Keeps the full path and shows a middle-elided copy, with native separators, recomputed whenever
 * the path or the width changes.
 */
#include "app/path_label.h"

#include <QDir>

namespace clipray {

PathLabel::PathLabel(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setMinimumWidth(60);
  // Ignoring the width hint lets layouts shrink the label below the path's length; elision then
  // fits the text.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void PathLabel::SetPath(const QString& path) {
  path_ = path;
  setToolTip(path);
  Elide();
}

void PathLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Elide();
}

void PathLabel::Elide() {
  setText(fontMetrics().elidedText(QDir::toNativeSeparators(path_), Qt::ElideMiddle, width()));
}

}  // namespace clipray

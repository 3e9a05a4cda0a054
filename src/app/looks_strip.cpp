/*
 * Builds a non-wrapping strip of icons, one per readable picture in a folder. Each picture is
 * fitted onto a white square of the icon size, keeps its path under Qt::UserRole and shows its
 * name as the tooltip. Fill sorts the names with NaturalLess and blocks signals while it rebuilds,
 * so only the final setCurrentRow announces the choice. A filter on the viewport swallows
 * right-button clicks. NaturalLess compares digit runs by value and other characters
 * case-insensitively.
 */
#include "app/looks_strip.h"

#include <QDir>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <algorithm>

namespace clipray {

LooksStrip::LooksStrip(QWidget* parent) : QListWidget(parent) {
  setViewMode(QListView::IconMode);
  setFlow(QListView::LeftToRight);
  setWrapping(false);
  setMovement(QListView::Static);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSpacing(4);
  setStyleSheet(QStringLiteral(
      "QListWidget::item { border: 1px solid black; }"
      "QListWidget::item:selected { border: 3px solid red; background: transparent; }"));
  viewport()->installEventFilter(this);
}

void LooksStrip::Empty() {
  // Signals are blocked, so clearing announces no change of the current row.
  const QSignalBlocker blocker(this);
  clear();
}

void LooksStrip::Fill(const QString& folder, int chosen) {
  Empty();
  QDir players(folder);
  QStringList names = players.entryList(QDir::Files | QDir::Readable, QDir::NoSort);
  std::sort(names.begin(), names.end(), NaturalLess);
  const QSize size = iconSize();
  {
    const QSignalBlocker blocker(this);
    for (const QString& name : names) {
      QImageReader reader(players.filePath(name));
      const QImage picture = reader.read();
      // A file that is not a readable picture gets no item, so row numbers count only the readable
      // pictures.
      if (picture.isNull()) continue;
      QPixmap square(size);
      square.fill(Qt::white);
      QPainter painter(&square);
      const QImage fitted = picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
      // Centred on the square: on a 64 by 64 square, a 200 by 100 picture fits as 64 by 32 and is
      // drawn at (0, 16).
      painter.drawImage((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2,
                        fitted);
      painter.end();
      // The chosen look keeps its own colours: the red frame marks it, no tint.
      QIcon icon(square);
      icon.addPixmap(square, QIcon::Selected);
      auto* item = new QListWidgetItem(icon, QString(), this);
      item->setToolTip(name);
      item->setData(Qt::UserRole, players.filePath(name));
      item->setSizeHint(size + QSize(8, 8));
    }
  }
  // Set after the blocker is gone, so currentRowChanged reaches the window with the chosen row.
  if (chosen < count()) {
    setCurrentRow(chosen);
    scrollToItem(item(chosen));
  }
}

QString LooksStrip::PicturePath(int index) const {
  const QListWidgetItem* look = item(index);
  return look ? look->data(Qt::UserRole).toString() : QString();
}

bool LooksStrip::eventFilter(QObject* watched, QEvent* event) {
  if (watched == viewport() &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
       event->type() == QEvent::MouseButtonDblClick)) {
    // The right button only opens the menu; it chooses no look.
    return static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
  }
  return QListWidget::eventFilter(watched, event);
}

bool NaturalLess(const QString& left, const QString& right) {
  int i = 0, j = 0;
  while (i < left.size() && j < right.size()) {
    // Digit runs compare as numbers: skin2 against skin10 compares 2 with 10, putting skin2 first.
    if (left[i].isDigit() && right[j].isDigit()) {
      int endLeft = i, endRight = j;
      while (endLeft < left.size() && left[endLeft].isDigit()) ++endLeft;
      while (endRight < right.size() && right[endRight].isDigit()) ++endRight;
      const qulonglong a = left.mid(i, endLeft - i).toULongLong();
      const qulonglong b = right.mid(j, endRight - j).toULongLong();
      // Runs of equal value but different spelling, such as 07 and 7, count as equal and
      // comparison moves on past both.
      if (a != b) return a < b;
      i = endLeft;
      j = endRight;
      continue;
    }
    // Single characters compare case-insensitively, so Skin2 and skin3 order by their numbers.
    const int order = QString::compare(left.mid(i, 1), right.mid(j, 1), Qt::CaseInsensitive);
    if (order != 0) return order < 0;
    ++i;
    ++j;
  }
  // When one name runs out first, the one with less left over comes first. A full tie falls to
  // QString's ordinal order, so 07 comes before 7 and Skin before skin.
  if (left.size() - i != right.size() - j) return left.size() - i < right.size() - j;
  return left < right;
}

}  // namespace clipray

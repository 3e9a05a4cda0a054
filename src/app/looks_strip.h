// The strip of player looks: a thumbnail of every readable picture in a
// folder, in natural name order, the chosen look framed in red. A right click
// chooses no look (it only opens the window's menu).
#pragma once

#include <QListWidget>
#include <QString>

namespace clipray {

class LooksStrip : public QListWidget {
  Q_OBJECT

 public:
  explicit LooksStrip(QWidget* parent = nullptr);

  // Shows the pictures of `folder` (player.png first, then skin1 ... skin14)
  // and marks look `chosen` when the folder has it.
  void Fill(const QString& folder, int chosen);
  // Empties the strip without announcing a choice.
  void Empty();
  // The picture of look `index`, empty when the strip does not show it.
  QString PicturePath(int index) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Names compared with their digit runs as numbers: skin2 before skin10.
bool NaturalLess(const QString& left, const QString& right);

}  // namespace clipray

// The preview pane: one picture fitted into the control, keeping its proportions.
#pragma once

#include <QImage>
#include <QWidget>

namespace clipray {

class PreviewView : public QWidget {
  Q_OBJECT

 public:
  explicit PreviewView(QWidget* parent = nullptr);
  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};

}  // namespace clipray

// A path shown right-aligned, shortened in the middle when it does not fit.
#pragma once

#include <QLabel>
#include <QString>

namespace clipray {

class PathLabel : public QLabel {
  Q_OBJECT

 public:
  explicit PathLabel(QWidget* parent = nullptr);
  void SetPath(const QString& path);
  const QString& Path() const { return path_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Elide();
  QString path_;
};

}  // namespace clipray

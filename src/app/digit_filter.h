// Number fields take digits only: typed keys pass through this filter, pasted
// text through a validator.
#pragma once

#include <QObject>
#include <QString>

class QLineEdit;
class QWidget;

namespace clipray {

class DigitFilter : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // A field of four digits at most, holding `text`, its keys filtered here.
  QLineEdit* NewField(const QString& text, QWidget* parent);
  // Digits, backspace and tab pass; Escape and every other character are
  // swallowed. Keys without a character (arrows, Delete) pass.
  static bool Swallows(const QString& keyText);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace clipray

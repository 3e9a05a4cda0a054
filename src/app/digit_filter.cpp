/*
 * Keeps number fields to digits. NewField makes a line edit of at most four characters, with a
 * validator for pasted text and this object filtering its keys. eventFilter then drops each key
 * press that Swallows rejects.
 */
#include "app/digit_filter.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace clipray {

QLineEdit* DigitFilter::NewField(const QString& text, QWidget* parent) {
  auto* field = new QLineEdit(text, parent);
  field->setMaxLength(4);
  // Pasted text must hold digits only, as typed text does.
  field->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
  field->installEventFilter(this);
  return field;
}

bool DigitFilter::Swallows(const QString& keyText) {
  if (keyText.isEmpty()) return false;
  const QChar typed = keyText.front();
  if (typed == QChar(27)) return true;
  // Only the first character decides. Codes below 32 and 127 pass, and any other character passes
  // only as a digit from 0 to 9.
  return typed.unicode() >= 32 && typed.unicode() != 127 && !(typed >= '0' && typed <= '9');
}

bool DigitFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && Swallows(static_cast<QKeyEvent*>(event)->text()))
    return true;
  return QObject::eventFilter(watched, event);
}

}  // namespace clipray

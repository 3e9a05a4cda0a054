/*
 * Builds the dialog once, with wrapped text, a read-only path field, a separator and a centred OK
 * button. Each Invite refills these and shows the dialog again.
 */
#include "app/translate_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace clipray {

TranslateDialog::TranslateDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("translateDialog"));
  textLabel_ = new QLabel(this);
  textLabel_->setWordWrap(true);
  pathEdit_ = new QLineEdit(this);
  pathEdit_->setObjectName(QStringLiteral("languageFilePath"));
  pathEdit_->setReadOnly(true);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  okButton_ = new QPushButton(QStringLiteral("&OK"), this);
  okButton_->setDefault(true);
  // OK only closes the dialog: it is shown without being modal, so no result is read from it.
  connect(okButton_, &QPushButton::clicked, this, &QDialog::close);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addWidget(textLabel_);
  layout->addWidget(pathEdit_);
  layout->addStretch(1);
  layout->addWidget(line);
  layout->addWidget(okButton_, 0, Qt::AlignHCenter);
  setMinimumSize(394, 160);
}

void TranslateDialog::Invite(const QString& caption, const QString& text, const QString& path,
                             const QString& okText) {
  setWindowTitle(caption);
  textLabel_->setText(text);
  pathEdit_->setText(path);
  // Cursor at 0 keeps the start of a long path visible; the tooltip shows the path whole.
  pathEdit_->setCursorPosition(0);
  pathEdit_->setToolTip(path);
  okButton_->setText(okText);
  // The size is refitted to the new text before showing. Raising and activating bring a dialog
  // that is already open to the front.
  adjustSize();
  show();
  raise();
  activateWindow();
}

}  // namespace clipray

#include "app/translate_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace clipray {

TfrmTranslate::TfrmTranslate(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmTranslate"));
  Label1 = new QLabel(this);
  Label1->setWordWrap(true);
  Edit1 = new QLineEdit(this);
  Edit1->setReadOnly(true);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::close);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addWidget(Label1);
  layout->addWidget(Edit1);
  layout->addStretch(1);
  layout->addWidget(line);
  layout->addWidget(btnOK, 0, Qt::AlignHCenter);
  setMinimumSize(394, 160);
}

void TfrmTranslate::Invite(const QString& caption, const QString& text, const QString& path,
                           const QString& okText) {
  setWindowTitle(caption);
  Label1->setText(text);
  Edit1->setText(path);
  Edit1->setCursorPosition(0);
  Edit1->setToolTip(path);
  btnOK->setText(okText);
  adjustSize();
  show();
  raise();
  activateWindow();
}

}  // namespace clipray

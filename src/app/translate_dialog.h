// The invitation to translate: which language file to edit and how to switch it on.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace clipray {

class TfrmTranslate : public QDialog {
 public:
  explicit TfrmTranslate(QWidget* parent);

  // Fills the dialog and shows it without making it modal.
  void Invite(const QString& caption, const QString& text, const QString& path,
              const QString& okText);

  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QPushButton* btnOK = nullptr;
};

}  // namespace clipray

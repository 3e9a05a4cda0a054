// The invitation to translate: which language file to edit and how to switch it on.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace clipray {

class TranslateDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TranslateDialog(QWidget* parent);

  // Fills the dialog and shows it without making it modal.
  void Invite(const QString& caption, const QString& text, const QString& path,
              const QString& okText);

 private:
  QLabel* textLabel_ = nullptr;
  QLineEdit* pathEdit_ = nullptr;
  QPushButton* okButton_ = nullptr;
};

}  // namespace clipray

// The About box: version, trademark notice, the maker's home page and e-mail.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace clipray {

class TfrmAbout : public QDialog {
 public:
  // `homePage` and `email` are addresses of the maker, from the settings.
  TfrmAbout(QWidget* parent, const QString& homePage, const QString& email);

  // Sets the caption (the "mnuAbout" text) and the button's text.
  void ApplyTexts(const QString& caption);

  QLabel* lblVersion = nullptr;
  QLabel* lblNotice = nullptr;
  QLabel* lblHomePage = nullptr;
  QLabel* lblEMail = nullptr;
  QPushButton* btnOK = nullptr;
};

}  // namespace clipray

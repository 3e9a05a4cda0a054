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

  // The captions in the interface language.
  void ApplyTexts(const QString& caption, const QString& notice, const QString& homePageCaption,
                  const QString& emailCaption, const QString& okText);

  QLabel* lblVersion = nullptr;
  QLabel* lblNotice = nullptr;
  QLabel* lblHomePage = nullptr;
  QLabel* lblEMail = nullptr;
  QLabel* lblHomePageCaption = nullptr;
  QLabel* lblEMailCaption = nullptr;
  QPushButton* btnOK = nullptr;

 private:
  void FitSize();
};

}  // namespace clipray

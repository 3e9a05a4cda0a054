// The About box: version, trademark notice, the maker's home page and e-mail.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace clipray {

class AboutDialog : public QDialog {
  Q_OBJECT

 public:
  // `homePage` and `email` are addresses of the maker, from the settings.
  AboutDialog(QWidget* parent, const QString& homePage, const QString& email);

  // The captions in the interface language.
  void ApplyTexts(const QString& caption, const QString& notice, const QString& homePageCaption,
                  const QString& emailCaption, const QString& okText);

 private:
  void FitSize();

  QLabel* versionLabel_ = nullptr;
  QLabel* noticeLabel_ = nullptr;
  QLabel* homePageLink_ = nullptr;
  QLabel* emailLink_ = nullptr;
  QLabel* homePageCaption_ = nullptr;
  QLabel* emailCaption_ = nullptr;
  QPushButton* okButton_ = nullptr;
};

}  // namespace clipray

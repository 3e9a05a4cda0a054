#include "app/about_dialog.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace clipray {
namespace {

// A link-styled label that opens its address with the desktop's default program.
QLabel* LinkLabel(const QString& shown, const QString& address, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setText(
      QStringLiteral("<a href=\"%1\">%2</a>").arg(address.toHtmlEscaped(), shown.toHtmlEscaped()));
  label->setTextFormat(Qt::RichText);
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  label->setOpenExternalLinks(false);
  QObject::connect(label, &QLabel::linkActivated,
                   [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
  return label;
}

}  // namespace

TfrmAbout::TfrmAbout(QWidget* parent, const QString& homePage, const QString& email)
    : QDialog(parent) {
  setObjectName(QStringLiteral("frmAbout"));
  setModal(true);

  lblVersion = new QLabel(QStringLiteral("CLIPRAY Converter v.1.5.425"), this);
  QFont bold = lblVersion->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.25);
  lblVersion->setFont(bold);
  lblNotice = new QLabel(
      QStringLiteral("Macromedia, Flash, and Shockwave are trademarks or registered trademarks of "
                     "Macromedia, Inc."),
      this);
  lblNotice->setWordWrap(true);
  lblHomePage = LinkLabel(homePage, homePage, this);
  lblEMail = LinkLabel(email, QStringLiteral("mailto:") + email, this);
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

  auto* links = new QGridLayout;
  lblHomePageCaption = new QLabel(QStringLiteral("Homepage:"), this);
  lblEMailCaption = new QLabel(QStringLiteral("E-mail:"), this);
  links->addWidget(lblHomePageCaption, 0, 0);
  links->addWidget(lblHomePage, 0, 1);
  links->addWidget(lblEMailCaption, 1, 0);
  links->addWidget(lblEMail, 1, 1);
  links->setColumnStretch(1, 1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 12);
  layout->addWidget(lblVersion);
  layout->addSpacing(8);
  layout->addWidget(lblNotice);
  layout->addSpacing(8);
  layout->addLayout(links);
  layout->addStretch(1);
  layout->addWidget(btnOK, 0, Qt::AlignHCenter);

  setWindowTitle(QStringLiteral("About"));
  FitSize();
}

void TfrmAbout::ApplyTexts(const QString& caption, const QString& notice,
                           const QString& homePageCaption, const QString& emailCaption,
                           const QString& okText) {
  setWindowTitle(caption);
  lblNotice->setText(notice);
  lblHomePageCaption->setText(homePageCaption);
  lblEMailCaption->setText(emailCaption);
  btnOK->setText(okText);
  FitSize();
}

void TfrmAbout::FitSize() {
  // A fixed size, grown only where the desktop's fonts or a translation need more room.
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  layout()->activate();
  const QSize designed(394, 216);
  setFixedSize(
      designed.expandedTo(QSize(designed.width(), layout()->heightForWidth(designed.width())))
          .expandedTo(layout()->minimumSize()));
}

}  // namespace clipray

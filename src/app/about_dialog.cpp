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
  label->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                     .arg(address.toHtmlEscaped(), shown.toHtmlEscaped()));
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
  links->addWidget(new QLabel(QStringLiteral("Homepage:"), this), 0, 0);
  links->addWidget(lblHomePage, 0, 1);
  links->addWidget(new QLabel(QStringLiteral("E-mail:"), this), 1, 0);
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

  // A fixed size, grown only where the desktop's fonts need more room.
  const QSize designed(394, 216);
  setFixedSize(designed.expandedTo(layout->sizeHint()));
  ApplyTexts(QStringLiteral("About"));
}

void TfrmAbout::ApplyTexts(const QString& caption) { setWindowTitle(caption); }

}  // namespace clipray

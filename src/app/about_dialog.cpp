/*
 * Builds a modal About box: an enlarged bold title line, a word-wrapped notice, a grid of two
 * captions beside their link labels, and a centred OK button that accepts the dialog. The
 * constructor lays out English texts; ApplyTexts later swaps in the interface language's captions.
 * Both end in FitSize, which fixes the window at its designed size or larger, so each change of
 * text is followed by a fresh fit.
 */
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
  // Both the address and the shown text are HTML-escaped, so a quote, `<` or `&` in a settings
  // value cannot break the anchor markup.
  label->setText(
      QStringLiteral("<a href=\"%1\">%2</a>").arg(address.toHtmlEscaped(), shown.toHtmlEscaped()));
  label->setTextFormat(Qt::RichText);
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // Links open only through the connected lambda, which hands the address to QDesktopServices.
  label->setOpenExternalLinks(false);
  QObject::connect(label, &QLabel::linkActivated,
                   [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
  return label;
}

}  // namespace

AboutDialog::AboutDialog(QWidget* parent, const QString& homePage, const QString& email)
    : QDialog(parent) {
  setObjectName(QStringLiteral("aboutDialog"));
  setModal(true);

  versionLabel_ = new QLabel(QStringLiteral("CLIPRAY Converter v.1.5.425"), this);
  QFont bold = versionLabel_->font();
  bold.setBold(true);
  // The title grows by a quarter of the default size, for example from 8 to 10 points.
  bold.setPointSizeF(bold.pointSizeF() * 1.25);
  versionLabel_->setFont(bold);
  noticeLabel_ = new QLabel(
      QStringLiteral("Macromedia, Flash, and Shockwave are trademarks or registered trademarks of "
                     "Macromedia, Inc."),
      this);
  noticeLabel_->setWordWrap(true);
  homePageLink_ = LinkLabel(homePage, homePage, this);
  // Only the link target gets the `mailto:` prefix, so the label shows the bare address while
  // activation opens a mail program.
  emailLink_ = LinkLabel(email, QStringLiteral("mailto:") + email, this);
  okButton_ = new QPushButton(QStringLiteral("&OK"), this);
  okButton_->setDefault(true);
  connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);

  auto* links = new QGridLayout;
  homePageCaption_ = new QLabel(QStringLiteral("Homepage:"), this);
  emailCaption_ = new QLabel(QStringLiteral("E-mail:"), this);
  links->addWidget(homePageCaption_, 0, 0);
  links->addWidget(homePageLink_, 0, 1);
  links->addWidget(emailCaption_, 1, 0);
  links->addWidget(emailLink_, 1, 1);
  // Only the link column stretches, so the captions keep their natural width.
  links->setColumnStretch(1, 1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 12);
  layout->addWidget(versionLabel_);
  layout->addSpacing(8);
  layout->addWidget(noticeLabel_);
  layout->addSpacing(8);
  layout->addLayout(links);
  layout->addStretch(1);
  layout->addWidget(okButton_, 0, Qt::AlignHCenter);

  setWindowTitle(QStringLiteral("About"));
  FitSize();
}

void AboutDialog::ApplyTexts(const QString& caption, const QString& notice,
                             const QString& homePageCaption, const QString& emailCaption,
                             const QString& okText) {
  setWindowTitle(caption);
  noticeLabel_->setText(notice);
  homePageCaption_->setText(homePageCaption);
  emailCaption_->setText(emailCaption);
  okButton_->setText(okText);
  // A translated caption or notice may need more room than the last fit gave.
  FitSize();
}

void AboutDialog::FitSize() {
  // A fixed size, grown only where the desktop's fonts or a translation need more room.
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  layout()->activate();
  const QSize designed(394, 216);
  // The height follows the wrapped notice at the designed width, and any larger layout minimum
  // wins: if heightForWidth(394) is 250 and the minimum is 420×200, the result is 420×250.
  setFixedSize(
      designed.expandedTo(QSize(designed.width(), layout()->heightForWidth(designed.width())))
          .expandedTo(layout()->minimumSize()));
}

}  // namespace clipray

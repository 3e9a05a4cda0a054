// The file list's model and the folder dialog's columns: sizes and dates in
// the interface language (the default locale), the captions from the
// language file.
#pragma once

#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QStringList>

namespace clipray {

// The file list's model with the column captions of the interface language.
class FileListModel : public QFileSystemModel {
  Q_OBJECT

 public:
  using QFileSystemModel::QFileSystemModel;

  // Name, size and date modified.
  void SetCaptions(const QStringList& captions);
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  QStringList captions_;
};

// The folder dialog's list with its dates in the interface language.
class LocalizedFileColumns : public QIdentityProxyModel {
  Q_OBJECT

 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override;
};

}  // namespace clipray

#include "app/file_list_model.h"

#include <QFileInfo>
#include <QLocale>

namespace clipray {
namespace {

// A file's size and date in the interface language (the default locale),
// the date short; nothing for other columns and for folders.
QVariant LocalizedFileData(const QFileSystemModel& model, const QModelIndex& index) {
  if (!index.isValid() || model.isDir(index)) return {};
  // Read from the disk each time: a file still being written grows in the list.
  if (index.column() == 1)
    return QLocale().formattedDataSize(QFileInfo(model.filePath(index)).size());
  if (index.column() == 3)
    return QLocale().toString(model.lastModified(index), QLocale::ShortFormat);
  return {};
}

}  // namespace

void FileListModel::SetCaptions(const QStringList& captions) {
  captions_ = captions;
  emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Name, size, (type, hidden), date modified.
  const int caption = section == 3 ? 2 : section;
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section != 2 &&
      caption < captions_.size()) {
    return captions_[caption];
  }
  return QFileSystemModel::headerData(section, orientation, role);
}

// Sizes and dates in the interface language (the default locale), short.
QVariant FileListModel::data(const QModelIndex& index, int role) const {
  if (role == Qt::DisplayRole) {
    const QVariant localized = LocalizedFileData(*this, index);
    if (localized.isValid()) return localized;
  }
  return QFileSystemModel::data(index, role);
}

QVariant LocalizedFileColumns::data(const QModelIndex& index, int role) const {
  const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
  if (role == Qt::DisplayRole && files && index.column() == 3) {
    const QModelIndex source = mapToSource(index);
    if (!files->isDir(source)) return LocalizedFileData(*files, source);
    return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
  }
  return QIdentityProxyModel::data(index, role);
}

}  // namespace clipray

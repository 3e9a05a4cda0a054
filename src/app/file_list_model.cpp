/*
 * Shows a folder's files with their sizes and dates in the default locale, under captions set from
 * outside. The files of the root folder are handed to a QFileSystemWatcher as rows appear. Each
 * change it reports goes into changed_ and starts a single-shot timer, so a burst of writes costs
 * one ReadChanged. ReadChanged reads each changed file once, stores its size and date in seen_,
 * and repaints that row. data prefers seen_ over the model's cached values.
 */
#include "app/file_list_model.h"

#include <QFileInfo>
#include <QLocale>

namespace clipray {
namespace {

// A file being written changes with every write: its row is drawn again at
// most this often.
constexpr int kReadMilliseconds = 250;

QString DateText(const QDateTime& date) { return QLocale().toString(date, QLocale::ShortFormat); }

}  // namespace

FileListModel::FileListModel(QObject* parent) : QFileSystemModel(parent) {
  // The timer starts only when idle, so the first change of a burst fixes when the whole burst is
  // read. A file written continuously is read about four times a second, not on every write.
  readTimer_.setSingleShot(true);
  readTimer_.setInterval(kReadMilliseconds);
  connect(&readTimer_, &QTimer::timeout, this, [this] { ReadChanged(); });
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) {
    changed_.insert(path);
    if (!readTimer_.isActive()) readTimer_.start();
  });
  connect(this, &QFileSystemModel::rootPathChanged, this,
          [this](const QString& folder) { OnRootChanged(folder); });
  connect(
      this, &QAbstractItemModel::rowsInserted, this,
      [this](const QModelIndex& folder, int first, int last) { WatchRows(folder, first, last); });
}

// A new root drops every watch and all that was seen in the old folder. It then watches the rows
// the new root already has; rows loaded later arrive through rowsInserted.
void FileListModel::OnRootChanged(const QString& folder) {
  if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
  seen_.clear();
  changed_.clear();
  const QModelIndex root = index(folder);
  if (root.isValid() && rowCount(root) > 0) WatchRows(root, 0, rowCount(root) - 1);
}

void FileListModel::WatchRows(const QModelIndex& parent, int first, int last) {
  // Only rows directly under the folder shown are watched, and folders are never watched.
  if (parent != index(rootPath())) return;
  QStringList files;
  for (int row = first; row <= last; ++row) {
    const QModelIndex file = index(row, 0, parent);
    if (!isDir(file)) files << filePath(file);
  }
  // A file that cannot be watched (too many watched already) keeps the size
  // it was listed with.
  if (!files.isEmpty()) watcher_.addPaths(files);
}

void FileListModel::ReadChanged() {
  for (const QString& path : std::as_const(changed_)) {
    const QFileInfo file(path);
    // A file removed since its change loses its seen entry, so data falls back to the model's own
    // values.
    if (!file.exists()) {
      seen_.remove(path);
      continue;
    }
    seen_.insert(path, {file.size(), file.lastModified()});
    const QModelIndex name = index(path);
    if (name.isValid()) emit dataChanged(name.siblingAtColumn(1), name.siblingAtColumn(3));
  }
  changed_.clear();
}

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

// Sizes and dates in the interface language (the default locale), short; as
// the watcher last saw them, else as the folder was listed.
QVariant FileListModel::data(const QModelIndex& index, int role) const {
  // Only the size and date cells of files are replaced; folders and the other columns keep the
  // model's text.
  if (role == Qt::DisplayRole && index.isValid() && (index.column() == 1 || index.column() == 3) &&
      !isDir(index)) {
    const auto seen = seen_.constFind(filePath(index));
    if (index.column() == 1)
      return QLocale().formattedDataSize(seen != seen_.cend() ? seen->size : size(index));
    return DateText(seen != seen_.cend() ? seen->modified : lastModified(index));
  }
  return QFileSystemModel::data(index, role);
}

QVariant LocalizedFileColumns::data(const QModelIndex& index, int role) const {
  const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
  if (role == Qt::DisplayRole && files && index.column() == 3)
    return DateText(files->lastModified(mapToSource(index)));
  return QIdentityProxyModel::data(index, role);
}

}  // namespace clipray

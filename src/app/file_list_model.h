// The file list's model and the folder dialog's columns: sizes and dates in
// the interface language (the default locale), the captions from the
// language file.
#pragma once

#include <QDateTime>
#include <QFileSystemModel>
#include <QFileSystemWatcher>
#include <QHash>
#include <QIdentityProxyModel>
#include <QSet>
#include <QStringList>
#include <QTimer>

namespace clipray {

// The file list's model with the column captions of the interface language.
// The files of the folder shown are watched, so that one still being written
// shows its growing size and date without the list reading the disk as it
// paints.
class FileListModel : public QFileSystemModel {
  Q_OBJECT

 public:
  explicit FileListModel(QObject* parent = nullptr);

  // Name, size and date modified.
  void SetCaptions(const QStringList& captions);
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  struct Seen {
    qint64 size = 0;
    QDateTime modified;
  };
  void WatchRows(const QModelIndex& parent, int first, int last);
  void OnRootChanged(const QString& folder);
  // Reads the files that changed since the last time, once each.
  void ReadChanged();

  QStringList captions_;
  QFileSystemWatcher watcher_;
  // What the watcher saw of a file since the folder was listed.
  QHash<QString, Seen> seen_;
  QSet<QString> changed_;
  QTimer readTimer_;
};

// The folder dialog's list with its dates in the interface language.
class LocalizedFileColumns : public QIdentityProxyModel {
  Q_OBJECT

 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override;
};

}  // namespace clipray

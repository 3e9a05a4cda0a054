/*
 * Keeps a list of files to convert as a two-column tree, with the file name and a state text, plus
 * a button that removes chosen rows. Each row's column 0 holds the full path under Qt::UserRole
 * and the State as an int under kStateRole, so callers address files by row index. Add,
 * RemoveChosen and ForgetFinished each end by showing the widget only while it has rows and
 * emitting Changed.
 */
#include "app/conversion_queue.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace clipray {
namespace {

// A role separate from Qt::UserRole, which holds the path of the same column.
constexpr int kStateRole = Qt::UserRole + 1;

}  // namespace

ConversionQueue::ConversionQueue(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("queueList"));
  list_->setColumnCount(2);
  list_->setHeaderHidden(true);
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setTextElideMode(Qt::ElideMiddle);
  list_->header()->setStretchLastSection(false);
  list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  layout->addWidget(list_, 1);
  auto* row = new QHBoxLayout;
  removeButton_ = new QPushButton(this);
  removeButton_->setObjectName(QStringLiteral("removeFromQueueButton"));
  row->addStretch(1);
  row->addWidget(removeButton_);
  layout->addLayout(row);
  connect(removeButton_, &QPushButton::clicked, this, [this] { RemoveChosen(); });
  // Stays hidden until Add gives it a row.
  hide();
}

void ConversionQueue::SetTexts(const QString& remove, const QString& waiting) {
  removeButton_->setText(remove);
  // Only waiting rows are relabelled; running rows show a percentage and finished rows their own
  // message.
  for (int row = 0; row < Count(); ++row) {
    if (StateOf(row) == State::kWaiting) list_->topLevelItem(row)->setText(1, waiting);
  }
  waitingText_ = waiting;
}

void ConversionQueue::Add(const QStringList& files) {
  for (const QString& file : files) {
    bool waiting = false;
    // The duplicate check looks only at waiting rows, so a file that is running or finished can be
    // queued again, and a name repeated within `files` is added once.
    for (int row = 0; row < Count(); ++row) {
      waiting = waiting || (File(row) == file && StateOf(row) == State::kWaiting);
    }
    if (waiting) continue;
    // Column 0 shows just the file name; the full path goes to the tooltip and the data role.
    auto* item = new QTreeWidgetItem(list_, {QFileInfo(file).fileName(), waitingText_});
    item->setToolTip(0, file);
    item->setData(0, Qt::UserRole, file);
    item->setData(0, kStateRole, static_cast<int>(State::kWaiting));
  }
  setVisible(Count() > 0);
  emit Changed();
}

int ConversionQueue::NextWaiting() const {
  for (int row = 0; row < Count(); ++row) {
    // Rows keep the order they were added in, so this is the oldest waiting file.
    if (StateOf(row) == State::kWaiting) return row;
  }
  return -1;
}

int ConversionQueue::Count() const { return list_->topLevelItemCount(); }

QString ConversionQueue::File(int row) const {
  // Expects 0 <= row < Count(); of the row methods only SetProgress checks the range.
  return list_->topLevelItem(row)->data(0, Qt::UserRole).toString();
}

ConversionQueue::State ConversionQueue::StateOf(int row) const {
  return static_cast<State>(list_->topLevelItem(row)->data(0, kStateRole).toInt());
}

void ConversionQueue::SetState(int row, State state, const QString& text) {
  QTreeWidgetItem* item = list_->topLevelItem(row);
  item->setData(0, kStateRole, static_cast<int>(state));
  item->setText(1, text);
  item->setToolTip(1, text);
  if (state == State::kRunning) list_->scrollToItem(item);
}

void ConversionQueue::SetProgress(int row, int percent) {
  // Progress for a row that is out of range or no longer running is dropped, so a late update
  // cannot overwrite a final message; 42 shows as "42%".
  if (row >= 0 && row < Count() && StateOf(row) == State::kRunning)
    list_->topLevelItem(row)->setText(1, QStringLiteral("%1%").arg(percent));
}

void ConversionQueue::RemoveChosen() {
  for (QTreeWidgetItem* item : list_->selectedItems()) {
    // Running and finished rows stay even when selected; deleting an item takes it out of the
    // tree.
    if (static_cast<State>(item->data(0, kStateRole).toInt()) == State::kWaiting) delete item;
  }
  setVisible(Count() > 0);
  emit Changed();
}

void ConversionQueue::ForgetFinished() {
  // Walking from the end means taking a row does not shift the rows still to be visited.
  for (int row = Count() - 1; row >= 0; --row) {
    if (StateOf(row) != State::kWaiting && StateOf(row) != State::kRunning)
      delete list_->takeTopLevelItem(row);
  }
  setVisible(Count() > 0);
  emit Changed();
}

const QStringList& VideoExtensions() {
  static const QStringList filters = {"*.asf", "*.avi",  "*.mpg",  "*.wmv", "*.mov",
                                      "*.m2v", "*.m4v",  "*.mp4",  "*.mpv", "*.3gp",
                                      "*.3g2", "*.mpeg", "*.divx", "*.xvid"};
  return filters;
}

QStringList VideosIn(const QStringList& paths, const QStringList& extensions) {
  QStringList videos;
  for (const QString& path : paths) {
    const QFileInfo info(path);
    // A folder contributes only its own readable files that match the patterns, sorted by name;
    // subfolders are not entered.
    if (info.isDir()) {
      const QDir folder(info.absoluteFilePath());
      for (const QFileInfo& file :
           folder.entryInfoList(extensions, QDir::Files | QDir::Readable, QDir::Name))
        videos << file.absoluteFilePath();
    } else if (info.isFile()) {
      videos << info.absoluteFilePath();
    }
  }
  return videos;
}

}  // namespace clipray

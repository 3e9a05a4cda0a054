// The files waiting to be converted one after another, with each file's state
// and progress; files not yet started can be removed.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QPushButton;
class QTreeWidget;

namespace clipray {

class ConversionQueue : public QWidget {
  Q_OBJECT

 public:
  enum class State { kWaiting, kRunning, kDone, kFailed, kStopped };

  explicit ConversionQueue(QWidget* parent = nullptr);

  // Adds the files not already waiting; the queue shows itself.
  void Add(const QStringList& files);
  // The first file still waiting, or -1.
  int NextWaiting() const;
  int Count() const;
  QString File(int row) const;
  State StateOf(int row) const;
  // A state with its text (the progress while running, the message of a failure).
  void SetState(int row, State state, const QString& text);
  void SetProgress(int row, int percent);
  // Removes the chosen files that have not started.
  void RemoveChosen();
  // Forgets the files already done, failed or stopped.
  void ForgetFinished();
  void SetTexts(const QString& remove, const QString& waiting);

 signals:
  void Changed();

 private:
  QTreeWidget* list_;
  QPushButton* removeButton_;
  QString waitingText_;
};

// The name patterns of the videos the file list shows, matched without
// regard to case.
const QStringList& VideoExtensions();

// The videos among dropped or named paths: files as they are, the videos of
// a folder (by their extension) in the order of their names.
QStringList VideosIn(const QStringList& paths, const QStringList& extensions);

}  // namespace clipray

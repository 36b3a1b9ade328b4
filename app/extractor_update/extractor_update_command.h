// The main window's "更新解析器": runs `polvane-service --update-extractor`
// from beside the program (the service that the program starts picks up the
// new copy at its next analysis), shows its progress in a dialog, and ends
// with a box that says what happened and which extractor version runs now.
#pragma once

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <QWidget>

#include "app/extractor_update/update_report.h"

class QProcess;

class ExtractorUpdateCommand : public QObject {
  Q_OBJECT

 public:
  // `program` is the polvane-service to run.
  explicit ExtractorUpdateCommand(QString program, QObject* parent = nullptr);
  // Kills an update still running.
  ~ExtractorUpdateCommand() override;

  // Starts an update, with its dialog over `owner` (not modal); does nothing
  // while one runs. The dialog's "取消" kills it.
  void Start(QWidget* owner);
  bool running() const { return process_ != nullptr; }
  QProgressDialog* dialog() const { return dialog_; }

 signals:
  // The update has ended and its box has been closed; `text` is what the box said.
  void finished(const QString& text);

 private:
  void ReadOutput();
  void Finish(int exitCode);

  QString program_;
  QProcess* process_ = nullptr;
  QPointer<QProgressDialog> dialog_;
  QPointer<QWidget> owner_;
  UpdateReport report_;
  QByteArray pending_;
  bool canceled_ = false;
};

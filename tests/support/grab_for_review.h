// A picture of a window for a person to look at: <name>.png in the test's working folder, beside the
// log. It is never compared with anything (Qt's style and fonts draw it).
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QPixmap>
#include <QWidget>
#include <cstdio>
#include <string>

namespace quorix::testing {

// The path written; a failure to write fails the test.
inline std::string GrabForReview(QWidget& widget, const std::string& name) {
  const QString path = QDir::current().absoluteFilePath(QString::fromStdString(name) + ".png");
  if (!widget.grab().save(path, "PNG")) ADD_FAILURE() << "cannot write " << path.toStdString();
  std::printf("review picture: %s\n", path.toLocal8Bit().constData());
  return path.toStdString();
}

}  // namespace quorix::testing

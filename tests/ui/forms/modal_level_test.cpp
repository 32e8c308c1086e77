#include "ui/forms/modal_level.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace quorix {
namespace {

// A refusing window holds the ones below it; once it gives way, all end innermost first.
TEST(CancelModalWindows, EndsNestedDialogsInnermostFirstAndStopsAtOneThatRefuses) {
  class TRefusing final : public QDialog {
   public:
    bool refuse = true;
    void reject() override {
      if (!refuse) QDialog::reject();
    }
  };
  QDialog outer;
  TRefusing inner;
  inner.setParent(&outer, Qt::Dialog);
  int innerResult = -1;
  bool outerUpWhenInnerEnded = false;
  QTimer::singleShot(0, &outer, [&] {
    QTimer::singleShot(0, &inner, [&] {
      CancelModalWindows();
      EXPECT_EQ(QApplication::activeModalWidget(), &inner);
      inner.refuse = false;
      CancelModalWindows();
    });
    innerResult = inner.exec();
    outerUpWhenInnerEnded = outer.isVisible();
  });
  outer.setResult(QDialog::Accepted);
  EXPECT_EQ(outer.exec(), QDialog::Rejected);
  EXPECT_EQ(innerResult, QDialog::Rejected);
  // Both were cancelled by the one call: the outer dialog was hidden before its inner loop unwound.
  EXPECT_FALSE(outerUpWhenInnerEnded);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  CancelModalWindows();  // none up: nothing happens
}

}  // namespace
}  // namespace quorix

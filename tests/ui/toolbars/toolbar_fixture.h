// A window with a dock on each edge and strips of buttons, as the main window carries them.
#pragma once

#include <QBoxLayout>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <memory>
#include <vector>

#include "ui/toolbars/image_list.h"
#include "ui/toolbars/toolbars.h"

namespace quorix::testing {

// The window owns everything built here, directly or through a parent, so the raw pointers stay
// valid as long as this object and must not be deleted by a test. Tests create strips first and
// then call show().
class TDockedWindow {
 public:
  TDockedWindow() {
    // The object names form the paths under which docks are stored and found, such as
    // MainForm.TopDock; renaming one breaks the layout tests.
    window.setObjectName("MainForm");
    window.resize(700, 500);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    top = new TToolbarDock(&window, TAlign::alTop);
    top->setObjectName("TopDock");
    bottom = new TToolbarDock(&window, TAlign::alBottom);
    bottom->setObjectName("BottomDock");
    left = new TToolbarDock(&window, TAlign::alLeft);
    left->setObjectName("LeftDock");
    right = new TToolbarDock(&window, TAlign::alRight);
    right->setObjectName("RightDock");
    central = new QWidget(&window);
    central->setObjectName("Scene");
    auto* row = new QHBoxLayout();
    row->setSpacing(0);
    row->addWidget(left);
    row->addWidget(central, 1);
    row->addWidget(right);
    column->addWidget(top);
    // The stretch gives spare height to the middle row, and within it spare width to the central
    // widget, so the docks take only what they need.
    column->addLayout(row, 1);
    column->addWidget(bottom);
    actions = new TActionList(&window);
    images = new TCustomImageList(16, 16, &window);
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    images->add(red);
    actions->setImages(images);
  }

  // A strip in the dock with the buttons and separators of the layout ('b' a button, '|' a
  // separator), built as a form builds it.
  TToolbarRibbon* strip(TToolbarDock* dock, const char* layout, const char* name = "") {
    auto* ribbon = new TToolbarRibbon(dock);
    ribbon->setObjectName(name);
    int x = 0;
    for (const char* c = layout; *c; ++c) {
      QWidget* child;
      if (*c == '|') {
        child = new TToolbarSeperator(ribbon);
      } else {
        auto* button = new TToolbarButtonEx(ribbon);
        button->setAction(action());
        child = button;
      }
      // Rising x values record the order of the layout text: "bb|b" puts its children at 0, 1, 2
      // and 3. They must be in place before loaded() is called.
      child->move(x++, 0);
    }
    ribbon->loaded();
    ribbon->show();
    return ribbon;
  }

  // Index 0 is the red square, the only image in the list, so every button made from such an
  // action has a picture.
  QAction* action(const QString& text = "Кнопка") {
    auto* a = new QAction(text, actions);
    SetImageIndex(a, 0);
    return a;
  }

  // False if the window was not exposed in time; tests should assert on it before they measure
  // anything.
  bool show() {
    window.show();
    return QTest::qWaitForWindowExposed(&window);
  }

  QWidget window;
  TToolbarDock *top, *bottom, *left, *right;
  QWidget* central;
  TActionList* actions;
  TCustomImageList* images;
};

}  // namespace quorix::testing

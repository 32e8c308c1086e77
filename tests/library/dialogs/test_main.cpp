// The library dialogs' tests: the scene editor's main (the micro-thread pump, the classes of element and
// project files), offscreen unless a display is given.
#include <QtGlobal>

#include "support/editor_test_main.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  return quorix::testing::RunEditorTests(argc, argv);
}

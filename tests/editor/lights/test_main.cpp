// The lights panel's tests, in the Fusion style so that pixels are known.
#include <QtGlobal>

#include "support/editor_test_main.h"

int main(int argc, char** argv) {
  // Focus tests need a display of their own: other test processes share the virtual one.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  return quorix::testing::RunEditorTests(argc, argv, "Fusion");
}

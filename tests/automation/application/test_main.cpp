// The application object's tests work on the scene editor.
#include "support/editor_test_main.h"

int main(int argc, char** argv) {
  return quorix::testing::RunEditorTests(argc, argv);
}

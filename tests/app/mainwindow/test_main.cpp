// The main window's tests: one window binds the real scene editor.
#include "support/editor_test_main.h"

int main(int argc, char** argv) {
  return quorix::testing::RunEditorTests(argc, argv);
}

// The tool windows' tests.
#include "support/editor_test_main.h"

int main(int argc, char** argv) {
  return quorix::testing::RunEditorTests(argc, argv);
}

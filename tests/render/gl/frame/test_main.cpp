/*
 * Hands the command line to RunGLTests and returns its result.
 */
#include "support/gl_test_main.h"

int main(int argc, char** argv) {
  return quorix::RunGLTests(argc, argv);
}

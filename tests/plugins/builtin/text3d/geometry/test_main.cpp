// The outline font's tests match faces through fontconfig, which keeps its configuration for the
// life of the process.
#include <gtest/gtest.h>

#include "support/lsan_suppressions.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

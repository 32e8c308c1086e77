#include <gtest/gtest.h>

#include <QCoreApplication>

// The pump needs the application's event loop.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication application(argc, argv);
  return RUN_ALL_TESTS();
}

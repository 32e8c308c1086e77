// An area's tests read and write streams that name registered classes: the registrations run once
// before the first test, as start-up runs them in the program.
#pragma once

#include <gtest/gtest.h>

namespace quorix::testing {

template <void (*... Registrations)()>
class TClassRegistrations final : public ::testing::Environment {
 public:
  void SetUp() override { (Registrations(), ...); }
};

// For a namespace-scope constant of the area's test executable.
template <void (*... Registrations)()>
::testing::Environment* RegisterBeforeTests() {
  return ::testing::AddGlobalTestEnvironment(new TClassRegistrations<Registrations...>);
}

}  // namespace quorix::testing

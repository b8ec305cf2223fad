#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>

namespace pellix::test {

// The library starts only once in a process, so a test of its start or end needs one of its own.
// The scenario may use the usual assertions; a crash on the way out fails the test too.
inline void InNewProcess(const std::function<void()>& scenario) {
  const auto run_and_exit = [&] {
    scenario();
    const auto& result = *::testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result.total_part_count(); ++i) std::cerr << result.GetTestPartResult(i);
    std::exit(result.Failed() ? EXIT_FAILURE : EXIT_SUCCESS);
  };
  // This style starts the program afresh instead of forking it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_and_exit(), ::testing::ExitedWithCode(EXIT_SUCCESS), "");
}

}  // namespace pellix::test

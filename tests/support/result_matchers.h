// EXPECT_OK(x) and ASSERT_OK(x): a Result (or anything with ok()) that failed makes the
// test fail with the expression and its error text, where ASSERT_TRUE(x.ok()) says only
// "false". A message can be streamed after them as after any assertion.
#pragma once

#include <gtest/gtest.h>

#include <ostream>

namespace tarvo::testing {

template <class R>
::testing::AssertionResult result_is_ok(const char* expression, const R& result) {
  if (result.ok()) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << expression << " failed";
  if constexpr (requires(std::ostream& out) { out << result.error(); }) failure << ": " << result.error();
  return failure;
}

}  // namespace tarvo::testing

#define EXPECT_OK(expression) EXPECT_PRED_FORMAT1(::tarvo::testing::result_is_ok, expression)
#define ASSERT_OK(expression) ASSERT_PRED_FORMAT1(::tarvo::testing::result_is_ok, expression)

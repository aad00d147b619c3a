// Running a piece of a test as a plain user: root sets its effective user and group to
// that user's id (the same number for both, as the tests' users have no entry in the user
// database), runs the piece and takes root back. Only root can do this.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <functional>

namespace tarvo::testing {

// Runs `body` with the effective user and group `uid`, or as it is when this process
// already is that user; puts root back afterwards.
inline void as_effective_user(uid_t uid, const std::function<void()>& body) {
  if (uid == ::geteuid()) return body();
  ASSERT_EQ(::setegid(static_cast<gid_t>(uid)), 0);
  ASSERT_EQ(::seteuid(uid), 0);
  body();
  ASSERT_EQ(::seteuid(0), 0);
  ASSERT_EQ(::setegid(0), 0);
}

}  // namespace tarvo::testing

/*
 * Checks that wrapping an error extends its message but still matches the fixed error inside.
 * Matching goes by identity, not by message text, and copies keep that identity.
 */
#include "core/error.hpp"

#include <gtest/gtest.h>

namespace ql {
namespace {

TEST(Error, WrappingKeepsFixedErrorsRecognisable) {
  Error inner = Error::wrap("no se pudo actualizar el lanzador: ", errLauncherRestarted);
  Error outer = Error::wrap("ERROR: ", inner, ".");
  EXPECT_EQ(outer.message(), "ERROR: no se pudo actualizar el lanzador: launcher restarted.");
  EXPECT_TRUE(outer.is(errLauncherRestarted));
  EXPECT_TRUE(outer.is(inner));
  EXPECT_FALSE(outer.is(errNotContinued));
}

TEST(Error, SameTextIsNotTheSameError) {
  // Its text equals errLauncherRestarted's message, yet it is a separate error.
  Error lookalike("launcher restarted");
  EXPECT_FALSE(lookalike.is(errLauncherRestarted));
  EXPECT_TRUE(errLauncherRestarted.is(errLauncherRestarted));
  Error copy = errNotContinued;
  EXPECT_TRUE(copy.is(errNotContinued));
}

}  // namespace
}  // namespace ql

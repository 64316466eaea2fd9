#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/system.hpp"

namespace ql::platform {
namespace {

TEST(ScreenSize, IsZeroWithoutADisplay) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  ScreenSize size = screenSize();
  EXPECT_EQ(size.width, 0);
  EXPECT_EQ(size.height, 0);
}

}  // namespace
}  // namespace ql::platform

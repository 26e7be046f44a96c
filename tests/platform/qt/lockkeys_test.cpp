// The lock keys' state as the display server tells it.
#include <cstdlib>

#include <QGuiApplication>

#include <gtest/gtest.h>

#include "platform/qt/lockkeys.h"

namespace {
// Only where Qt runs on X11 (the tests run offscreen, where no server tells).
TEST(LockKeys, XkbTellsOnX11) {
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "not on X11";
    const std::optional<LockKeyState> before = AfxGetLockKeyState();
    ASSERT_TRUE(before.has_value());
    if (std::getenv("YORVEL_TOGGLE_CAPS")) {
        ASSERT_EQ(std::system("xdotool key Caps_Lock"), 0);
        const std::optional<LockKeyState> after = AfxGetLockKeyState();
        ASSERT_TRUE(after.has_value());
        EXPECT_NE(after->bCaps, before->bCaps);
        EXPECT_EQ(after->bNum, before->bNum);
        std::system("xdotool key Caps_Lock");
    }
}
}  // namespace

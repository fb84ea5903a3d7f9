#include <gtest/gtest.h>
TEST(Picture, Builds) { SUCCEED(); }

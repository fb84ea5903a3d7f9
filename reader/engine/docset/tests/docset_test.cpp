#include <gtest/gtest.h>
TEST(Docset, Builds) { SUCCEED(); }

// Test main for programs that show widgets (on the offscreen platform).
#include <gtest/gtest.h>

#include <QApplication>

namespace testsupport {
void setUpProcessEnvironment();
void tearDownProcessEnvironment();
}  // namespace testsupport

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testsupport::setUpProcessEnvironment();
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    testsupport::tearDownProcessEnvironment();
    return result;
}

// Test main for programs that need Qt Core and Gui (fonts, images) but no widgets.
#include <gtest/gtest.h>

#include <QGuiApplication>

namespace testsupport {
void setUpProcessEnvironment();
void tearDownProcessEnvironment();
}  // namespace testsupport

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testsupport::setUpProcessEnvironment();
    int result = 0;
    {
        QGuiApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    testsupport::tearDownProcessEnvironment();
    return result;
}

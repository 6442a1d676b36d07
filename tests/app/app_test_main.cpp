#include <gtest/gtest.h>

#include <QApplication>

#include "app/app_start.h"

int main(int argc, char* argv[])
{
    // Windows are real widgets on the offscreen platform unless the caller chose another one
    // (a screenshot under Xvfb).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    shopharvest::PrepareWebEngine();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// One QApplication for every test of this area, on the offscreen platform.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Offscreen, on the virtual screen the tests run on under ctest.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" KX_TEST_SCREENS "/1920x1080.json");
        }
        // What the windows remember goes to a folder of this process, never
        // to the user's own settings.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(settingsHome_.path()));
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "qtview_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
    QTemporaryDir settingsHome_;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace

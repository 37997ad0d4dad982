// kxload against a box on the emulated USB whose cable is pulled in the
// middle of a download: a box that no longer answers is "nothing answering"
// (exit 3), not a refusal (1).
#include <stdlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/TempDir.h"
#include "ChildProcess.h"
#include "usbfs/UsbfsFixture.h"

namespace {

size_t BlocksTaken(const kxsim::VirtualBox& box) {
    size_t blocks = 0;
    for (kxsim::BoxCommand command : box.CommandLog()) blocks += command == kxsim::BoxCommand::DownloadBlock;
    return blocks;
}

TEST_F(UsbfsLibTest, KxloadExitsWithThreeWhenTheBoxIsLostDuringADownload) {
    std::shared_ptr<kxsim::VirtualBox> box;
    const size_t device = AddBox({1, 1, 2}, &box);
    TempDir dir;
    // 1600 blocks into Flash 1: far more than the moment the cable is pulled.
    const std::string binary = dir.Write("p.bin", std::string(1600 * 128, '\x5A'));
    const std::string hex = dir.Path("p.hex");
    ASSERT_EQ(std::system(("srec_cat '" + binary + "' -binary -offset 65536 -o '" + hex + "' -intel").c_str()), 0);

    std::vector<std::string> command = {"env"};
    for (const char* port : {"KXLIB_COM1", "KXLIB_COM2", "KXLIB_COM3", "KXLIB_COM4"}) {
        command.push_back(std::string(port) + "=/nonexistent/kxload-test-port");
    }
    command.insert(command.end(), {"sh", "-c", "exec \"$0\" \"$@\" 2>&1", KXLOAD_PATH, "download", hex, "-d", "usb:0",
                                   "--json", "--quiet"});
    ChildProcess kxload(command);
    kxload.CloseInput();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (BlocksTaken(*box) < 5 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    testbed.Unplug(device);
    const std::string output = kxload.ReadAll();
    EXPECT_EQ(kxload.Wait(), 3) << output;
    EXPECT_NE(output.find("kxload: DownloadKxProgramEx: KXLIB_ERR_DEVICE_NOT_PRESENT (0xE000100A)"), std::string::npos)
        << output;
    EXPECT_NE(output.find("{\"command\": \"download\", \"exitStatus\": 3, "), std::string::npos) << output;
    EXPECT_LT(BlocksTaken(*box), 1600u) << "the cable went before the end";
}

}  // namespace

// kxload station: boxes plugged into the simulated driver (files in
// KXSIM_USB_DIR) and virtual boxes on COM ports that start and stop
// answering; each new box is served once, one plugged in again anew; a
// refusing box, a box pulled out in the middle, Ctrl-C that lets the running
// downloads end, and two stations writing one log.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/kxload/KxloadRun.h"

namespace {

using kxloadtest::KxloadTest;
using kxloadtest::Outcome;
using kxloadtest::Pattern;
using kxloadtest::Slurp;

constexpr uint32_t kFlash2 = 0x50000;

// Serial numbers of this process: the simulated boxes are locked machine-wide by them.
std::string Serial(unsigned n) {
    char text[16];
    std::snprintf(text, sizeof text, "4%05X%02X", static_cast<unsigned>(getpid()) & 0xFFFFF, n);
    return text;
}

// How the station's line for a box begins: the box, then its link.
std::string At(const std::string& device, const std::string& link) {
    return device + std::string(13 - device.size(), ' ') + "  " + link + std::string(6 - link.size(), ' ') + "  ";
}

size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

class KxloadStation : public KxloadTest {
protected:
    KxloadStation() {
        std::filesystem::create_directories(dir.Path("usb"));
        env["KXSIM_USB_DIR"] = dir.Path("usb");
        std::filesystem::create_directories(dir.Path("home/.config/kxlib"));
        for (const char* port : {"KXLIB_COM1", "KXLIB_COM2", "KXLIB_COM3", "KXLIB_COM4"}) {
            env[port] = "";  // the ports file names them
        }
        WritePorts();
    }

    // Plugs a device in: a file written under another name and renamed into place.
    void Plug(const std::string& name, const std::string& content) {
        const std::string hidden = dir.Write("usb/." + name, content);
        std::filesystem::rename(hidden, dir.Path("usb/" + name));
    }
    void Pull(const std::string& name) { std::filesystem::remove(dir.Path("usb/" + name)); }

    // A virtual box on COM<port>, named in the ports file.
    kxsim::VirtualBox& BoxOn(unsigned port, unsigned baud = 0) {
        boxes_.push_back(std::make_unique<kxsim::VirtualBoxPty>(kxsim::MakeDemoBox(), baud));
        ports_ += "COM" + std::to_string(port) + "=" + boxes_.back()->SlavePath() + "\n";
        WritePorts();
        return boxes_.back()->Box();
    }

    // Waits until the station's standard output holds `what` `times` times.
    bool SaysSoon(const kxloadtest::Started& station, const std::string& what, size_t times = 1) {
        for (int i = 0; i < 3000; ++i) {
            if (Count(Slurp(station.outPath), what) >= times) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    Outcome Stop(const kxloadtest::Started& station) {
        kill(station.pid, SIGINT);
        return station.Wait();
    }

    std::vector<std::unique_ptr<kxsim::VirtualBoxPty>> boxes_;

private:
    void WritePorts() { dir.Write("home/.config/kxlib/ports", ports_); }
    std::string ports_ = "# written by the test\n";
};

TEST_F(KxloadStation, EachNewBoxOnceAndAgainWhenPluggedInAgain) {
    const std::string a = "usb:" + Serial(1), b = "usb:" + Serial(2), c = "usb:" + Serial(3);
    Plug("a", "serial=" + Serial(1) + "\n");
    kxsim::VirtualBox& serialBox = BoxOn(1);
    const std::string file = HexFile("fleet.hex", kFlash2, Pattern(900));
    const std::string log = dir.Path("station.log");
    kxloadtest::Started station = Start({"station", file, "--verify", "--log", log});

    ASSERT_TRUE(SaysSoon(station, At(a, "usb") + Serial(1) + "  verified")) << Slurp(station.outPath);
    ASSERT_TRUE(SaysSoon(station, At("COM1", "serial") + "12AB34CD  verified")) << Slurp(station.outPath);
    Plug("b", "serial=" + Serial(2) + "\n");
    ASSERT_TRUE(SaysSoon(station, At(b, "usb") + Serial(2) + "  verified")) << Slurp(station.outPath);
    Plug("c", "serial=" + Serial(3) + "\n");  // every box already there is looked at again
    ASSERT_TRUE(SaysSoon(station, At(c, "usb") + Serial(3) + "  verified")) << Slurp(station.outPath);

    Pull("a");
    ASSERT_TRUE(SaysSoon(station, At(a, "usb") + "pulled out")) << Slurp(station.outPath);
    Plug("a", "serial=" + Serial(1) + "\n");
    ASSERT_TRUE(SaysSoon(station, At(a, "usb") + Serial(1) + "  verified", 2)) << Slurp(station.outPath);

    serialBox.Vanish();
    ASSERT_TRUE(SaysSoon(station, At("COM1", "serial") + "gone")) << Slurp(station.outPath);
    serialBox.Reappear();
    ASSERT_TRUE(SaysSoon(station, At("COM1", "serial") + "12AB34CD  verified", 2)) << Slurp(station.outPath);

    Outcome stopped = Stop(station);
    EXPECT_EQ(stopped.status, 130);
    EXPECT_EQ(Count(stopped.out, At(b, "usb") + Serial(2) + "  verified"), 1u) << stopped.out;
    EXPECT_EQ(Count(stopped.out, At(c, "usb") + Serial(3) + "  verified"), 1u) << stopped.out;
    EXPECT_NE(stopped.out.find("6 box(es) served: 6 ok, 0 failed"), std::string::npos) << stopped.out;
    EXPECT_EQ(Count(Slurp(log), "\n"), 6u);
    EXPECT_EQ(kxloadtest::JsonFaults({log}, true), "");
}

// A box that refuses is not asked again while it stays; a box pulled out in
// the middle of its download is reported failed; the others go on.
TEST_F(KxloadStation, RefusingBoxAndBoxPulledOutInTheMiddle) {
    BoxOn(1).SetRunning(0);
    const std::string file = HexFile("big.hex", kFlash2, Pattern(40000));
    kxloadtest::Started station = Start({"station", file, "--json"});
    // By radio a download of this size takes seconds: time to pull the link out.
    Plug("link", "name=Tavo VU Vede Vazi\nserial=" + Serial(9) + "\nradio=4:" + Serial(4) + "\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    Pull("link");
    Plug("late", "serial=" + Serial(5) + "\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    Outcome stopped = Stop(station);
    EXPECT_EQ(stopped.status, 130);
    EXPECT_EQ(Count(stopped.out, "{\"device\": \"COM1\""), 1u) << stopped.out;
    EXPECT_EQ(Count(stopped.out, "\"name\": \"KXLIB_INFO_PROGRAM_0_IS_RUNNING\""), 1u) << stopped.out;
    EXPECT_NE(stopped.out.find("{\"device\": \"usb:" + Serial(4) + "\", \"link\": \"radio\""), std::string::npos)
        << stopped.out;
    EXPECT_NE(stopped.out.find("\"name\": \"KXLIB_ERR_DEVICE_NOT_PRESENT\""), std::string::npos) << stopped.out;
    EXPECT_NE(stopped.out.find("{\"device\": \"usb:" + Serial(5) + "\", \"link\": \"usb\", \"type\": 60"),
              std::string::npos)
        << stopped.out;
    EXPECT_EQ(Count(stopped.out, "\"result\": \"ok\""), 1u) << stopped.out;
}

// Ctrl-C ends the station only once the running downloads have ended: the
// boxes hold the whole program.  A radio box still waiting for its VU Vede
// Vazi is not started.
TEST_F(KxloadStation, CtrlCLetsTheRunningDownloadsEnd) {
    kxsim::VirtualBox& box = BoxOn(1, 38400);
    const std::vector<uint8_t> image = Pattern(6000);
    const std::string file = HexFile("a.hex", kFlash2, image);
    kxloadtest::Started station = Start({"station", file, "--only", "com,rf"});
    ASSERT_TRUE(SaysSoon(station, At("COM1", "serial") + "answers, downloading")) << Slurp(station.outPath);
    Plug("link", "name=Tavo VU Vede Vazi\nserial=" + Serial(9) + "\nradio=3:" + Serial(3) + " 5:" + Serial(5) + "\n");
    ASSERT_TRUE(SaysSoon(station, "plugged in, waits for its VU Vede Vazi")) << Slurp(station.outPath);
    ASSERT_TRUE(box.WaitForSerialBytes(1000, std::chrono::seconds(30)));
    Outcome stopped = Stop(station);
    EXPECT_EQ(stopped.status, 130);
    EXPECT_NE(stopped.out.find(At("COM1", "serial") + "12AB34CD  ok"), std::string::npos) << stopped.out;
    // Which of the two goes first is up to their threads.
    const auto servedLine = [](const std::string& serial) { return At("usb:" + serial, "radio") + serial + "  ok  "; };
    EXPECT_EQ(Count(stopped.out, servedLine(Serial(3))) + Count(stopped.out, servedLine(Serial(5))), 1u)
        << stopped.out;
    EXPECT_NE(stopped.out.find("radio   -  stopped  the station closed before its turn; nothing was sent"),
              std::string::npos)
        << stopped.out;
    EXPECT_NE(stopped.out.find("3 box(es) served: 2 ok, 0 failed, 1 stopped"), std::string::npos) << stopped.out;
    EXPECT_TRUE(box.Program(1).present);
    EXPECT_TRUE(box.PeekRange(kFlash2, image.size()) == image);
}

// Two stations append to one log at once: every line stays whole.
TEST_F(KxloadStation, TwoStationsShareALog) {
    BoxOn(1);
    BoxOn(2);
    const std::string file = HexFile("a.hex", kFlash2, Pattern(300));
    const std::string log = dir.Path("shared.log");
    kxloadtest::Started serial = Start({"station", file, "--only", "com", "--log", log});
    kxloadtest::Started usb = Start({"station", file, "--only", "usb", "--log", log});
    for (unsigned n = 10; n < 14; ++n) Plug("box" + std::to_string(n), "serial=" + Serial(n) + "\n");
    ASSERT_TRUE(SaysSoon(serial, "  ok", 2)) << Slurp(serial.outPath);
    ASSERT_TRUE(SaysSoon(usb, "  ok", 4)) << Slurp(usb.outPath);
    EXPECT_EQ(Stop(serial).status, 130);
    EXPECT_EQ(Stop(usb).status, 130);
    EXPECT_EQ(Count(Slurp(log), "\n"), 6u);
    EXPECT_EQ(kxloadtest::JsonFaults({log}, true), "");
}

}  // namespace

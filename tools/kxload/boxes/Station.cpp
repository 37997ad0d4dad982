#include "tools/kxload/boxes/Station.h"

#include <chrono>
#include <cstdio>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "tools/kxload/Commands.h"
#include "tools/kxload/Device.h"
#include "tools/kxload/boxes/BoxRun.h"
#include "tools/kxload/output/Text.h"
#include "tools/kxload/platform/LogFile.h"

namespace kxload {

namespace {

using namespace std::chrono_literals;

constexpr auto kUsbWait = 200ms;            // how long one wait for a USB change lasts: a stop is seen as quickly
constexpr auto kUsbLookEvery = 1s;          // when the driver cannot tell of changes
constexpr auto kUsbLookAgainSoon = 500ms;   // after a change
constexpr auto kUsbLookAgainLater = 2s;
constexpr auto kSerialPresenceEvery = 500ms;
constexpr auto kSerialRetry = 500ms;        // after a port where nothing answered
constexpr uint32_t kUsbSlots = 80;

bool Stopping() { return PendingStop() != StopRequest::None; }

// Sleeps in short steps, so that a stop request is seen.
void Nap(std::chrono::milliseconds length) {
    for (auto slept = 0ms; slept < length && !Stopping(); slept += 50ms) std::this_thread::sleep_for(50ms);
}

class NoProgress : public BoxProgress {
public:
    void Phase(const char*) override {}
    void Blocks(uint32_t, uint32_t) override {}
};

class Station {
public:
    explicit Station(const StationSetup& setup) : setup_(setup) {}

    std::vector<BoxResult> Run() {
        std::vector<std::future<void>> ports;
        for (uint32_t port = 1; port <= 4 && setup_.choice.serial; ++port) {
            ports.push_back(std::async(std::launch::async, [this, port] { WatchSerialPort(port); }));
        }
        const bool usb = setup_.choice.usb || setup_.choice.radio;
        uint32_t seen = 0;
        bool told = false;
        if (usb) {  // the boxes already there, before the station says it waits
            told = WaitKxUsbChange(&seen, 0) != KXLIB_ERR_NOT_SUPPORTED;
            UpdateUsb();
        }
        SayWaiting();
        if (usb) WatchUsb(seen, told);
        while (!Stopping()) std::this_thread::sleep_for(50ms);  // without USB: until told to stop
        for (auto& port : ports) port.get();
        std::lock_guard lock(workersMutex_);
        for (auto& worker : workers_) worker.get();
        return results_;
    }

private:
    // A line for people: the time, the box, what happened.
    void Say(const std::string& device, const std::string& link, const std::string& what) {
        if (!setup_.sayLines) return;
        std::lock_guard lock(sayMutex_);
        std::printf("%s  %s  %-6s  %s\n", LocalClockTime(std::chrono::system_clock::now()).c_str(),
                    ShownPadded(device, 13).c_str(), link.c_str(), what.c_str());
        std::fflush(stdout);
    }

    void SayWaiting() {
        if (!setup_.sayLines) return;
        std::lock_guard lock(sayMutex_);
        std::printf("waiting for boxes; Ctrl-C ends the station once the running downloads have ended\n");
        std::fflush(stdout);
    }

    // The attempt ended: its line, the log, the summary.
    void Ended(const BoxResult& result) {
        std::string what = ShownSerial(result) + "  " + (result.verified.value_or(false) ? "verified" : result.ResultWord());
        if (result.milliseconds) {
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "  %.1f s",
                          (*result.milliseconds + result.verifyMilliseconds.value_or(0)) / 1000.0);
            what += seconds;
        }
        if (result.status != kSuccessStatus) what += "  " + Shown(result.message.substr(0, result.message.find('\n')));
        Say(result.device, result.link, what);
        std::lock_guard lock(resultsMutex_);
        if (setup_.log.Active()) {
            if (const std::string trouble = setup_.log.Append(result); !trouble.empty()) {
                setup_.report.Warning("the log: " + trouble);
            }
        }
        results_.push_back(result);
    }

    // ---- USB: the list brought up to date at each change, and looked at
    // again a little later: the system's list of devices may still hold a
    // device whose removal was just told.

    void WatchUsb(uint32_t seen, bool told) {
        using Clock = std::chrono::steady_clock;
        auto lastLook = Clock::now();
        std::vector<Clock::time_point> lookAgain;
        while (!Stopping()) {
            const uint32_t waited = told ? WaitKxUsbChange(&seen, static_cast<uint32_t>(kUsbWait.count())) : 0;
            if (waited == KXLIB_ERR_NOT_SUPPORTED) told = false;
            if (waited == 0 && told) {
                UpdateUsb();
                lookAgain = {Clock::now() + kUsbLookAgainSoon, Clock::now() + kUsbLookAgainLater};
            } else if (!lookAgain.empty() && Clock::now() >= lookAgain.front()) {
                UpdateUsb();
                lookAgain.erase(lookAgain.begin());
            } else if (!told && std::chrono::steady_clock::now() - lastLook >= kUsbLookEvery) {
                UpdateUsb();
                lastLook = std::chrono::steady_clock::now();
            } else if (waited != KXLIB_ERR_TIMEOUT) {
                Nap(kUsbWait);  // no USB at all, or a driver that cannot tell: look now and then
            }
        }
    }

    void UpdateUsb() {
        KxDeviceHandle added[kUsbSlots] = {};
        uint32_t count = 0;
        if (UpdateKxUsbDeviceList(added, kUsbSlots, &count) != 0) return;
        ForgetBoxesGone(added, std::min(count, kUsbSlots));
        for (uint32_t i = 0; i < count && i < kUsbSlots; ++i) {
            const uint32_t type = GetKxDeviceTyp(added[i]);
            if ((type == KX_TAVO_IF_USB && setup_.choice.usb) || (type == KX_TAVO_IF_OVER_RF && setup_.choice.radio)) {
                StartUsbBox(added[i]);
            }
        }
    }

    // A box whose slot was freed, or whose slot now holds a new device, is gone.
    void ForgetBoxesGone(const KxDeviceHandle* added, uint32_t count) {
        for (auto it = known_.begin(); it != known_.end();) {
            const bool reused = std::find(added, added + count, it->first) != added + count;
            if (reused || GetKxDeviceTyp(it->first) == KXLIB_ERR_UNKNOWN_DEVICE_HANDLE) {
                Say(it->second.device, it->second.link, "pulled out");
                it = known_.erase(it);
            } else {
                ++it;
            }
        }
    }

    uint32_t IndexOf(KxDeviceHandle handle) const {
        for (uint32_t index = 0; index < GetKxUsbDeviceCount(); ++index) {
            if (GetKxUsbDeviceHandle(index) == handle) return index;
        }
        return kUsbSlots;
    }

    void StartUsbBox(KxDeviceHandle handle) {
        BoxTarget target = UsbBoxTarget(IndexOf(handle));
        known_[handle] = target.result;
        // The boxes behind one VU Vede Vazi take turns on its lock.
        std::shared_ptr<std::mutex> turn;
        if (target.linkIndex >= 0) {
            auto& shared = linkTurns_[GetKxUsbDeviceHandle(static_cast<uint32_t>(target.linkIndex))];
            if (!shared) shared = std::make_shared<std::mutex>();
            turn = shared;
        }
        std::lock_guard lock(workersMutex_);
        workers_.push_back(std::async(std::launch::async, [this, target, turn]() mutable {
            std::unique_lock<std::mutex> turnLock;
            if (turn) turnLock = std::unique_lock(*turn, std::try_to_lock);
            if (turn && !turnLock.owns_lock()) {
                Say(target.result.device, target.result.link, "plugged in, waits for its VU Vede Vazi");
                turnLock.lock();
                if (Stopping()) {  // a stop lets running downloads end, but starts none
                    target.result.Fail("the station closed before its turn; nothing was sent",
                                       StopStatus(PendingStop()));
                    target.result.finished = std::chrono::system_clock::now();
                    Ended(target.result);
                    return;
                }
                Say(target.result.device, target.result.link, "downloading");
            } else {
                Say(target.result.device, target.result.link, "plugged in, downloading");
            }
            NoProgress progress;
            ServeBox(target, setup_.job, progress);
            Ended(target.result);
        }));
    }

    // ---- Serial: a port is tried until a box answers; the box is served and
    // kept open while it answers.

    void WatchSerialPort(uint32_t port) {
        while (!Stopping()) {
            if (!ComPortExists(port)) {
                Nap(kSerialRetry);
                continue;
            }
            BoxTarget target = ProbeSerialBox(port);
            if (!target.open) {
                Nap(kSerialRetry);
                continue;
            }
            Say(target.result.device, "serial", "answers, downloading");
            NoProgress progress;
            DownloadIntoBox(target.handle, setup_.job, target.result, progress);
            target.result.finished = std::chrono::system_clock::now();
            Ended(target.result);
            WaitWhileAnswering(target.handle);
            CloseKxSingleDevice(target.handle);
            if (!Stopping()) Say(target.result.device, "serial", "gone");
        }
    }

    static void WaitWhileAnswering(KxDeviceHandle handle) {
        while (!Stopping()) {
            Nap(kSerialPresenceEvery);
            uint8_t layout[KX_MEMORY_LAYOUT_SIZE];
            if (IsNoAnswerCode(GetKxMemoryLayout(handle, layout, sizeof layout))) return;
        }
    }

    const StationSetup& setup_;
    std::mutex sayMutex_;
    std::mutex resultsMutex_;
    std::vector<BoxResult> results_;
    std::mutex workersMutex_;
    std::vector<std::future<void>> workers_;
    std::map<KxDeviceHandle, BoxResult> known_;  // USB boxes served, by handle, until they are gone
    std::map<KxDeviceHandle, std::shared_ptr<std::mutex>> linkTurns_;
};

}  // namespace

std::vector<BoxResult> RunStation(const StationSetup& setup) { return Station(setup).Run(); }

}  // namespace kxload

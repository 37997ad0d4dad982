/*
 * Serves the usbfs ioctls of one emulated device through a umockdev ioctl handler. OnIoctl takes
 * mutex_ and routes each request; Submit copies a control URB's setup and outgoing data, records
 * the setup and puts the URB in urbs_ until reaped and in queue_ until answered. RunWorker takes
 * URBs from queue_, asks AnswerControl without the lock, trims the answer by any matching cut and
 * marks the URB done unless a discard or unplug did first. Reap hands done URBs back to their own
 * client, copying the answer into its buffer after the setup bytes.
 */
#include "sim/usbfs/UsbfsDevice.h"

#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sim/usbfs/UsbfsControl.h"

namespace kxsim {

namespace {

constexpr uint32_t kSetupSize = 8;
// Reported to libusb by GET_CAPABILITIES.
constexpr uint32_t kCapabilities = USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;

void Done(UMockdevIoctlClient* client, int error = 0) {
    // Failure completes with -1 and the errno, success with 0.
    umockdev_ioctl_client_complete(client, error == 0 ? 0 : -1, error);
}

// The value the request's argument points to, as a local copy that is
// written back when the request completes.
UMockdevIoctlData* Pointee(UMockdevIoctlData* arg, size_t size) {
    return umockdev_ioctl_data_resolve(arg, 0, size, nullptr);
}

unsigned int InterfaceOf(UMockdevIoctlData* arg) {
    UMockdevIoctlData* value = Pointee(arg, sizeof(unsigned int));
    unsigned int number = 0;
    std::memcpy(&number, value->data, sizeof number);
    g_object_unref(value);
    return number;
}

}  // namespace

// A submitted control URB.  `data` holds the URB as the client sent it, with
// its buffer resolved, and is handed back to the client when reaped.
struct UsbfsDevice::Urb {
    UMockdevIoctlClient* client = nullptr;
    UMockdevIoctlData* data = nullptr;
    ControlSetup setup;
    std::vector<uint8_t> out;
    // Set once, by the worker, a discard or an unplug; Reap returns only URBs that have it.
    bool done = false;
    int status = 0;
    std::vector<uint8_t> in;
    // Reported as actual_length only when in is empty.
    uint32_t actual = 0;

    ~Urb() {
        // Releases the resolved URB copy; the shared_ptr keeps it alive while urbs_, queue_ or the
        // worker still holds the URB.
        if (data != nullptr) g_object_unref(data);
    }
    usbdevfs_urb* Fields() const { return reinterpret_cast<usbdevfs_urb*>(data->data); }
};

UsbfsDevice::UsbfsDevice(SimUsbDeviceSpec description, uint8_t address)
    : description_(std::move(description)), address_(address), handler_(umockdev_ioctl_base_new()) {
    g_signal_connect_after(handler_, "handle-ioctl", G_CALLBACK(OnIoctl), this);
    g_signal_connect(handler_, "client-vanished", G_CALLBACK(OnClientVanished), this);
    // The worker starts last, once the handler and its signals are in place.
    worker_ = std::thread([this] { RunWorker(); });
}

UsbfsDevice::~UsbfsDevice() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_.notify_all();
    // The worker is joined before the signals are disconnected, so no answer is written after the
    // device begins to go away, and no callback reaches a destroyed device afterwards.
    worker_.join();
    g_signal_handlers_disconnect_by_data(handler_, this);
    g_object_unref(handler_);
}

void UsbfsDevice::Unplug() {
    std::lock_guard lock(mutex_);
    UnplugLocked();
}

bool UsbfsDevice::Present() const {
    std::lock_guard lock(mutex_);
    return present_;
}

std::vector<ControlSetup> UsbfsDevice::Received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

void UsbfsDevice::DeliverFewer(uint8_t request, uint32_t keep, uint32_t count, uint32_t skip) {
    std::lock_guard lock(mutex_);
    cuts_.push_back({request, keep, count, skip});
}

void UsbfsDevice::CutLocked(const ControlSetup& setup, std::vector<uint8_t>& data) {
    // Only IN requests, with the high bit of requestType set, are cut. The first cut for this
    // request with count left applies: with keep 4, count 1, skip 1, the first matching reply
    // passes whole, the second is cut to 4 bytes, later ones pass.
    if ((setup.requestType & 0x80) == 0) return;
    for (Cut& cut : cuts_) {
        if (cut.request != setup.request || cut.count == 0) continue;
        if (cut.skip > 0) {
            --cut.skip;
            return;
        }
        --cut.count;
        if (data.size() > cut.keep) data.resize(cut.keep);
        return;
    }
}

void UsbfsDevice::UnplugLocked() {
    // Besides marking pending URBs, this makes every later request but a reap fail with ENODEV,
    // and a reap with nothing done answer ENODEV instead of EAGAIN.
    present_ = false;
    for (const std::shared_ptr<Urb>& urb : urbs_) {
        if (urb->done) continue;
        urb->done = true;
        urb->status = -ESHUTDOWN;
    }
}

gboolean UsbfsDevice::OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    auto& device = *static_cast<UsbfsDevice*>(self);
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    std::lock_guard lock(device.mutex_);
    // Reaps are served even after an unplug, so URBs completed with -ESHUTDOWN can still be
    // collected.
    if (request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY) {
        device.Reap(client, arg);
        return TRUE;
    }
    if (!device.present_) {
        Done(client, ENODEV);
        return TRUE;
    }
    switch (request) {
    case USBDEVFS_GET_CAPABILITIES: device.Capabilities(client, arg); break;
    case USBDEVFS_CONNECTINFO: device.ConnectInfo(client, arg); break;
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_DISCONNECT_CLAIM: device.Claim(client, arg); break;
    case USBDEVFS_RELEASEINTERFACE: device.Release(client, arg); break;
    case USBDEVFS_SETCONFIGURATION: device.SetConfiguration(client); break;
    case USBDEVFS_SUBMITURB: device.Submit(client, arg); break;
    case USBDEVFS_DISCARDURB: device.Discard(client, arg); break;
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_RESETEP:
    case USBDEVFS_RESET: Done(client); break;
    case USBDEVFS_GETDRIVER: Done(client, ENODATA); break;  // no kernel driver bound
    // Requests this device does not know are refused as an unsupported ioctl.
    default: Done(client, ENOTTY); break;
    }
    return TRUE;
}

// A closed file gives back its interfaces and forgets its URBs.
void UsbfsDevice::OnClientVanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    auto& device = *static_cast<UsbfsDevice*>(self);
    std::lock_guard lock(device.mutex_);
    std::erase_if(device.claims_, [client](const auto& claim) { return claim.second == client; });
    // A URB of this client still in queue_ stays there and may be answered, but no client can reap
    // it any more.
    device.urbs_.remove_if([client](const std::shared_ptr<Urb>& urb) { return urb->client == client; });
}

void UsbfsDevice::Capabilities(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    UMockdevIoctlData* value = Pointee(arg, sizeof(uint32_t));
    std::memcpy(value->data, &kCapabilities, sizeof kCapabilities);
    Done(client);
    g_object_unref(value);
}

// The address, and full speed.
void UsbfsDevice::ConnectInfo(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    UMockdevIoctlData* value = Pointee(arg, sizeof(usbdevfs_connectinfo));
    usbdevfs_connectinfo info{};
    info.devnum = address_;
    info.slow = 0;
    std::memcpy(value->data, &info, sizeof info);
    Done(client);
    g_object_unref(value);
}

void UsbfsDevice::Claim(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    const unsigned int number = InterfaceOf(arg);
    auto it = claims_.find(number);
    // Claiming an interface again from the same file succeeds.
    if (it != claims_.end() && it->second != client) {
        Done(client, EBUSY);
        return;
    }
    claims_[number] = client;
    Done(client);
}

void UsbfsDevice::Release(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    auto it = claims_.find(InterfaceOf(arg));
    // Releasing an unclaimed interface, or one held by another file, gives EINVAL.
    if (it == claims_.end() || it->second != client) {
        Done(client, EINVAL);
        return;
    }
    claims_.erase(it);
    Done(client);
}

// One configuration; changing it while another file holds an interface is refused.
void UsbfsDevice::SetConfiguration(UMockdevIoctlClient* client) {
    // Claims held by the caller itself do not count.
    const bool heldElsewhere = std::any_of(claims_.begin(), claims_.end(),
                                           [client](const auto& claim) { return claim.second != client; });
    Done(client, heldElsewhere ? EBUSY : 0);
}

void UsbfsDevice::Submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    auto urb = std::make_shared<Urb>();
    urb->client = client;
    urb->data = Pointee(arg, sizeof(usbdevfs_urb));
    const usbdevfs_urb* fields = urb->Fields();
    // Only control URBs with room for the 8 setup bytes are accepted; a rejected URB is dropped
    // here and its destructor releases the resolved copy.
    if (fields->type != USBDEVFS_URB_TYPE_CONTROL || fields->buffer_length < static_cast<int>(kSetupSize)) {
        Done(client, EINVAL);
        return;
    }
    UMockdevIoctlData* buffer =
        umockdev_ioctl_data_resolve(urb->data, offsetof(usbdevfs_urb, buffer), fields->buffer_length, nullptr);
    urb->setup = ParseControlSetup(buffer->data);
    received_.push_back(urb->setup);
    // The data stage is bounded by wLength and by the buffer past the setup: wLength 16 in a
    // 20-byte buffer gives 12 bytes.
    const uint32_t stage = std::min<uint32_t>(urb->setup.length, fields->buffer_length - kSetupSize);
    // Only requests toward the device copy a data stage; IN requests leave out empty.
    if ((urb->setup.requestType & 0x80) == 0) urb->out.assign(buffer->data + kSetupSize, buffer->data + kSetupSize + stage);
    g_object_unref(buffer);
    urbs_.push_back(urb);
    queue_.push_back(urb);
    work_.notify_one();
    // Submitting completes at once; the answer arrives later through a reap.
    Done(client);
}

// Hands back the first answered URB of this file.
void UsbfsDevice::Reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    // urbs_ keeps submit order, so done URBs come back oldest first.
    auto it = std::find_if(urbs_.begin(), urbs_.end(),
                           [client](const std::shared_ptr<Urb>& urb) { return urb->client == client && urb->done; });
    if (it == urbs_.end()) {
        Done(client, present_ ? EAGAIN : ENODEV);
        return;
    }
    const std::shared_ptr<Urb> urb = *it;
    urbs_.erase(it);
    usbdevfs_urb* fields = urb->Fields();
    // buffer_length was checked to be at least 8 at submit time.
    const uint32_t room = static_cast<uint32_t>(fields->buffer_length) - kSetupSize;
    const uint32_t copied = std::min<uint32_t>(room, static_cast<uint32_t>(urb->in.size()));
    std::copy_n(urb->in.begin(), copied, static_cast<uint8_t*>(fields->buffer) + kSetupSize);
    fields->status = urb->status;
    // An IN answer reports the bytes copied; with no IN data it reports actual, the OUT length on
    // success.
    fields->actual_length = static_cast<int>(urb->in.empty() ? urb->actual : copied);
    UMockdevIoctlData* pointer = Pointee(arg, sizeof(void*));
    // The caller's pointer gets the client's address of its URB, as the kernel hands back the
    // submitted URB.
    umockdev_ioctl_data_set_ptr(pointer, 0, urb->data);
    Done(client);
    g_object_unref(pointer);
}

void UsbfsDevice::Discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    gulong address = 0;
    // The argument is the client's own address of the URB, matched against the address it was
    // submitted from.
    std::memcpy(&address, arg->data, sizeof address);
    auto it = std::find_if(urbs_.begin(), urbs_.end(), [client, address](const std::shared_ptr<Urb>& urb) {
        return urb->client == client && urb->data->client_addr == address;
    });
    if (it == urbs_.end() || (*it)->done) {
        Done(client, EINVAL);  // unknown, or completed already: reap it
        return;
    }
    (*it)->done = true;
    (*it)->status = -ENOENT;
    Done(client);
}

void UsbfsDevice::RunWorker() {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // Stopping wins over queued URBs, which are left unanswered.
        if (stopping_) return;
        const std::shared_ptr<Urb> urb = queue_.front();
        queue_.pop_front();
        if (urb->done) continue;  // discarded before the box saw it
        // The lock is dropped while the box answers, so discards, reaps and unplugs are served
        // meanwhile.
        lock.unlock();
        ControlAnswer answer = AnswerControl(description_, urb->setup, urb->out);
        lock.lock();
        // Cuts count every answered transfer, also one discarded while the box was answering.
        CutLocked(urb->setup, answer.data);
        // Unplugging marks every pending URB, this one too, so the check below skips it.
        if (answer.unplugged) UnplugLocked();
        if (urb->done) continue;  // discarded or unplugged meanwhile
        urb->done = true;
        urb->status = answer.status;
        urb->in = std::move(answer.data);
        urb->actual = answer.status == 0 ? static_cast<uint32_t>(urb->out.size()) : 0;
    }
}

}  // namespace kxsim

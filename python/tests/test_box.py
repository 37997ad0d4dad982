"""Boxes on the virtual serial box and the simulated USB driver."""
import json

import pytest

import kxlib
from conftest import run_kxload

R = kxlib.ResultCode


def test_boxes_are_those_kxload_list_shows(kxload_path, com1):
    listed = json.loads(run_kxload(kxload_path, "list", "--json").stdout)["devices"]
    assert [(box.device, box.link, box.type, box.name, box.serial, box.firmware, box.firmware_version)
            for box in kxlib.boxes()] == \
        [(box["device"], box["link"], box["type"], box["deviceName"], box["serial"], box["firmware"],
          box["firmwareVersion"]) for box in listed]
    assert {"COM1", "usb:0"} <= {box["device"] for box in listed}


@pytest.mark.parametrize("device", ["COM1", "usb:12AB34CD", "usb:12AB0505"])
def test_info_read_and_write(kxload_path, com1, device):
    shown = json.loads(run_kxload(kxload_path, "info", "-d", device, "--json").stdout)
    with kxlib.open(device) as box:
        info = box.info()
        assert (info.type, info.name, info.serial, info.firmware, info.firmware_version) == \
            (shown["type"], shown["deviceName"], shown["serial"], shown["firmware"], shown["firmwareVersion"])
        assert info.layout.flash2_start == shown["layout"]["flash2Start"]
        assert info.programs[0] is not None and info.running is None
        before = box.read(0x90000, 100)
        assert len(before) == 100
        box.write(0x90005, before[5] ^ 0xFF)
        assert box.read(0x90000, 8)[5] == before[5] ^ 0xFF


def test_download_start_and_stop(com1, written_hex):
    hex_file, data = written_hex
    image = kxlib.read_hex(hex_file)
    calls = []
    with kxlib.open("COM1") as box:
        box.download(image, "flash2", name="Zähler", progress=lambda done, total: calls.append((done, total)))
        assert calls[0] == (0, 8) and calls[-1] == (8, 8)
        assert box.program_name("flash2") == "Zähler"
        assert box.read(0x50000, len(data)) == data
        box.start(1)
        assert box.info().running == 1
        box.stop()
        assert box.info().running is None


def test_a_true_answer_from_progress_cancels(com1, written_hex):
    with kxlib.open("COM1") as box:
        with pytest.raises(kxlib.DownloadCancelled) as raised:
            box.download(kxlib.read_hex(written_hex[0]), progress=lambda done, total: done >= 2)
        assert raised.value.code == R.KXLIB_ERR_CANCELED
        assert box.program_name("flash2") is None  # the block holds no program now
        box.download(kxlib.read_hex(written_hex[0]), name="again")  # and the box takes the next one
        assert box.program_name(1) == "again"


def test_an_exception_in_progress_stops_the_download_and_comes_through(com1, written_hex):
    def progress(done, total):
        if done == 3:
            raise KeyboardInterrupt

    with kxlib.open("COM1") as box:
        with pytest.raises(KeyboardInterrupt):
            box.download(kxlib.read_hex(written_hex[0]), progress=progress)
        assert box.program_name(1) is None


def test_a_refused_command_raises_the_librarys_code_and_words(com1):
    with kxlib.open("COM1") as box:
        with pytest.raises(kxlib.KxError) as raised:
            box.stop()  # nothing runs
    error = raised.value
    assert (error.function, error.code, error.name) == \
        ("StopKxProgram", R.KXLIB_ERR_IF_NO_PROGRAM_IS_RUNNING, "KXLIB_ERR_IF_NO_PROGRAM_IS_RUNNING")
    assert error.text == "Stop Program Error: We can't stop a program because nothing is running inside the device."
    assert "0xE00012E2" in str(error)


@pytest.mark.parametrize("device, raised", [
    ("COM9", ValueError),
    ("printer", ValueError),
    ("usb:77", LookupError),
    ("usb:FFFFFFFF", LookupError),
    ("COM2", kxlib.KxError),  # nothing there
])
def test_devices_that_cannot_be_opened(device, raised):
    with pytest.raises(raised):
        kxlib.open(device)


def test_an_open_usb_box_is_held_against_other_programs_until_closed(kxload_path):
    box = kxlib.open("usb:12AB34CD")
    try:
        held = run_kxload(kxload_path, "info", "-d", "usb:12AB34CD")
        assert held.returncode == 3 and "KXLIB_ERR_USB_DEVICE_IS_IN_USE" in held.stderr
        with pytest.raises(kxlib.KxError) as raised:
            kxlib.boxes()  # a listing would close the open box
        assert raised.value.code == R.KXLIB_ERR_SOME_DEVICES_ARE_OPEN
    finally:
        box.close()
    assert run_kxload(kxload_path, "info", "-d", "usb:12AB34CD").returncode == 0
    with pytest.raises(ValueError):
        box.info()  # closed

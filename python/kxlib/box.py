"""Boxes: finding them, opening one, and the commands of an open box.

The library keeps its devices for the whole process and closes them all
together, so this module starts it with the first box opened and closes it
again when the last open Box is closed.  A USB listing rewrites the library's
USB devices, so the USB devices are listed anew only while no USB box is open.
"""
from __future__ import annotations

import builtins
import ctypes
import os
import re
import threading
import warnings
from dataclasses import dataclass
from typing import Callable, Optional, Union

from ._native import KX_MEMORY_DATA_SIZE, KX_MEMORY_LAYOUT_SIZE, KX_PROGRAM_NAME_SIZE, KxProgressFn, lib
from .errors import DownloadCancelled, KxError, ResultCode, check, library_text
from .hexfile import HexImage, read_hex
from .layout import BLOCK_TITLES, MemoryLayout, block_number

KX_TAVO_IF_COM = 70
KX_TAVO_IF_OVER_RF = 80
KX_DOWNLOAD_STORE = 1
KX_DOWNLOAD_STORE_AND_START = 2
_LOADER_COMM_PARAM = 5  # stored by the library, not interpreted
_USB_SLOT_COUNT = 80

ProgressCallback = Callable[[int, int], Optional[bool]]


@dataclass(frozen=True)
class ListedBox:
    """A device as "kxload list" shows it; device is what open() takes,
    firmware_version the firmware packed as a.b.c.d in four bytes."""

    device: str
    link: str  # "serial", "usb" or "radio"
    type: int
    name: str
    serial: str
    firmware: str
    firmware_version: int


@dataclass(frozen=True)
class BoxInfo:
    """What "kxload info" shows: programs holds the three names (None for an
    empty block, or for all while a program runs), running the running block."""

    type: int
    name: str
    serial: str
    firmware: str
    firmware_version: int
    layout: MemoryLayout
    programs: tuple
    running: Optional[int]


class _Session:
    """The library's start and end, shared by all boxes of the process."""

    def __init__(self) -> None:
        self.lock = threading.RLock()
        self.open_boxes: list["Box"] = []
        self.started = False

    def start(self) -> None:
        if not self.started:
            lib.InitKxLib()  # without USB support the serial ports still work
            self.started = True

    def end_if_idle(self) -> None:
        if self.started and not self.open_boxes:
            lib.CloseKxLib()
            self.started = False

    def usb_box_open(self) -> bool:
        return any(box.device.lower().startswith("usb:") for box in self.open_boxes)


_session = _Session()


def _identity(handle) -> tuple:
    return (lib.GetKxDeviceTyp(handle), library_text(lib.GetKxDeviceName(handle)),
            library_text(lib.GetKxSerialNumberText(handle)), library_text(lib.GetKxFirmwareText(handle)),
            lib.GetKxFirmware(handle))


def _port_path(port: int) -> str:
    path = ctypes.create_string_buffer(4096)
    check("GetKxComPortPath", lib.GetKxComPortPath(port, path, len(path), None))
    return os.fsdecode(path.value)


def _open_serial(port: int):
    error = ctypes.c_uint32(0)
    handle = lib.OpenKxCommDevice(port, KX_TAVO_IF_COM, _LOADER_COMM_PARAM, ctypes.byref(error))
    return handle, error.value


def _list_usb() -> None:
    result = lib.InitKxUsbDeviceList()
    if result not in (0, ResultCode.KXLIB_ERR_USB_SUPPORT_IS_NOT_INITIALIZED):
        check("InitKxUsbDeviceList", result)


def boxes() -> list:
    """The boxes answering on COM1..COM4 and the USB devices, radio ones
    included, as "kxload list" shows them.  Opens each serial port whose
    device is there, so no Box of this process may be open meanwhile."""
    with _session.lock:
        if _session.open_boxes:
            raise KxError("InitKxUsbDeviceList", ResultCode.KXLIB_ERR_SOME_DEVICES_ARE_OPEN)
        _session.start()
        try:
            found = []
            for port in range(1, 5):
                if not os.path.exists(_port_path(port)):
                    continue
                handle, _ = _open_serial(port)
                if handle:
                    found.append(ListedBox(f"COM{port}", "serial", *_identity(handle)))
            _list_usb()
            for index in range(min(lib.GetKxUsbDeviceCount(), _USB_SLOT_COUNT)):
                handle = lib.GetKxUsbDeviceHandle(index)
                identity = _identity(handle)
                link = "radio" if identity[0] == KX_TAVO_IF_OVER_RF else "usb"
                found.append(ListedBox(f"usb:{index}", link, *identity))
            return found
        finally:
            _session.end_if_idle()


def _usb_index(rest: str) -> int:
    """The listed index that usb:N or usb:SERIAL names."""
    count = min(lib.GetKxUsbDeviceCount(), _USB_SLOT_COUNT)
    if re.fullmatch(r"\d{1,2}", rest):
        index = int(rest)
        if index < count:
            return index
    else:
        for index in range(count):
            if library_text(lib.GetKxSerialNumberText(lib.GetKxUsbDeviceHandle(index))).lower() == rest.lower():
                return index
    raise LookupError(f"no USB device {rest}")


def _open_handle(device: str):
    match = re.fullmatch(r"(?i:com)([1-4])|usb:(.+)", device)
    if not match:
        raise ValueError(f"'{device}' names no device: COM1..COM4, usb:N or usb:SERIAL")
    if match.group(1):
        handle, error = _open_serial(int(match.group(1)))
        if not handle:
            raise KxError("OpenKxCommDevice", error)
        return handle
    if not _session.usb_box_open():
        _list_usb()
    handle = lib.GetKxUsbDeviceHandle(_usb_index(match.group(2)))
    check("OpenKxUsbDevice", lib.OpenKxUsbDevice(handle))
    return handle


def open(device: str) -> "Box":  # noqa: A001 - the module's verb, as in kxlib.open("COM1")
    """Opens the box that device names: "COM1".."COM4", "usb:N" (the index
    boxes() shows) or "usb:SERIAL"; use it in a with statement."""
    with _session.lock:
        _session.start()
        try:
            box = Box(device, _open_handle(device))
        except BaseException:
            _session.end_if_idle()
            raise
        _session.open_boxes.append(box)
        return box


def _name_field(name: str) -> bytes:
    """The name as the window sends it: Windows-1252 (? for what it cannot
    hold), at most 80 bytes, zero-padded."""
    return name.encode("cp1252", errors="replace")[:KX_PROGRAM_NAME_SIZE].ljust(KX_PROGRAM_NAME_SIZE, b"\0")


class _Progress:
    """Calls the user's callback from the library; a true answer or an
    exception stops the download after the current block."""

    def __init__(self, callback: ProgressCallback) -> None:
        self.callback = callback
        self.error: Optional[BaseException] = None
        self.function = KxProgressFn(self._call)

    def _call(self, _context, done: int, total: int) -> int:
        try:
            return 1 if self.callback(done, total) else 0
        except BaseException as error:  # raised again once the library returns
            self.error = error
            return 1


class Box:
    """An open box.  Methods raise KxError when the library answers with a
    code other than success."""

    def __init__(self, device: str, handle) -> None:
        self.device = device
        self._handle = handle

    def __enter__(self) -> "Box":
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    def __repr__(self) -> str:
        return f"<kxlib.Box {self.device}{'' if self._handle else ' (closed)'}>"

    @property
    def handle(self):
        if not self._handle:
            raise ValueError(f"box {self.device} is closed")
        return self._handle

    def close(self) -> None:
        """Closes the box.  The library closes its devices together, so the
        device is released when no Box of the process is open any more."""
        with _session.lock:
            if self in _session.open_boxes:
                _session.open_boxes.remove(self)
            self._handle = None
            _session.end_if_idle()

    def memory_layout(self) -> MemoryLayout:
        raw = (ctypes.c_uint8 * KX_MEMORY_LAYOUT_SIZE)()
        check("GetKxMemoryLayout", lib.GetKxMemoryLayout(self.handle, raw, len(raw)))
        return MemoryLayout.from_bytes(bytes(raw))

    def program_name(self, block: Union[int, str]) -> Optional[str]:
        """The name stored with the program in block; None when the block
        holds none.  A running program answers KxError with the
        KXLIB_INFO_PROGRAM_n_IS_RUNNING code."""
        buffer = ctypes.create_string_buffer(KX_PROGRAM_NAME_SIZE)
        result = lib.GetKxProgramName(self.handle, block_number(block), len(buffer), buffer)
        if result == ResultCode.KXLIB_ERR_IF_NO_PROGRAM:
            return None
        check("GetKxProgramName", result)
        return library_text(buffer.raw.split(b"\0", 1)[0].rstrip(b" "))

    def info(self) -> BoxInfo:
        identity = _identity(self.handle)
        programs: list = [None, None, None]
        running = None
        for block in range(3):
            try:
                programs[block] = self.program_name(block)
            except KxError as error:
                if not ResultCode.KXLIB_INFO_PROGRAM_0_IS_RUNNING <= error.code <= \
                        ResultCode.KXLIB_INFO_PROGRAM_2_IS_RUNNING:
                    raise
                running = error.code - ResultCode.KXLIB_INFO_PROGRAM_0_IS_RUNNING
                programs = [None, None, None]  # nothing is named while a program runs
                break
        return BoxInfo(*identity, self.memory_layout(), tuple(programs), running)

    def read(self, address: int, length: int = KX_MEMORY_DATA_SIZE) -> bytes:
        """length bytes of memory from address, in reads of 64 bytes."""
        data = bytearray()
        buffer = (ctypes.c_uint8 * KX_MEMORY_DATA_SIZE)()
        while len(data) < length:
            check("GetKxMemoryData", lib.GetKxMemoryData(self.handle, buffer, len(buffer), address + len(data)))
            data += bytes(buffer)
        return bytes(data[:length])

    def write(self, address: int, byte: int) -> None:
        """Writes one byte at address."""
        if not 0 <= byte <= 0xFF:
            raise ValueError(f"{byte} is not a byte")
        check("WriteKxMemoryData", lib.WriteKxMemoryData(self.handle, byte, address))

    def start(self, block: Union[int, str]) -> None:
        check("StartKxProgram", lib.StartKxProgram(self.handle, block_number(block)))

    def stop(self) -> None:
        check("StopKxProgram", lib.StopKxProgram(self.handle))

    def _fit(self, image: HexImage, block: Optional[int]) -> int:
        """The block the image fits on this box, as kxload download finds it."""
        fitted = read_hex(image.path, self.memory_layout())
        if not fitted.fits:
            raise ValueError(fitted.fit_message.strip())
        if block is not None and block != fitted.block:
            raise ValueError(f"the image is for {BLOCK_TITLES[fitted.block]}, not for {BLOCK_TITLES[block]}")
        return fitted.block

    def download(self, image: Union[HexImage, bytes], block: Union[int, str, None] = None, *,
                 name: Optional[str] = None, autostart: bool = False,
                 progress: Optional[ProgressCallback] = None) -> None:
        """Downloads image into a memory block.

        A HexImage goes where it fits on this box (block, when given, must
        agree); plain bytes go into block as they are.  name defaults to the
        file's name.  autostart stores a Flash 1 program to start at the box's
        next power-on.  progress(done, total) is called with the blocks sent;
        a true answer (or an exception, raised again here) stops the download
        after the current block with DownloadCancelled.
        """
        wanted = None if block is None else block_number(block)
        if isinstance(image, HexImage):
            wanted = self._fit(image, wanted)
            data = image.data
            name = os.path.basename(image.path) if name is None else name
        else:
            if wanted is None:
                raise ValueError("bytes need a block: 0 (flash1), 1 (flash2) or 2 (ram)")
            data = bytes(image)
        mode = KX_DOWNLOAD_STORE
        if autostart and wanted == 0:
            mode = KX_DOWNLOAD_STORE_AND_START
        elif autostart:
            warnings.warn(f"autostart is for Flash 1 only; the program in {BLOCK_TITLES[wanted]} is only stored")
        buffer = (ctypes.c_uint8 * len(data)).from_buffer_copy(data) if data else None
        hook = _Progress(progress) if progress else None
        result = lib.DownloadKxProgramEx(self.handle, wanted, buffer, len(data), mode, _name_field(name or ""),
                                         KX_PROGRAM_NAME_SIZE, hook.function if hook else KxProgressFn(),
                                         None)
        if hook and hook.error is not None:
            raise hook.error
        if result == ResultCode.KXLIB_ERR_CANCELED:
            raise DownloadCancelled("DownloadKxProgramEx", result)
        check("DownloadKxProgramEx", result)


def library_version() -> str:
    """The loaded library's version, "1.61"."""
    version = lib.GetKxLibVersion()
    return f"{version >> 8 & 0xFF}.{version & 0xFF:02d}"


def library_path() -> str:
    """The file the library was loaded from, as the system's loader found it."""
    try:
        with builtins.open("/proc/self/maps") as maps:
            for line in maps:
                if "/libkxlib.so" in line:
                    return line.split(None, 5)[-1].strip()
    except OSError:
        pass
    return lib._name

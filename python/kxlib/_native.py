"""The C library and the declaration of every function of KxLib.h.

The library is loaded from the path in the environment variable
KXLIB_LIBRARY when it is set, else by its name through the system's loader
(libkxlib.so.1 under /usr, or where LD_LIBRARY_PATH points).
"""
from __future__ import annotations

import ctypes
import os
from ctypes import POINTER, c_char_p, c_int, c_int32, c_uint8, c_uint16, c_uint32, c_void_p

LIBRARY_NAME = "kxlib.dll" if os.name == "nt" else "libkxlib.so.1"

KxDeviceHandle = c_void_p  # the address of a device slot; None means none
KxUsbDriverOpsPointer = c_void_p  # const KxUsbDriverOps*, opaque here
KxProgressFn = ctypes.CFUNCTYPE(c_int, c_void_p, c_uint32, c_uint32)

KX_HEX_IMAGE_LIMIT = 0xC0000
KX_MEMORY_LAYOUT_SIZE = 30
KX_PROGRAM_NAME_SIZE = 80
KX_MEMORY_DATA_SIZE = 64


class KxHexImageInfo(ctypes.Structure):
    _fields_ = [
        ("readError", c_uint32),
        ("imageMin", c_uint32),
        ("imageMax", c_uint32),
        ("imageSize", c_uint32),
        ("imageByteCount", c_uint32),
        ("downloadBlock", c_int32),
        ("downloadReady", c_uint32),
        ("fitMessage", ctypes.c_char * 64),
    ]


# name: (result type, argument types), in the order of KxLib.h.
FUNCTIONS = {
    "GetKxLibVersion": (c_uint32, []),
    "InitKxLib": (c_uint32, []),
    "CloseKxLib": (c_uint32, []),
    "IsKxLibInit": (c_uint32, []),
    "GetKxUsbDeviceCount": (c_uint32, []),
    "GetKxUsbRefusedCount": (c_uint32, []),
    "GetKxUsbRefusedIds": (c_uint32, [c_uint32, POINTER(c_uint16), POINTER(c_uint16)]),
    "GetKxUsbDeviceHandle": (KxDeviceHandle, [c_uint32]),
    "CloseAllKxDevices": (c_uint32, []),
    "CloseKxSingleDevice": (c_uint32, [KxDeviceHandle]),
    "GetKxDeviceTyp": (c_uint32, [KxDeviceHandle]),
    "GetKxSerialNumberText": (c_char_p, [KxDeviceHandle]),
    "GetKxFirmwareText": (c_char_p, [KxDeviceHandle]),
    "GetKxFirmware": (c_uint32, [KxDeviceHandle]),
    "GetKxDeviceName": (c_char_p, [KxDeviceHandle]),
    "GetKxErrorString": (c_char_p, [c_uint32, c_uint32]),
    "GetKxErrorCodes": (c_uint32, [POINTER(c_uint32), c_uint32]),
    "OpenKxCommDevice": (KxDeviceHandle, [c_uint32, c_uint32, c_uint32, POINTER(c_uint32)]),
    "InitKxUsbDeviceList": (c_uint32, []),
    "OpenKxUsbDevice": (c_uint32, [KxDeviceHandle]),
    "UpdateKxUsbDeviceList": (c_uint32, [POINTER(KxDeviceHandle), c_uint32, POINTER(c_uint32)]),
    "WaitKxUsbChange": (c_uint32, [POINTER(c_uint32), c_uint32]),
    "GetKxUsbDevicePresent": (c_uint32, [KxDeviceHandle]),
    "GetKxUsbDeviceIds": (c_uint32, [KxDeviceHandle, POINTER(c_uint16), POINTER(c_uint16)]),
    "GetKxMemoryLayout": (c_uint32, [KxDeviceHandle, POINTER(c_uint8), c_uint32]),
    "StartKxProgram": (c_uint32, [KxDeviceHandle, c_uint32]),
    "StopKxProgram": (c_uint32, [KxDeviceHandle]),
    "GetKxProgramName": (c_uint32, [KxDeviceHandle, c_uint32, c_uint32, c_char_p]),
    "GetKxMemoryData": (c_uint32, [KxDeviceHandle, POINTER(c_uint8), c_uint32, c_uint32]),
    "WriteKxMemoryData": (c_uint32, [KxDeviceHandle, c_uint32, c_uint32]),
    "GetKxSerialNr": (c_uint32, [KxDeviceHandle]),
    "DownloadKxProgram": (c_uint32, [KxDeviceHandle, c_uint32, POINTER(c_uint8), c_uint32, c_uint32,
                                     c_char_p, c_uint32]),
    "DownloadKxProgramEx": (c_uint32, [KxDeviceHandle, c_uint32, POINTER(c_uint8), c_uint32, c_uint32,
                                       c_char_p, c_uint32, KxProgressFn, c_void_p]),
    "KxSetUsbDriver": (c_uint32, [KxUsbDriverOpsPointer]),
    "GetKxComPortPath": (c_uint32, [c_uint32, c_char_p, c_uint32, POINTER(c_uint32)]),
    "TakeKxIgnoredFile": (c_uint32, [c_char_p, c_uint32, POINTER(c_uint32)]),
    "ReadKxHexFile": (c_uint32, [c_char_p, POINTER(c_uint8), POINTER(c_uint8), c_uint32,
                                 POINTER(KxHexImageInfo), c_char_p, c_uint32]),
}


def load() -> ctypes.CDLL:
    """Loads the library and declares its functions."""
    path = os.environ.get("KXLIB_LIBRARY") or LIBRARY_NAME
    try:
        library = ctypes.CDLL(path)
    except OSError as error:
        raise ImportError(f"kxlib: cannot load {path} ({error}); install the library, "
                          "or name it in KXLIB_LIBRARY") from error
    for name, (restype, argtypes) in FUNCTIONS.items():
        function = getattr(library, name)
        function.restype = restype
        function.argtypes = argtypes
    return library


lib = load()

"""Result codes and the exceptions that carry them.

ResultCode is built from the library's own table when the package is
imported, so it holds exactly the codes, names and texts the library knows.
"""
from __future__ import annotations

import enum
from ctypes import c_uint32

from ._native import lib


def library_text(raw: bytes | None) -> str:
    """A text of the library (Windows-1252) as str."""
    return (raw or b"").decode("cp1252", errors="replace")


def _table() -> dict[str, int]:
    count = lib.GetKxErrorCodes(None, 0)
    codes = (c_uint32 * count)()
    lib.GetKxErrorCodes(codes, count)
    return {library_text(lib.GetKxErrorString(code, 0)): code for code in codes}


ResultCode = enum.IntEnum("ResultCode", _table(), module=__name__)
ResultCode.__doc__ = "The library's result codes: 0 is KXLIB_ERR_SUCCESS; every member is named as in KxLib.h."


def code_name(code: int) -> str:
    """The library's name of a code ("UNKNOWN_ERROR" for a system error value)."""
    return library_text(lib.GetKxErrorString(code, 0))


def code_text(code: int) -> str:
    """The library's text of a code ("Unknown Error" for a system error value)."""
    return library_text(lib.GetKxErrorString(code, 1))


class KxError(Exception):
    """A library function answered with a code other than success.

    code is a ResultCode, or a plain int for a system error value that the
    library handed on; name and text are the library's words for it.
    """

    def __init__(self, function: str, code: int) -> None:
        self.function = function
        self.code: int = ResultCode(code) if code in ResultCode._value2member_map_ else code
        self.name = code_name(code)
        self.text = code_text(code)
        super().__init__(f"{function}: {self.name} (0x{code:08X}): {self.text}")


class DownloadCancelled(KxError):
    """The progress callback stopped the download; the memory block holds no valid program."""


class HexFileError(ValueError):
    """The HEX file could not be read; messages are the reader's words, as the window shows them."""

    def __init__(self, path: str, messages: list[str]) -> None:
        self.path = path
        self.messages = messages
        super().__init__(f"{path}: " + (" / ".join(messages) if messages else "not read"))


def check(function: str, code: int) -> None:
    """Raises KxError unless code is success."""
    if code != 0:
        raise KxError(function, code)

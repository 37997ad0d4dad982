"""Intel HEX files, read by the library exactly as the KxLoader window reads them."""
from __future__ import annotations

import ctypes
import os
from dataclasses import dataclass, field
from typing import Optional, Sequence, Union

from ._native import KX_HEX_IMAGE_LIMIT, KX_MEMORY_LAYOUT_SIZE, KxHexImageInfo, lib
from .errors import HexFileError, check, library_text
from .layout import MemoryLayout

LayoutLike = Union[MemoryLayout, Sequence[int], bytes]


@dataclass(frozen=True)
class HexImage:
    """A program image: the bytes from start to end (0xFF where the file writes
    nothing), and, when read against a layout, the block it fits."""

    path: str
    data: bytes
    start: int
    end: int
    byte_count: int
    block: Optional[int] = None
    fits: bool = False
    fit_message: str = ""
    messages: list = field(default_factory=list)

    @property
    def size(self) -> int:
        return len(self.data)


def _layout_bytes(layout: LayoutLike) -> bytes:
    if isinstance(layout, (bytes, bytearray)):
        if len(layout) != KX_MEMORY_LAYOUT_SIZE:
            raise ValueError(f"a memory layout has {KX_MEMORY_LAYOUT_SIZE} bytes, not {len(layout)}")
        return bytes(layout)
    addresses = list(layout)
    if len(addresses) == 6:  # Flash 1, Flash 2 and RAM only
        addresses += [0, 0, 0, 0]
    if len(addresses) != 10:
        raise ValueError("a memory layout has 6 or 10 addresses (start and end of each block)")
    return MemoryLayout(*addresses).to_bytes()


def read_hex(path: Union[str, os.PathLike], layout: Optional[LayoutLike] = None) -> HexImage:
    """Reads an Intel HEX file; with a layout (Box.memory_layout(), or the six
    start and end addresses of Flash 1, Flash 2 and RAM) also fits it.

    Raises HexFileError with the reader's messages when the file does not read.
    """
    raw_path = os.fsencode(path)
    layout_buffer = None
    if layout is not None:
        layout_buffer = (ctypes.c_uint8 * KX_MEMORY_LAYOUT_SIZE).from_buffer_copy(_layout_bytes(layout))
    image = (ctypes.c_uint8 * KX_HEX_IMAGE_LIMIT)()
    info = KxHexImageInfo()
    messages = ctypes.create_string_buffer(4096)
    check("ReadKxHexFile", lib.ReadKxHexFile(raw_path, layout_buffer, image, len(image), ctypes.byref(info),
                                             messages, len(messages)))
    message_lines = [line for line in library_text(messages.value).split("\n") if line]
    shown_path = os.fsdecode(path)
    if info.readError != 0:
        raise HexFileError(shown_path, message_lines)
    has_data = info.imageMin <= info.imageMax
    return HexImage(
        path=shown_path,
        data=bytes(image[: info.imageMax - info.imageMin + 1]) if has_data else b"",
        start=info.imageMin,
        end=info.imageMax,
        byte_count=info.imageByteCount,
        block=info.downloadBlock if info.downloadBlock >= 0 else None,
        fits=bool(info.downloadReady),
        fit_message=library_text(info.fitMessage),
        messages=message_lines,
    )

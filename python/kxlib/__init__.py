"""kxlib: the Tavo Interface from Python, over the installed KxLib (ctypes).

    import kxlib

    for listed in kxlib.boxes():
        print(listed.device, listed.name, listed.serial)
    image = kxlib.read_hex("counter.hex")
    with kxlib.open("COM1") as box:
        box.download(image, name="Counter", progress=lambda done, total: print(done, total))
        box.start("flash2")
"""
from .box import Box, BoxInfo, ListedBox, boxes, library_path, library_version, open
from .errors import DownloadCancelled, HexFileError, KxError, ResultCode, code_name, code_text
from .hexfile import HexImage, read_hex
from .layout import MemoryLayout

__version__ = "0.2"
__all__ = [
    "Box", "BoxInfo", "DownloadCancelled", "HexFileError", "HexImage", "KxError", "ListedBox", "MemoryLayout",
    "ResultCode", "boxes", "code_name", "code_text", "library_path", "library_version", "open", "read_hex",
]

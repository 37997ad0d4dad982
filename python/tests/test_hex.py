"""read_hex gives the image and fit of the loader's own reader."""
import json
import subprocess

import pytest

import kxlib
from conftest import SOURCE_DIR, run_kxload

DEMO_LAYOUT = (0x10000, 0x4FFFF, 0x50000, 0x8FFFF, 0x90000, 0xBFFFF)
FILES = sorted((SOURCE_DIR / "tests/image/data").glob("*.hex")) + sorted((SOURCE_DIR / "fuzz/corpus").glob("*.hex"))


@pytest.mark.parametrize("hex_file", FILES, ids=lambda path: path.name)
@pytest.mark.parametrize("layout", [None, DEMO_LAYOUT, (0, 0xFFFF, 0x20000, 0x2FFFF, 0x30000, 0x3FFFF)])
def test_same_range_and_fit_as_kxload_check(kxload_path, hex_file, layout):
    arguments = ["check", str(hex_file), "--json"]
    if layout:
        arguments += ["--layout", ",".join(f"{address:X}" for address in layout)]
    checked = json.loads(run_kxload(kxload_path, *arguments).stdout)
    try:
        image = kxlib.read_hex(hex_file, layout)
    except kxlib.HexFileError as error:
        assert checked["exitStatus"] == 2 and checked["error"]["message"] == "\n".join(error.messages)
        return
    assert {"min": image.start, "max": image.end, "size": image.size, "byteCount": image.byte_count} == \
        checked["image"]
    if layout:
        block = None if image.block is None else ("flash1", "flash2", "ram")[image.block]
        assert (block, image.fit_message) == (checked["block"], checked["fitMessage"])
        assert image.fits == (image.block is not None)


@pytest.mark.parametrize("name", ["objcopy-program.hex", "srec_cat-linear.hex"])
def test_image_bytes_are_what_objcopy_makes_of_the_file(tmp_path, name):
    binary = tmp_path / "image.bin"
    subprocess.run(["objcopy", "-I", "ihex", "-O", "binary", "--gap-fill", "0xFF",
                    str(SOURCE_DIR / "tests/image/data" / name), str(binary)], check=True)
    image = kxlib.read_hex(SOURCE_DIR / "tests/image/data" / name)
    assert image.data == binary.read_bytes()
    assert image.fits is False and image.block is None  # no layout, no fit


def test_a_file_that_does_not_read_raises_with_the_readers_words(kxload_path, tmp_path):
    broken = tmp_path / "broken.hex"
    broken.write_bytes(b":10000000GG02030405060708090A0B0C0D0E0F1068\n")
    with pytest.raises(kxlib.HexFileError) as raised:
        kxlib.read_hex(broken)
    said = json.loads(run_kxload(kxload_path, "check", str(broken), "--json").stdout)["error"]["message"]
    assert raised.value.messages and "\n".join(raised.value.messages) == said
    with pytest.raises(kxlib.HexFileError):
        kxlib.read_hex(tmp_path / "missing.hex")

"""The Python package against the virtual box on a pseudo-terminal (COM1)
and the simulated USB driver's default devices.

Where the programs and files come from (the build tree, or the installed
package when these variables are not set):
  KXLIB_LIBRARY  the library to load (else the system's libkxlib.so.1)
  KXBOX, KXLOAD  the programs (else kxbox and kxload on PATH)
  KXLIB_HEADER   the header whose functions the binding must declare
                 (else /usr/include/kxlib/KxLib.h)
"""
import os
import pathlib
import shutil
import subprocess
import tempfile

import pytest

SOURCE_DIR = pathlib.Path(__file__).resolve().parents[2]
HOME = tempfile.mkdtemp(prefix="kxlib-python-tests-")

# Before the library starts: the simulated USB devices, no real serial port,
# and a home without a ports file.
os.environ["KXLIB_USB_DRIVER"] = "sim"
os.environ["HOME"] = HOME
os.environ["XDG_CACHE_HOME"] = os.path.join(HOME, "cache")
for port in range(1, 5):
    os.environ[f"KXLIB_COM{port}"] = os.path.join(HOME, f"no-COM{port}")


def program(variable, name):
    path = os.environ.get(variable) or shutil.which(name)
    if not path:
        pytest.fail(f"{name} not found: set {variable} or put it on PATH")
    return path


@pytest.fixture(scope="session")
def kxload_path():
    return program("KXLOAD", "kxload")


@pytest.fixture(scope="session")
def header_path():
    return pathlib.Path(os.environ.get("KXLIB_HEADER", "/usr/include/kxlib/KxLib.h"))


@pytest.fixture
def com1():
    """A virtual Tavo Interface with the demo program, as COM1."""
    box = subprocess.Popen([program("KXBOX", "kxbox")], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                           text=True)
    try:
        os.environ["KXLIB_COM1"] = box.stdout.readline().strip()
        yield os.environ["KXLIB_COM1"]
    finally:
        os.environ["KXLIB_COM1"] = os.path.join(HOME, "no-COM1")
        box.terminate()
        box.wait(timeout=30)


@pytest.fixture
def written_hex(tmp_path):
    """A HEX file written by objcopy: 1000 bytes at the start of Flash 2 of
    the demo layout, and the bytes."""
    data = bytes((i * 37 + 11) & 0xFF for i in range(1000))
    raw = tmp_path / "counter.bin"
    raw.write_bytes(data)
    hex_file = tmp_path / "counter.hex"
    subprocess.run(["objcopy", "-I", "binary", "-O", "ihex", "--change-addresses", "0x50000", str(raw),
                    str(hex_file)], check=True)
    return hex_file, data


def run_kxload(kxload_path, *arguments):
    return subprocess.run([kxload_path, *arguments], capture_output=True, text=True, timeout=120)

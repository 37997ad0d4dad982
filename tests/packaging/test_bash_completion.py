"""The bash completion of kxload, run in bash with bash-completion loaded.

KXLOAD names the kxload to complete for and KXLOAD_COMPLETION the completion
file (else the installed ones)."""
import os
import pathlib
import select
import subprocess

import pytest

KXLOAD = os.environ.get("KXLOAD", "/usr/bin/kxload")
COMPLETION = os.environ.get("KXLOAD_COMPLETION", "/usr/share/bash-completion/completions/kxload")
COMMANDS = {"ports", "list", "info", "download", "station", "start", "stop", "read", "write", "check", "udev-rule"}


@pytest.fixture
def port():
    """A pseudo-terminal as COM1, whose other end hears every byte sent to it."""
    master, slave = os.openpty()
    yield master, os.ttyname(slave)
    os.close(master)
    os.close(slave)


def heard(master):
    return select.select([master], [], [], 0.5)[0] != []


@pytest.fixture
def home(tmp_path, monkeypatch, port):
    """A home with a cache, COM1 on a pseudo-terminal, and no other port."""
    monkeypatch.setenv("HOME", str(tmp_path))
    monkeypatch.setenv("XDG_CACHE_HOME", str(tmp_path / "cache"))
    monkeypatch.setenv("KXLIB_COM1", port[1])
    for port in (2, 3, 4):
        monkeypatch.setenv(f"KXLIB_COM{port}", str(tmp_path / f"no-COM{port}"))
    monkeypatch.setenv("KXLIB_USB_DRIVER", "sim")
    monkeypatch.setenv("PATH", f"{pathlib.Path(KXLOAD).parent}:{os.environ['PATH']}")
    monkeypatch.chdir(tmp_path)
    return tmp_path


def complete(line):
    """The candidates bash offers at the end of line."""
    words = line.split(" ")
    script = f"""
        source /usr/share/bash-completion/bash_completion
        source {COMPLETION}
        COMP_LINE={line!r}; COMP_POINT=${{#COMP_LINE}}
        COMP_WORDS=({" ".join(repr(w) for w in words)}); COMP_CWORD={len(words) - 1}
        _kxload kxload {words[-1]!r} {words[-2]!r}
        printf '%s\\n' "${{COMPREPLY[@]}}"
    """
    done = subprocess.run(["bash", "-c", script], capture_output=True, text=True, timeout=20)
    assert done.returncode == 0, done.stderr
    return set(done.stdout.split())


def test_commands_and_their_options(home):
    assert complete("kxload ") == COMMANDS
    assert complete("kxload d") == {"download"}
    assert complete("kxload -") == {"--help", "--version"}
    assert complete("kxload download f.hex -") >= {
        "-d", "--device", "--name", "--autostart", "--block", "--verify", "--json", "--quiet", "-q", "--help"}
    assert "--verify" not in complete("kxload info -")
    assert complete("kxload check f.hex --") == {"--layout", "--json", "--help"}


@pytest.mark.parametrize("line", ["kxload start -d COM1 ", "kxload download f.hex --block "])
def test_memory_blocks(home, line):
    assert complete(line) == {"flash1", "flash2", "ram"}


def test_hex_files_for_file(home):
    for name in ("a.hex", "B.HEX", "c.ihx", "notes.txt"):
        (home / name).write_text("")
    (home / "programs").mkdir()
    assert complete("kxload download ") == {"a.hex", "B.HEX", "c.ihx", "programs"}
    assert complete("kxload check ") == {"a.hex", "B.HEX", "c.ihx", "programs"}


def test_devices_come_without_a_word_to_any(home, port):
    cache = home / "cache" / "kxload"
    cache.mkdir(parents=True)
    (cache / "devices").write_text("usb:0\nusb:12AB34CD\n")
    assert complete("kxload info -d ") == {"COM1", "usb:0", "usb:12AB34CD"}
    assert complete("kxload info --device usb:1") == {"usb:12AB34CD"}
    assert not heard(port[0])  # a listing would have asked COM1 who it is


def test_devices_are_those_the_last_listing_found(home, port, monkeypatch):
    subprocess.run([KXLOAD, "list"], check=True, capture_output=True, timeout=120)
    assert heard(port[0])  # the listing itself does talk to the ports
    monkeypatch.setenv("KXLIB_COM1", str(home / "unplugged"))
    offered = complete("kxload read -d ")
    assert {"usb:0", "usb:12AB34CD", "usb:12AB0303", "usb:12AB0505"} <= offered
    assert not any(name.startswith("COM") for name in offered)

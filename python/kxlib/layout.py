"""The box's memory layout."""
from __future__ import annotations

from typing import NamedTuple

BLOCK_WORDS = ("flash1", "flash2", "ram")
BLOCK_TITLES = ("Flash 1", "Flash 2", "RAM")


class MemoryLayout(NamedTuple):
    """Start and end (inclusive) of Flash 1, Flash 2, RAM and the two internal RAMs."""

    flash1_start: int
    flash1_end: int
    flash2_start: int
    flash2_end: int
    ram_start: int
    ram_end: int
    int_ram1_start: int
    int_ram1_end: int
    int_ram2_start: int
    int_ram2_end: int

    @classmethod
    def from_bytes(cls, raw: bytes) -> "MemoryLayout":
        """From the 30 bytes of GetKxMemoryLayout: ten 24-bit addresses, low byte first."""
        return cls(*(int.from_bytes(raw[i:i + 3], "little") for i in range(0, 30, 3)))

    def to_bytes(self) -> bytes:
        return b"".join(address.to_bytes(3, "little") for address in self)

    def block_start(self, block: int) -> int:
        return self[2 * block]

    def block_end(self, block: int) -> int:
        return self[2 * block + 1]


def block_number(block) -> int:
    """0, 1 or 2 for a block number or its word ("flash1", "flash2", "ram")."""
    if isinstance(block, str):
        if block not in BLOCK_WORDS:
            raise ValueError(f"no memory block '{block}': flash1, flash2 or ram")
        return BLOCK_WORDS.index(block)
    if block not in (0, 1, 2):
        raise ValueError(f"no memory block {block}: 0 (Flash 1), 1 (Flash 2) or 2 (RAM)")
    return int(block)

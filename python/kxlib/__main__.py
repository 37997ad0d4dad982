"""python3 -m kxlib: which library this package uses.  Everything a box does
from a shell, kxload does; this only tells the Python side."""
import sys

from . import __version__, library_path, library_version


def main() -> int:
    print(f"kxlib {__version__} (Python) uses KxLib {library_version()} from {library_path()}")
    print("For the boxes themselves use kxload (kxload --help).")
    return 0


if __name__ == "__main__":
    sys.exit(main())

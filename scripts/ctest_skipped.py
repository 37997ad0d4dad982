#!/usr/bin/python3
"""Prints the tests that a ctest run skipped, each with its reason, from the
run's JUnit file (ctest --output-junit).  usage: ctest_skipped.py FILE STAGE"""
import re
import sys
import xml.etree.ElementTree as ElementTree


def reason(case):
    """GoogleTest writes "file:line: Skipped", the reason, then "[  SKIPPED ]"."""
    output = "".join(node.text or "" for node in case.iter("system-out"))
    match = re.search(r": Skipped\n(.*?)\n?\[  SKIPPED \]", output, re.S)
    if match and match.group(1).strip():
        return " ".join(match.group(1).split())
    skipped = case.find("skipped")
    return (skipped.get("message") if skipped is not None else "") or "no reason given"


def main():
    path, stage = sys.argv[1], sys.argv[2]
    for case in ElementTree.parse(path).getroot().iter("testcase"):
        if case.find("skipped") is not None or case.get("status") in ("notrun", "disabled"):
            print(f"skipped in {stage}: {case.get('name')}: {reason(case)}")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Checks kxload --json outputs: each file must hold one line that is valid
UTF-8, parses as strict JSON (no NaN, no lone surrogates) and follows the
schema.  Usage: check_json.py SCHEMA FILE...; prints every fault, exits 1 if
there was one.  With --log before the files, each file is a --log file: every
line of it must be whole and follow the schema's logLine."""
import json
import sys

import jsonschema


def reject_constant(name):
    raise ValueError("not JSON: " + name)


def strings_are_unicode(value):
    if isinstance(value, str):
        value.encode("utf-8")  # a lone surrogate fails here
    elif isinstance(value, list):
        for item in value:
            strings_are_unicode(item)
    elif isinstance(value, dict):
        for key, item in value.items():
            strings_are_unicode(key)
            strings_are_unicode(item)


def check_line(validator, line):
    value = json.loads(line, parse_constant=reject_constant)
    strings_are_unicode(value)
    errors = sorted(validator.iter_errors(value), key=lambda e: list(e.absolute_path))
    if errors:
        raise ValueError("; ".join(f"{list(e.absolute_path)}: {e.message}" for e in errors))


def check(validator, path, log):
    raw = open(path, "rb").read()
    text = raw.decode("utf-8")  # strict: bytes that are no UTF-8 fail
    if not text.endswith("\n") or (not log and text.count("\n") != 1):
        raise ValueError("not exactly one line" if not log else "the last line is not whole")
    for number, line in enumerate(text.splitlines(), 1):
        try:
            check_line(validator, line)
        except Exception as fault:
            raise ValueError(f"line {number}: {fault}") from fault


def main():
    schema = json.load(open(sys.argv[1], encoding="utf-8"))
    jsonschema.Draft202012Validator.check_schema(schema)
    log = len(sys.argv) > 2 and sys.argv[2] == "--log"
    if log:
        schema = {"$defs": schema["$defs"], "$ref": "#/$defs/logLine"}
    validator = jsonschema.Draft202012Validator(schema)
    faults = 0
    for path in sys.argv[3 if log else 2:]:
        try:
            check(validator, path, log)
        except Exception as fault:  # every kind of fault is reported alike
            faults += 1
            print(f"{path}: {fault}")
    sys.exit(1 if faults else 0)


main()

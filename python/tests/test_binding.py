"""The binding declares every function of the header with its C types, and
the result codes are the library's table."""
import ctypes
import re

import kxlib
from kxlib import _native

C_TYPES = {
    "uint32_t": ctypes.c_uint32,
    "int32_t": ctypes.c_int32,
    "int": ctypes.c_int,
    "const char*": ctypes.c_char_p,
    "char*": ctypes.c_char_p,
    "KxDeviceHandle": _native.KxDeviceHandle,
    "KxDeviceHandle*": ctypes.POINTER(_native.KxDeviceHandle),
    "uint8_t*": ctypes.POINTER(ctypes.c_uint8),
    "const uint8_t*": ctypes.POINTER(ctypes.c_uint8),
    "uint32_t*": ctypes.POINTER(ctypes.c_uint32),
    "uint16_t*": ctypes.POINTER(ctypes.c_uint16),
    "void*": ctypes.c_void_p,
    "const KxUsbDriverOps*": _native.KxUsbDriverOpsPointer,
    "KxProgressFn": _native.KxProgressFn,
    "KxHexImageInfo*": ctypes.POINTER(_native.KxHexImageInfo),
}


def c_type(declaration):
    """The ctypes type of "const char* name" or of a bare result type."""
    text = re.sub(r"\s*\*\s*", "* ", declaration.strip()).strip()
    words = text.split()
    if len(words) > 1 and not words[-1].endswith("*") and words[-1] not in ("int", "uint32_t"):
        words = words[:-1]  # the parameter's name
    return C_TYPES[" ".join(words).replace("* ", "*").strip()]


def header_functions(header):
    source = re.sub(r"/\*.*?\*/", "", header.read_text(), flags=re.S)
    for match in re.finditer(r"KXLIB_API\s+([^;(]+?)\s*\b(\w+)\s*\(([^)]*)\)\s*;", source):
        result, name, parameters = match.groups()
        arguments = [] if parameters.strip() == "void" else [c_type(p) for p in parameters.split(",")]
        yield name, (c_type(result), arguments)


def test_every_header_function_is_declared_with_its_types(header_path):
    declared = dict(header_functions(header_path))
    assert len(declared) > 25
    assert set(declared) == set(_native.FUNCTIONS)
    for name, (result, arguments) in declared.items():
        function = getattr(_native.lib, name)
        assert function.restype == result, name
        assert function.argtypes == arguments, name


def test_result_codes_are_the_library_table_as_the_header_names_it(header_path):
    defined = {name: int(value, 16) for name, value in
               re.findall(r"#define\s+(KXLIB_(?:ERR|INFO|FIRMWARE)_\w+)\s+(0x[0-9A-Fa-f]+)U", header_path.read_text())}
    assert {member.name: member.value for member in kxlib.ResultCode} == defined
    assert len(kxlib.ResultCode) == 250
    assert kxlib.code_text(kxlib.ResultCode.KXLIB_ERR_RF_NO_CONNECTION_A) == \
        "Error RF-A: We can\u00b4t connect the other RF module!"
    assert kxlib.code_name(5) == "UNKNOWN_ERROR" and kxlib.code_text(5) == "Unknown Error"

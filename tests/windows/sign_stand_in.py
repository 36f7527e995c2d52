#!/usr/bin/env python3
"""sign_stand_in.py IN OUT: IN with a stand-in for a signature appended as
signing tools append one: the file padded with zeros to a multiple of 8,
then a certificate table (a WIN_CERTIFICATE header and bytes that no
checker reads) that the PE header's security directory names."""
import struct
import sys

data = bytearray(open(sys.argv[1], "rb").read())
pe = struct.unpack_from("<I", data, 0x3C)[0]
assert data[pe:pe + 4] == b"PE\0\0", "not a PE file"
optional = pe + 24
assert struct.unpack_from("<H", data, optional)[0] == 0x20B, "not PE32+"
data += b"\0" * (-len(data) % 8)
body = b"stand-in for a PKCS#7 signature".ljust(64, b"\0")
certificate = struct.pack("<IHH", 8 + len(body), 0x0200, 0x0002) + body
struct.pack_into("<II", data, optional + 144, len(data), len(certificate))
data += certificate
open(sys.argv[2], "wb").write(data)

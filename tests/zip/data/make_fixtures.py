#!/usr/bin/env python3
# Writes the ZIP archives the reader is checked against, made by other writers than ours:
# Python's zipfile streaming into a pipe (so every member has a data descriptor) and an
# archive assembled field by field around a frame from the zstd command-line tool.
# Run once from this folder; the outputs are committed.
import io
import struct
import subprocess
import zipfile
import zlib

TEXT = ("Grüße aus dem Archiv. " * 40).encode("utf-8")


class Unseekable(io.RawIOBase):
    def __init__(self):
        self.data = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.data += b
        return len(b)


def zipfile_streamed():
    sink = Unseekable()
    with zipfile.ZipFile(sink, "w") as z:
        for name, method in [("stored.txt", zipfile.ZIP_STORED),
                             ("deflated.txt", zipfile.ZIP_DEFLATED),
                             ("bzip2.txt", zipfile.ZIP_BZIP2)]:
            info = zipfile.ZipInfo(name, date_time=(2024, 5, 17, 13, 45, 30))
            info.compress_type = method
            with z.open(info, "w") as f:
                f.write(TEXT)
    return bytes(sink.data)


def zstd_by_hand():
    packed = subprocess.run(["zstd", "-q", "-c", "-3"], input=TEXT, capture_output=True, check=True).stdout
    name = b"zstd.txt"
    crc = zlib.crc32(TEXT)
    local = struct.pack("<IHHHHHIIIHH", 0x04034b50, 63, 0, 93, 0x6DAF, 0x58B1, crc, len(packed), len(TEXT),
                        len(name), 0) + name + packed
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014b50, 0x033F, 63, 0, 93, 0x6DAF, 0x58B1, crc, len(packed),
                          len(TEXT), len(name), 0, 0, 0, 0, 0o100644 << 16, 0) + name
    end = struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, 1, 1, len(central), len(local), 0)
    return local + central + end


with open("zipfile_streamed.zip", "wb") as f:
    f.write(zipfile_streamed())
with open("zstd_cli.zip", "wb") as f:
    f.write(zstd_by_hand())

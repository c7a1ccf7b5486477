#!/usr/bin/env python3
"""Writes small seed files for the fuzz targets: python3 fuzz/seeds.py <folder>
makes <folder>/avi and <folder>/wav."""
import os
import struct
import sys


def chunk(code, data):
    pad = b"\0" if len(data) % 2 else b""
    return code + struct.pack("<I", len(data)) + data + pad


def lst(kind, body):
    return chunk(b"LIST", kind + body)


def bitmap(w, h, bits, compression=b"\0\0\0\0"):
    return struct.pack("<IiiHH", 40, w, h, 1, bits) + compression + struct.pack("<IiiII", 0, 0, 0, 0, 0)


def wave(tag, ch, rate, bits, align=None, avg=None, extra=b""):
    align = align or ch * bits // 8
    avg = avg or align * rate
    return struct.pack("<HHIIHHH", tag, ch, rate, avg, align, bits, len(extra)) + extra


def extensible(valid_bits, sub_format):
    """The 22 extra bytes of the extensible form: valid bits, channel mask and
    the sub-format GUID of the plain tag."""
    guid = struct.pack("<H", sub_format) + bytes.fromhex("000000001000800000aa00389b71")
    return struct.pack("<HI", valid_bits, 0) + guid


def strl(kind, handler, rate, scale, length, sample_size, fmt, indx=b""):
    strh = kind + handler + struct.pack("<IHHIIIIIIII", 0, 0, 0, 0, scale, rate, 0, length, 0, 0xFFFFFFFF,
                                         sample_size) + b"\0" * 8
    return lst(b"strl", chunk(b"strh", strh) + chunk(b"strf", fmt) + indx)


def avi(streams, frames, index="rel", odml=False):
    avih = chunk(b"avih", struct.pack("<14I", 33333, 0, 0, 0x10, len(frames), 0, len(streams), 0, 0, 0, 0, 0, 0, 0))
    hdrl = lst(b"hdrl", avih + b"".join(streams) + (lst(b"odml", chunk(b"dmlh", struct.pack("<I", len(frames))))
                                                       if odml else b""))
    movi_body = b""
    entries = []
    for code, data, key in frames:
        entries.append((code, 0x10 if key else 0, 4 + len(movi_body), len(data)))
        movi_body += chunk(code, data)
    movi = lst(b"movi", movi_body)
    idx1 = b""
    if index == "rel":
        idx1 = chunk(b"idx1", b"".join(code + struct.pack("<III", f, o, s) for code, f, o, s in entries))
    body = b"AVI " + hdrl + movi + idx1
    return b"RIFF" + struct.pack("<I", len(body)) + body


def wav(fmt, data, extra_chunks=b""):
    body = b"WAVE" + chunk(b"fmt ", fmt) + extra_chunks + chunk(b"data", data)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main(folder):
    os.makedirs(f"{folder}/avi", exist_ok=True)
    os.makedirs(f"{folder}/wav", exist_ok=True)
    rgb = [(b"00db", bytes((x * 7 + f) & 255 for x in range(4 * 2 * 3)), True) for f in range(3)]
    pcm = [(b"01wb", struct.pack("<8h", *range(f, f + 8)), True) for f in range(3)]
    frames = [c for pair in zip(rgb, pcm) for c in pair]
    video = strl(b"vids", b"\0\0\0\0", 30, 1, 3, 0, bitmap(4, 2, 24))
    audio = strl(b"auds", b"\0\0\0\0", 8000, 1, 24, 2, wave(1, 1, 8000, 16))
    seeds = {
        "plain.avi": avi([video, audio], frames),
        "noindex.avi": avi([video, audio], frames, index=None),
        "odml.avi": avi([video], rgb, index=None, odml=True),
        "mjpg.avi": avi([strl(b"vids", b"MJPG", 30, 1, 2, 0, bitmap(16, 16, 24, b"MJPG"))],
                        [(b"00dc", b"\xff\xd8\xff\xdb" + bytes(60), True)] * 2),
        "topdown.avi": avi([strl(b"vids", b"\0\0\0\0", 30, 1, 3, 0, bitmap(4, -2, 24))], rgb),
        "adpcm.avi": avi([video, strl(b"auds", b"\0\0\0\0", 4055, 256, 8, 256,
                                      wave(2, 1, 8000, 4, 256, 4055, struct.pack("<HH", 500, 7) + bytes(28)))],
                         rgb + [(b"01wb", bytes(range(256)), True)] * 4),
    }
    for name, data in seeds.items():
        open(f"{folder}/avi/{name}", "wb").write(data)
    samples = struct.pack("<16h", *range(-8, 8))
    wavs = {
        "pcm.wav": wav(wave(1, 2, 8000, 16), samples),
        "float.wav": wav(wave(3, 1, 8000, 32), struct.pack("<4f", 0.1, -0.2, 0.3, 1.0)),
        "list.wav": wav(wave(1, 1, 8000, 16), samples, chunk(b"LIST", b"INFOINAM" + struct.pack("<I", 2) + b"ab")),
        "alaw.wav": wav(wave(6, 1, 8000, 8), bytes(range(64))),
        "adpcm.wav": wav(wave(2, 1, 8000, 4, 256, 4055, struct.pack("<HH", 500, 7) + bytes(28)), bytes(512)),
        "mp3.wav": wav(wave(0x55, 1, 8000, 0, 1, 1000), b"\xff\xfb\x10\xc4" + bytes(100)),
        "extensible.wav": wav(wave(0xFFFE, 2, 8000, 24, extra=extensible(24, 1)), bytes(range(48))),
        "extensible-float.wav": wav(wave(0xFFFE, 1, 8000, 32, extra=extensible(32, 3)),
                                    struct.pack("<4f", 1.5, -0.2, 0.3, -2.0)),
    }
    for name, data in wavs.items():
        open(f"{folder}/wav/{name}", "wb").write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "fuzz-seeds")

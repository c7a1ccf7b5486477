#!/usr/bin/env python3
"""Writes the binary seed files of the fuzz targets: python3 fuzz/seeds.py
<folder> makes one sub-folder per target (avi_reader, wav_reader,
image_file). Text seeds are kept in fuzz/corpus."""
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
    for target in ("avi_reader", "wav_reader", "image_file", "avi_writer"):
        os.makedirs(f"{folder}/{target}", exist_ok=True)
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
        open(f"{folder}/avi_reader/{name}", "wb").write(data)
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
        open(f"{folder}/wav_reader/{name}", "wb").write(data)

    for name, data in images().items():
        open(f"{folder}/image_file/{name}", "wb").write(data)
    for name, data in exports().items():
        open(f"{folder}/avi_writer/{name}", "wb").write(data)


def bmp(w, h, bits, offset=54):
    row = (w * bits // 8 + 3) & ~3
    pixels = bytes((i * 37) & 255 for i in range(row * abs(h)))
    body = bitmap(w, h, bits) + b"\0" * (offset - 54) + pixels
    return b"BM" + struct.pack("<IHHI", 14 + len(body), 0, 0, offset) + body


def tga(w, h, bits, descriptor=0, ident=b"", colour_map=None):
    map_type, map_spec, map_bytes = 0, bytes(5), b""
    if colour_map:
        count, entry_bits = colour_map
        map_type, map_spec = 1, struct.pack("<HHB", 0, count, entry_bits)
        map_bytes = bytes(count * ((entry_bits + 7) // 8))
    header = struct.pack("<BBB", len(ident), map_type, 2) + map_spec + struct.pack("<HHHHBB", 0, 0, w, h, bits,
                                                                                   descriptor)
    return header + ident + map_bytes + bytes((i * 11) & 255 for i in range(w * h * bits // 8))


def images():
    return {
        "rgb.bmp": bmp(3, 2, 24),
        "topdown.bmp": bmp(2, -3, 32),
        "gap.bmp": bmp(1, 1, 24, offset=70),
        "bottomup.tga": tga(3, 2, 24),
        "topdown.tga": tga(2, 2, 32, descriptor=0x28, ident=b"id"),
        "mapped.tga": tga(1, 1, 24, colour_map=(2, 15)),
    }


def exports():
    """Choices of the AVI writer's target, each a big-endian word: width,
    height, rate, scale (1 or 1001), sound rate, last frame, selection (and its ends),
    video type, sound type, RIFF limit (and its size), failing video and
    sound frames, cancel (and its frame); then the pattern bytes."""
    def words(*values):
        return b"".join(struct.pack(">I", v) for v in values) + bytes(range(7, 250, 3))
    return {
        "plain": words(7, 5, 29, 0, 3, 4, 0, 0, 0, 0, 0, 0, 1),
        "yuy2-float": words(8, 3, 24, 0, 2, 3, 0, 2, 1, 0, 0, 0, 1),
        "odml": words(3, 2, 29, 0, 3, 9, 0, 0, 0, 1, 300, 0, 0, 1),
        "failing": words(4, 4, 23, 1, 0, 6, 1, 2, 5, 1, 1, 0, 0b10010, 0b100, 1),
        "cancelled": words(2, 2, 59, 0, 3, 8, 0, 4, 0, 0, 0, 0, 0, 0, 5),
    }


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "fuzz-seeds")

"""Reads and rewrites the encoder delay and padding that lame records in its info tag.

Gapless decoders (mpg123, which SDL_mixer uses, and minimp3) drop that many samples at the start and the
end of the stream. The audio build encodes each loop with some of its own end before its start and some
of its start after its end, so that the encoder codes the loop's edges as it codes the rest; it then adds
that context to the recorded delay and padding, and the decoders drop it again.
"""

import struct


def _crc_table():
    table = []
    for i in range(256):
        c = i
        for _ in range(8):
            c = (c >> 1) ^ 0xA001 if c & 1 else c >> 1
        table.append(c)
    return table


_TABLE = _crc_table()


def crc16(data):
    """The CRC-16 lame uses for its info tag."""
    c = 0
    for b in data:
        c = (c >> 8) ^ _TABLE[(c ^ b) & 0xFF]
    return c


def _lame_offset(mp3):
    if not (mp3[0] == 0xFF and (mp3[1] & 0xE0) == 0xE0):
        raise ValueError("the file does not open with an MPEG frame")
    for tag in (b"Info", b"Xing"):
        i = mp3.find(tag, 0, 200)
        if i >= 0:
            break
    else:
        raise ValueError("no Info/Xing tag in the first frame")
    flags = struct.unpack(">I", mp3[i + 4:i + 8])[0]
    j = i + 8 + 4 * bool(flags & 1) + 4 * bool(flags & 2) + 100 * bool(flags & 4) + 4 * bool(flags & 8)
    if mp3[j:j + 4] != b"LAME":
        raise ValueError("no LAME extension in the info tag")
    if crc16(mp3[:j + 34]) != struct.unpack(">H", mp3[j + 34:j + 36])[0]:
        raise ValueError("the info tag's CRC does not match")
    return j


def delay_padding(mp3):
    """(delay, padding) in samples as recorded in the tag."""
    j = _lame_offset(mp3)
    d = mp3[j + 21:j + 24]
    return (d[0] << 4) | (d[1] >> 4), ((d[1] & 0x0F) << 8) | d[2]


def add_delay_padding(mp3, extra_delay, extra_padding):
    """A copy of the MP3 bytes whose tag tells decoders to drop that many more samples at each end."""
    j = _lame_offset(mp3)
    delay, padding = delay_padding(mp3)
    delay += extra_delay
    padding += extra_padding
    if not (0 <= delay < 4096 and 0 <= padding < 4096):
        raise ValueError("delay %d or padding %d does not fit the tag" % (delay, padding))
    out = bytearray(mp3)
    out[j + 21:j + 24] = bytes([delay >> 4, ((delay & 0x0F) << 4) | (padding >> 8), padding & 0xFF])
    out[j + 34:j + 36] = struct.pack(">H", crc16(bytes(out[:j + 34])))
    return bytes(out)

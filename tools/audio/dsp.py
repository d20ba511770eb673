"""Signal helpers shared by the effect synthesizer and the build: WAV input and output, filters,
envelopes and loudness measurement (ITU-R BS.1770 integrated loudness with gating). Standard library only."""

import array
import math
import struct
import subprocess
import sys

SR = 44100


# WAV files ---------------------------------------------------------------------------------------

def read_wav(path):
    """Reads a PCM (16/24/32-bit) or IEEE-float WAV file; returns (rate, [channel arrays of floats])."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(path + ": not a WAV file")
    pos = 12
    fmt = None
    while pos + 8 <= len(data):
        cid = data[pos:pos + 4]
        size = struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            tag, channels, rate, _, _, bits = struct.unpack("<HHIIHH", body[:16])
            if tag == 0xFFFE:  # WAVE_FORMAT_EXTENSIBLE: the real tag opens the sub-format GUID
                tag = struct.unpack("<H", body[24:26])[0]
            fmt = (tag, channels, rate, bits)
        elif cid == b"data":
            break
        pos += 8 + size + (size & 1)
    else:
        raise ValueError(path + ": no data chunk")
    tag, channels, rate, bits = fmt
    if tag == 3 and bits == 32:
        samples = array.array("f")
        samples.frombytes(body[: len(body) // 4 * 4])
        scale = 1.0
    elif tag == 1 and bits == 16:
        samples = array.array("h")
        samples.frombytes(body[: len(body) // 2 * 2])
        scale = 1.0 / 32768.0
    elif tag == 1 and bits == 32:
        samples = array.array("i")
        samples.frombytes(body[: len(body) // 4 * 4])
        scale = 1.0 / 2147483648.0
    else:
        raise ValueError("%s: unsupported WAV format tag %d, %d bits" % (path, tag, bits))
    if sys.byteorder != "little":
        samples.byteswap()
    chans = []
    for c in range(channels):
        ch = array.array("d", samples[c::channels])
        if scale != 1.0:
            for i in range(len(ch)):
                ch[i] *= scale
        chans.append(ch)
    return rate, chans


def write_wav_float(path, chans, rate=SR):
    """Writes channels of floats as a 32-bit IEEE-float WAV file."""
    n = len(chans[0])
    inter = array.array("f", bytes(4 * n * len(chans)))
    for c, ch in enumerate(chans):
        inter[c::len(chans)] = array.array("f", ch)
    if sys.byteorder != "little":
        inter.byteswap()
    payload = inter.tobytes()
    nch = len(chans)
    header = b"RIFF" + struct.pack("<I", 50 + len(payload)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHHH", 18, 3, nch, rate, rate * 4 * nch, 4 * nch, 32, 0)
    header += b"fact" + struct.pack("<II", 4, n)
    header += b"data" + struct.pack("<I", len(payload))
    with open(path, "wb") as f:
        f.write(header + payload)


def write_wav16(path, chans, gain=1.0, rate=SR):
    """Writes channels of floats, times gain, as 16-bit PCM (rounded, clipped)."""
    nch = len(chans)
    n = len(chans[0])
    out = array.array("h", bytes(2 * n * nch))
    for c, ch in enumerate(chans):
        conv = array.array("h", (max(-32768, min(32767, int(round(v * gain * 32767.0)))) for v in ch))
        out[c::nch] = conv
    if sys.byteorder != "little":
        out.byteswap()
    payload = out.tobytes()
    header = b"RIFF" + struct.pack("<I", 36 + len(payload)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, nch, rate, rate * 2 * nch, 2 * nch, 16)
    header += b"data" + struct.pack("<I", len(payload))
    with open(path, "wb") as f:
        f.write(header + payload)


def read_raw16_stereo(path):
    """Reads interleaved signed 16-bit stereo raw samples; returns [left, right] float arrays."""
    a = array.array("h")
    with open(path, "rb") as f:
        a.frombytes(f.read())
    if sys.byteorder != "little":
        a.byteswap()
    return [array.array("d", (v / 32768.0 for v in a[c::2])) for c in range(2)]


# Measurements ------------------------------------------------------------------------------------

def peak(chans):
    return max(max(abs(v) for v in ch) for ch in chans)


def db(x):
    return 20.0 * math.log10(x) if x > 0 else -200.0


def _k_weighting(rate):
    # Pre-filter (high shelf) and RLB high-pass of BS.1770, designed for this sample rate.
    f0, gain, q = 1681.974450955533, 3.999843853973347, 0.7071752369554196
    k = math.tan(math.pi * f0 / rate)
    vh = 10.0 ** (gain / 20.0)
    vb = vh ** 0.4996667741545416
    a0 = 1.0 + k / q + k * k
    shelf = ((vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
             2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0)
    f0, q = 38.13547087602444, 0.5003270373238773
    k = math.tan(math.pi * f0 / rate)
    a0 = 1.0 + k / q + k * k
    hp = (1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0)
    return shelf, hp


def _biquad_sq(x, coefs_list):
    # Runs the cascade and returns the squared output.
    y = x
    for b0, b1, b2, a1, a2 in coefs_list:
        out = array.array("d", bytes(8 * len(y)))
        x1 = x2 = y1 = y2 = 0.0
        for i, v in enumerate(y):
            o = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
            x2, x1, y2, y1 = x1, v, y1, o
            out[i] = o
        y = out
    return array.array("d", (v * v for v in y))


def loudness(chans, rate=SR, cyclic=False):
    """Integrated loudness in LUFS (BS.1770 with the -70 LUFS and -10 LU gates). With cyclic, the signal
    is a loop: the filters are run over one extra copy first so that they start in the looping state,
    and the blocks wrap around. Shorter than one block: the mean square of the whole."""
    coefs = _k_weighting(rate)
    n = len(chans[0])
    squares = []
    for ch in chans:
        if cyclic:
            sq = _biquad_sq(ch + ch, coefs)[n:]
        else:
            sq = _biquad_sq(ch, coefs)
        squares.append(sq)
    block = int(0.4 * rate)
    hop = int(0.1 * rate)
    if n < block:
        z = sum(sum(sq) / n for sq in squares)
        return -0.691 + 10.0 * math.log10(z) if z > 0 else -200.0
    # Prefix sums give each block's mean square cheaply.
    prefix = []
    for sq in squares:
        p = array.array("d", bytes(8 * (2 * n + 1) if cyclic else 8 * (n + 1)))
        acc = 0.0
        src = sq + sq if cyclic else sq
        for i, v in enumerate(src):
            acc += v
            p[i + 1] = acc
        prefix.append(p)
    starts = range(0, n if cyclic else n - block + 1, hop)
    zs = []
    for s in starts:
        z = sum((p[s + block] - p[s]) / block for p in prefix)
        zs.append(z)
    def lk(z):
        return -0.691 + 10.0 * math.log10(z) if z > 0 else -200.0
    gated = [z for z in zs if lk(z) > -70.0]
    if not gated:
        return -200.0
    rel = lk(sum(gated) / len(gated)) - 10.0
    gated = [z for z in gated if lk(z) > rel]
    return lk(sum(gated) / len(gated))


def run(cmd, **kw):
    """Runs a command, failing loudly with its output."""
    r = subprocess.run(cmd, capture_output=True, text=True, **kw)
    if r.returncode != 0:
        raise RuntimeError("command failed: %s\n%s%s" % (" ".join(cmd), r.stdout, r.stderr))
    return r.stdout

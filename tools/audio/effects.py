"""The game's sound effects, synthesized from noise, oscillators and plucked strings.

Each recipe returns a mono signal (a list of floats at 44.1 kHz); RECIPES maps the file name to
(recipe, peak level in dBFS, sox effects applied after synthesis). Every recipe seeds its own random
generator, so the output is the same on every run. Run as a script to write the WAV files:
python3 effects.py OUTDIR
"""

import math
import os
import random
import sys

from dsp import SR, write_wav_float

TAU = 2.0 * math.pi


# Building blocks ---------------------------------------------------------------------------------

def zeros(seconds):
    return [0.0] * int(seconds * SR)


def add(dst, src, at=0.0, gain=1.0):
    """Mixes src into dst starting at `at` seconds (dst grows if needed)."""
    start = int(at * SR)
    if start + len(src) > len(dst):
        dst.extend([0.0] * (start + len(src) - len(dst)))
    for i, v in enumerate(src):
        dst[start + i] += v * gain
    return dst


def noise(seconds, rng):
    return [rng.uniform(-1.0, 1.0) for _ in range(int(seconds * SR))]


def brown(seconds, rng, leak=0.995):
    out = []
    y = 0.0
    for _ in range(int(seconds * SR)):
        y = y * leak + rng.uniform(-1.0, 1.0) * 0.1
        out.append(y)
    return out


def lowpass(x, fc):
    """One-pole low-pass; fc may be a number or a function of time in seconds."""
    out = []
    y = 0.0
    fixed = not callable(fc)
    a = 1.0 - math.exp(-TAU * fc / SR) if fixed else 0.0
    for i, v in enumerate(x):
        if not fixed:
            a = 1.0 - math.exp(-TAU * max(10.0, fc(i / SR)) / SR)
        y += a * (v - y)
        out.append(y)
    return out


def highpass(x, fc):
    low = lowpass(x, fc)
    return [v - l for v, l in zip(x, low)]


def svf(x, fc, q, mode="band"):
    """State-variable filter (trapezoidal); fc may be a function of time in seconds."""
    out = []
    ic1 = ic2 = 0.0
    k = 1.0 / q
    fixed = not callable(fc)
    if fixed:
        g = math.tan(math.pi * min(fc, SR * 0.45) / SR)
    for i, v in enumerate(x):
        if not fixed:
            g = math.tan(math.pi * min(max(fc(i / SR), 20.0), SR * 0.45) / SR)
        a1 = 1.0 / (1.0 + g * (g + k))
        v1 = a1 * ic1 + g * a1 * (v - ic2)
        v2 = ic2 + g * v1
        ic1 = 2.0 * v1 - ic1
        ic2 = 2.0 * v2 - ic2
        out.append(v1 * k if mode == "band" else v2 if mode == "low" else v - k * v1 - v2)
    return out


def envelope(n, points):
    """Piecewise-linear envelope over n samples from (seconds, level) points."""
    out = []
    j = 0
    for i in range(n):
        t = i / SR
        while j + 1 < len(points) and points[j + 1][0] <= t:
            j += 1
        if j + 1 >= len(points):
            out.append(points[-1][1])
            continue
        (t0, a), (t1, b) = points[j], points[j + 1]
        u = 0.0 if t1 <= t0 else (t - t0) / (t1 - t0)
        out.append(a + (b - a) * min(1.0, max(0.0, u)))
    return out


def decay(seconds, tau, attack=0.001):
    """An exponential decay with a short linear attack."""
    out = []
    na = max(1, int(attack * SR))
    for i in range(int(seconds * SR)):
        t = i / SR
        a = min(1.0, i / na)
        out.append(a * math.exp(-t / tau))
    return out


def tone(seconds, freq, phase=0.0):
    """A sine; freq may be a function of time in seconds (the phase is integrated)."""
    out = []
    ph = phase
    for i in range(int(seconds * SR)):
        f = freq(i / SR) if callable(freq) else freq
        out.append(math.sin(ph))
        ph += TAU * f / SR
    return out


def partials(seconds, specs, attack=0.001):
    """Sum of decaying sines: specs are (frequency, amplitude, decay time)."""
    n = int(seconds * SR)
    out = [0.0] * n
    na = max(1, int(attack * SR))
    for f, amp, tau in specs:
        if f >= SR * 0.45:
            continue
        w = TAU * f / SR
        d = math.exp(-1.0 / (tau * SR))
        e = amp
        for i in range(n):
            out[i] += math.sin(w * i) * e * min(1.0, i / na)
            e *= d
    return out


def mul(a, b):
    return [x * y for x, y in zip(a, b)]


def pluck(seconds, freq, rng, brightness=0.5, decay_factor=0.996):
    """Karplus-Strong plucked string."""
    period = SR / freq
    n = int(period)
    frac = period - n
    buf = [rng.uniform(-1.0, 1.0) for _ in range(n + 1)]
    # Soften the excitation for a warmer pluck.
    for _ in range(int(3 * (1.0 - brightness)) + 1):
        buf = [(buf[i] + buf[i - 1]) * 0.5 for i in range(len(buf))]
    out = []
    idx = 0
    size = len(buf)
    prev = 0.0
    for _ in range(int(seconds * SR)):
        a = buf[idx % size]
        b = buf[(idx + 1) % size]
        v = a + (b - a) * frac
        new = decay_factor * 0.5 * (v + prev)
        prev = v
        out.append(a)
        buf[idx % size] = new
        idx += 1
    return out


def fade(x, fade_in=0.002, fade_out=0.02):
    """Raised-cosine fades at both ends, so that a sound never starts or stops with a click."""
    n = len(x)
    ni = max(1, int(fade_in * SR))
    no = max(1, int(fade_out * SR))
    for i in range(min(ni, n)):
        x[i] *= 0.5 - 0.5 * math.cos(math.pi * i / ni)
    for i in range(min(no, n)):
        x[n - 1 - i] *= 0.5 - 0.5 * math.cos(math.pi * i / no)
    x[0] = 0.0
    x[-1] = 0.0
    return x


def drive(x, k):
    """Soft saturation: denser and louder for the same peak, as a blast should be."""
    p = max(abs(v) for v in x) or 1.0
    t = math.tanh(k)
    return [math.tanh(k * v / p) / t for v in x]


def trim(x, seconds):
    return x[: int(seconds * SR)]


def scaled(x, g):
    return [v * g for v in x]


# Recipes -----------------------------------------------------------------------------------------

def swipe():
    """A woosh: noise through a band-pass that sweeps up and back down."""
    rng = random.Random(11)
    d = 0.5
    shape = lambda t: math.sin(math.pi * min(t / d, 1.0)) ** 1.5
    band = svf(noise(d, rng), lambda t: 380.0 * (6.0 ** shape(t)), 2.2)
    body = svf(noise(d, rng), lambda t: 180.0 + 900.0 * shape(t), 0.9, mode="low")
    env = [math.sin(math.pi * min(1.0, (i / SR) / d)) ** 2 for i in range(len(band))]
    x = [(a * 0.9 + b * 0.8) * e for a, b, e in zip(band, body, env)]
    return fade(x, 0.01, 0.05)


def coins():
    """Two coins clinking into the purse."""
    rng = random.Random(12)
    x = zeros(0.55)
    for at, base, amp in [(0.0, 2150.0, 1.0), (0.075, 2390.0, 0.8), (0.16, 2260.0, 0.45)]:
        ring = partials(0.38, [(base, 0.5, 0.09), (base * 1.47, 0.35, 0.07), (base * 2.09, 0.3, 0.05),
                               (base * 2.76, 0.2, 0.04), (base * 3.43, 0.12, 0.03)], attack=0.0005)
        click = mul(highpass(noise(0.006, rng), 3000.0), decay(0.006, 0.0015, 0.0002))
        add(ring, click, 0.0, 0.6)
        add(x, ring, at, amp)
    return fade(x, 0.001, 0.05)


def metal_tick():
    """The wheel's peg clicking past the pointer: a short, dry metallic tick."""
    rng = random.Random(13)
    d = 0.1
    x = partials(d, [(1850.0, 0.5, 0.018), (3120.0, 0.35, 0.012), (4700.0, 0.25, 0.008), (820.0, 0.3, 0.01)],
                 attack=0.0003)
    click = mul(svf(noise(0.01, rng), 3500.0, 1.2), decay(0.01, 0.0015, 0.0002))
    add(x, click, 0.0, 0.9)
    return fade(x, 0.0005, 0.02)


def harp_gliss():
    """A life gained: a rising harp glissando over a B flat major arpeggio."""
    rng = random.Random(14)
    notes = [58, 62, 65, 70, 74, 77, 82, 86]
    x = zeros(1.4)
    for i, m in enumerate(notes):
        f = 440.0 * 2 ** ((m - 69) / 12.0)
        s = pluck(1.4 - i * 0.05, f, rng, brightness=0.35, decay_factor=0.9975)
        add(x, s, i * 0.05, 0.55 - i * 0.02)
    x = lowpass(x, 6000.0)
    env = envelope(len(x), [(0.0, 1.0), (1.0, 1.0), (1.4, 0.0)])
    return fade(mul(x, env), 0.002, 0.1)


def chime():
    """A bright bell chime: two struck bars a fifth apart."""
    x = zeros(1.8)
    for at, f, amp in [(0.0, 1318.5, 1.0), (0.12, 1975.5, 0.7)]:
        bell = partials(1.8 - at, [(f, 0.6, 0.7), (f * 2.756, 0.3, 0.35), (f * 5.404, 0.15, 0.15),
                                   (f * 0.5, 0.12, 0.9), (f * 2.0, 0.1, 0.4)], attack=0.001)
        add(x, bell, at, amp)
    env = envelope(len(x), [(0.0, 1.0), (1.4, 1.0), (1.8, 0.0)])
    return fade(mul(x, env), 0.001, 0.1)


def score_beep():
    """One point of score: a short soft blip (they come three at a time, so it is kept low)."""
    d = 0.1
    x = tone(d, lambda t: 1480.0 + 2500.0 * t)
    x2 = tone(d, lambda t: 2960.0 + 5000.0 * t)
    env = decay(d, 0.022, 0.002)
    y = [(a + 0.15 * b) * e for a, b, e in zip(x, x2, env)]
    return fade(y, 0.002, 0.015)


def thunder():
    """The intro's lightning: a crack, then a rolling rumble."""
    rng = random.Random(15)
    d = 2.0
    x = zeros(d)
    crack = mul(svf(noise(0.25, rng), 2500.0, 0.7), decay(0.25, 0.05, 0.001))
    add(x, crack, 0.0, 0.9)
    rumble = lowpass(lowpass(brown(d, rng, 0.998), 260.0), 180.0)
    peak = max(abs(v) for v in rumble) or 1.0
    wobble = lowpass([rng.uniform(0.3, 1.0) for _ in range(int(d * SR))], 6.0)
    wmax = max(wobble)
    env = envelope(len(rumble), [(0.0, 0.0), (0.06, 1.0), (0.5, 0.8), (1.3, 0.45), (2.0, 0.0)])
    rumble = [v / peak * e * (w / wmax) for v, e, w in zip(rumble, env, wobble)]
    add(x, rumble, 0.02, 1.0)
    mids = mul(svf(noise(d, rng), 700.0, 1.0), envelope(int(d * SR), [(0, 0.0), (0.05, 0.35), (0.8, 0.1), (2.0, 0.0)]))
    add(x, mids, 0.0, 0.6)
    return fade(drive(trim(x, d), 2.0), 0.001, 0.3)


def _crackle(seconds, rng, rate, start=0.0, tau=0.4):
    """Sparse tiny pops, thinning out over time."""
    x = zeros(seconds)
    t = start
    while t < seconds - 0.02:
        t += rng.expovariate(rate * math.exp(-(t - start) / tau) + 1e-3)
        if t >= seconds - 0.02:
            break
        pop = mul(highpass(noise(0.004, rng), 2000.0), decay(0.004, 0.0008, 0.0001))
        add(x, pop, t, rng.uniform(0.2, 1.0) * math.exp(-(t - start) / (tau * 2)))
    return x


def _boom(seconds, f0, f1, tau, rng, bright=900.0):
    body = mul(tone(seconds, lambda t: f1 + (f0 - f1) * math.exp(-t / 0.08)), decay(seconds, tau, 0.002))
    burst = mul(lowpass(noise(seconds, rng), lambda t: 150.0 + bright * math.exp(-t / 0.05)),
                decay(seconds, tau * 0.6, 0.001))
    return [a * 0.9 + b * 2.2 for a, b in zip(body, burst)]


def firework1():
    """A deep firework burst with a crackling trail."""
    rng = random.Random(21)
    x = _boom(1.2, 110.0, 45.0, 0.25, rng)
    add(x, _crackle(1.2, rng, 140.0, 0.12, 0.35), 0.0, 0.35)
    return fade(drive(x, 2.5), 0.001, 0.15)


def firework2():
    """A bright crackling firework."""
    rng = random.Random(22)
    x = _boom(1.2, 160.0, 70.0, 0.08, rng, bright=2500.0)
    x = scaled(x, 0.6)
    add(x, _crackle(1.2, rng, 420.0, 0.05, 0.45), 0.0, 0.6)
    return fade(drive(x, 1.5), 0.001, 0.15)


def firework3():
    """A rising whistle that ends in a pop."""
    rng = random.Random(23)
    x = zeros(1.0)
    d = 0.35
    whistle = tone(d, lambda t: 1300.0 + 1700.0 * (t / d) ** 1.4)
    whistle = mul(whistle, envelope(len(whistle), [(0, 0.0), (0.05, 0.25), (d - 0.02, 0.35), (d, 0.0)]))
    add(x, whistle, 0.0, 1.0)
    pop = _boom(0.65, 200.0, 80.0, 0.09, rng, bright=3500.0)
    add(x, pop, d - 0.01, 0.9)
    add(x, _crackle(0.65, rng, 200.0, 0.03, 0.25), d, 0.35)
    return fade(x, 0.002, 0.12)


def firework4():
    """A sharp bang with a short echo."""
    rng = random.Random(24)
    x = _boom(1.0, 140.0, 55.0, 0.15, rng, bright=1800.0)
    crack = mul(svf(noise(0.08, rng), 3000.0, 0.8), decay(0.08, 0.012, 0.0005))
    add(x, crack, 0.0, 1.2)
    echo = scaled(lowpass(x[: int(0.5 * SR)], 1200.0), 0.3)
    add(x, echo, 0.22)
    return fade(drive(trim(x, 1.0), 2.5), 0.001, 0.15)


def bomb():
    """The bomb power-up: a heavy explosion with a rumbling tail and falling debris."""
    rng = random.Random(25)
    d = 1.6
    x = _boom(d, 90.0, 32.0, 0.45, rng, bright=2500.0)
    rumble = lowpass(lowpass(brown(d, rng, 0.998), 200.0), 150.0)
    peak = max(abs(v) for v in rumble) or 1.0
    add(x, mul(scaled(rumble, 1.0 / peak), envelope(len(rumble), [(0, 0), (0.05, 0.7), (0.6, 0.4), (d, 0.0)])), 0.0, 0.6)
    crack = mul(svf(noise(0.15, rng), 1800.0, 0.6), decay(0.15, 0.03, 0.0005))
    add(x, crack, 0.0, 1.0)
    add(x, _crackle(d, rng, 60.0, 0.25, 0.5), 0.0, 0.25)
    return fade(drive(x, 3.0), 0.001, 0.3)


def gong(f0, ratios, seed, seconds=2.0):
    """A struck gong: a few strong low modes and many inharmonic upper ones, each a slowly beating
    pair, the upper shimmer swelling a little after the strike, and a soft mallet thump."""
    rng = random.Random(seed)
    specs = []
    modes = [(r, 0.5 / (1.0 + 0.5 * i)) for i, r in enumerate(ratios)]
    for k in range(len(ratios) + 1, 30):
        modes.append((k ** 1.05 * rng.uniform(0.96, 1.04), 0.22 / k ** 0.6))
    for r, amp in modes:
        f = f0 * r
        tau = 2.2 / (1.0 + 0.0016 * f)
        spread = rng.uniform(0.4, 1.8)
        specs.append((f, amp, tau))
        specs.append((f + spread, amp * 0.8, tau * 0.9))
    x = partials(seconds, specs, attack=0.004)
    shimmer = partials(seconds, [(f0 * r * 1.003, 0.05, 0.9) for r in (9.3, 11.1, 13.4, 15.8, 19.2)], attack=0.3)
    add(x, shimmer)
    thump = mul(lowpass(noise(0.08, rng), 400.0), decay(0.08, 0.02, 0.001))
    add(x, thump, 0.0, 1.5)
    env = envelope(len(x), [(0.0, 1.0), (seconds - 0.6, 1.0), (seconds, 0.0)])
    return fade(mul(x, env), 0.001, 0.05)


def gong_a():
    """The time power-up, low gong."""
    return gong(98.0, [1.0, 1.51, 2.02, 2.44, 2.93, 3.58, 4.21], 31)


def gong_b():
    """The time power-up, higher gong struck with the first."""
    return gong(147.0, [1.0, 1.48, 1.97, 2.53, 3.06, 3.71], 32)


def new_selection():
    """A button press: a small rounded pop."""
    d = 0.12
    x = tone(d, lambda t: 660.0 + 660.0 * (1.0 - math.exp(-t / 0.015)))
    h = tone(d, lambda t: 1980.0 + 1980.0 * (1.0 - math.exp(-t / 0.015)))
    env = decay(d, 0.03, 0.002)
    y = [(a + 0.2 * b) * e for a, b, e in zip(x, h, env)]
    return fade(y, 0.002, 0.02)


def cash_register():
    """A completed purchase: keys and drawer clack, then the bell."""
    rng = random.Random(41)
    x = zeros(1.2)
    for at, f in [(0.0, 2600.0), (0.06, 2200.0), (0.14, 1700.0)]:
        clack = mul(svf(noise(0.03, rng), f, 1.5), decay(0.03, 0.006, 0.0003))
        add(x, clack, at, 0.8)
    drawer = mul(svf(noise(0.12, rng), 900.0, 0.9), envelope(int(0.12 * SR), [(0, 0), (0.02, 0.5), (0.1, 0.3), (0.12, 0)]))
    add(x, drawer, 0.16, 0.7)
    bell = partials(0.95, [(2793.0, 0.5, 0.45), (2793.0 * 2.01, 0.2, 0.25), (2793.0 * 2.76, 0.18, 0.18),
                           (2793.0 * 0.5, 0.12, 0.3), (2803.0, 0.3, 0.4)], attack=0.0008)
    add(x, bell, 0.22, 1.0)
    for i in range(6):
        at = 0.3 + i * 0.05 + rng.uniform(0, 0.02)
        f = rng.uniform(3800.0, 5200.0)
        coin = partials(0.12, [(f, 0.3, 0.03), (f * 1.5, 0.2, 0.02)], attack=0.0004)
        add(x, coin, at, 0.25 * (1.0 - i / 7.0))
    return fade(x, 0.001, 0.12)


def slide_down():
    """A life lost: a slide whistle falling."""
    rng = random.Random(42)
    d = 0.85
    f = lambda t: 1400.0 * (0.25 ** (t / d)) * (1.0 + 0.012 * math.sin(TAU * 6.0 * t))
    x = tone(d, f)
    breath = svf(noise(d, rng), lambda t: f(t) * 1.0, 8.0)
    env = envelope(int(d * SR), [(0, 0), (0.04, 1.0), (0.6, 0.8), (d, 0.0)])
    y = [(a + 0.25 * b) * e for a, b, e in zip(x, breath, env)]
    return fade(y, 0.003, 0.06)


# Crowds --------------------------------------------------------------------------------------------

VOWELS = {
    "ah": [(760.0, 1.0, 9.0), (1200.0, 0.55, 10.0), (2600.0, 0.25, 14.0)],
    "eh": [(560.0, 1.0, 8.0), (1800.0, 0.5, 12.0), (2600.0, 0.25, 14.0)],
    "oo": [(380.0, 1.0, 7.0), (900.0, 0.45, 9.0), (2400.0, 0.15, 14.0)],
    "ee": [(320.0, 0.9, 7.0), (2300.0, 0.6, 14.0), (3100.0, 0.35, 16.0)],
}


def _voices(seconds, rng, count, f_lo, f_hi, onset, lengths, excite=1.25):
    """Glottal buzz sources of many cheering voices, summed, with their summed envelope."""
    n = int(seconds * SR)
    src = [0.0] * n
    envs = [0.0] * n
    for _ in range(count):
        f0 = rng.uniform(f_lo, f_hi)
        start = rng.uniform(*onset)
        length = rng.uniform(*lengths)
        rise = rng.uniform(0.08, 0.25)
        vib = rng.uniform(4.5, 7.0)
        vib_depth = rng.uniform(0.01, 0.035)
        amp = rng.uniform(0.4, 1.0)
        glide = rng.uniform(1.05, excite)
        i0 = int(start * SR)
        i1 = min(n, int((start + length) * SR))
        phase = rng.random()
        vph = rng.random() * TAU
        for i in range(i0, i1):
            t = (i - i0) / SR
            # The pitch jumps up on the shout, then sags.
            contour = 1.0 + (glide - 1.0) * min(1.0, t / rise) - 0.08 * max(0.0, t - rise) / length
            f = f0 * contour * (1.0 + vib_depth * math.sin(vph + TAU * vib * t))
            phase += f / SR
            phase -= int(phase)
            e = min(1.0, t / rise) * min(1.0, (length - t) / 0.25) * amp
            src[i] += (2.0 * phase - 1.0) * e
            envs[i] += e
    return src, envs


def _formants(x, vowel):
    out = [0.0] * len(x)
    for f, g, q in VOWELS[vowel]:
        band = svf(x, f, q)
        for i, v in enumerate(band):
            out[i] += v * g
    return out


def _applause(seconds, rng, rate, env_points):
    """Many hands clapping: noise bursts at random times, through a few band-passes."""
    n = int(seconds * SR)
    env = envelope(n, env_points)
    out = [0.0] * n
    for centre, q in [(900.0, 1.2), (1600.0, 1.5), (2600.0, 1.8)]:
        drive = [0.0] * n
        t = 0.0
        while True:
            t += rng.expovariate(rate / 3.0)
            i = int(t * SR)
            if i >= n:
                break
            drive[i] += rng.uniform(0.4, 1.0) * env[i]
        # Each impulse opens a burst of noise that dies within a few milliseconds.
        e = 0.0
        k = math.exp(-1.0 / (0.006 * SR))
        burst = [0.0] * n
        for i in range(n):
            e = e * k + drive[i]
            burst[i] = rng.uniform(-1.0, 1.0) * e
        band = svf(burst, centre, q)
        for i, v in enumerate(band):
            out[i] += v
    return out


def _crowd(seconds, seed, voices, f_lo, f_hi, vowels, clap_rate, clap_gain, voice_gain, rise, whistles=0):
    rng = random.Random(seed)
    n = int(seconds * SR)
    x = [0.0] * n
    per_vowel = max(1, voices // len(vowels))
    for vowel in vowels:
        src, envs = _voices(seconds, rng, per_vowel, f_lo, f_hi, (0.0, rise), (1.2, seconds - rise - 0.2))
        breath = [rng.uniform(-1.0, 1.0) * e * 0.35 for e in envs]
        voiced = _formants([a + b for a, b in zip(src, breath)], vowel)
        add(x, voiced, 0.0, voice_gain / per_vowel ** 0.5)
    claps = _applause(seconds, rng, clap_rate, [(0, 0.0), (0.15, 1.0), (seconds - 1.2, 0.8), (seconds, 0.0)])
    add(x, claps, 0.0, clap_gain)
    for _ in range(whistles):
        at = rng.uniform(0.1, seconds * 0.5)
        d = rng.uniform(0.4, 0.9)
        f = rng.uniform(1800.0, 2600.0)
        w = tone(d, lambda t, f=f, d=d: f * (1.0 + 0.25 * math.sin(math.pi * t / d)))
        w = mul(w, envelope(len(w), [(0, 0), (0.05, 1.0), (d - 0.1, 0.8), (d, 0.0)]))
        add(x, w, at, 0.12)
    env = envelope(n, [(0.0, 0.0), (0.12, 1.0), (seconds - 1.3, 0.9), (seconds, 0.0)])
    x = mul(x[:n], env)
    return fade(highpass(x, 120.0), 0.005, 0.2)


def crowd1():
    """A right answer: the audience cheers and applauds."""
    return _crowd(3.6, 51, 36, 150.0, 330.0, ["ah", "eh", "oo"], 260.0, 0.5, 0.5, 0.35)


def crowd2():
    """A right answer: applause with a few cheers."""
    return _crowd(3.6, 52, 18, 140.0, 300.0, ["ah", "eh"], 380.0, 0.65, 0.35, 0.5)


def crowd_scream():
    """A quick right answer: an excited crowd shouting and whistling."""
    return _crowd(3.2, 53, 40, 260.0, 560.0, ["ee", "ah", "eh"], 300.0, 0.4, 0.6, 0.2, whistles=4)


# name: (recipe, peak dBFS, sox effects after synthesis). Sounds that the game plays on top of each
# other get more headroom: score beeps come three at a time, a firework show overlaps a dozen firework
# sounds, a right answer stacks a crowd, the orchestra hit and its music, the two gongs sound together.
RECIPES = {
    "swipe1": (swipe, -3.0, []),
    "coins": (coins, -4.0, ["reverb", "20", "50", "40"]),
    "metal": (metal_tick, -5.0, []),
    "harp": (harp_gliss, -3.0, ["reverb", "40", "50", "70"]),
    "chime": (chime, -4.0, ["reverb", "40", "50", "70"]),
    "scorebeep3": (score_beep, -12.0, []),
    "thunder2": (thunder, -1.5, ["reverb", "50", "50", "90"]),
    "firework1": (firework1, -7.0, ["reverb", "40", "50", "90"]),
    "firework2": (firework2, -8.0, ["reverb", "40", "50", "90"]),
    "firework3": (firework3, -7.0, ["reverb", "40", "50", "90"]),
    "firework4": (firework4, -7.0, ["reverb", "40", "50", "90"]),
    "bomb": (bomb, -2.0, ["reverb", "30", "50", "80"]),
    "gong-a": (gong_a, -6.0, ["reverb", "30", "50", "80"]),
    "gong-b": (gong_b, -7.5, ["reverb", "30", "50", "80"]),
    "newselection2": (new_selection, -4.0, []),
    "cashregister": (cash_register, -2.0, ["reverb", "20", "50", "40"]),
    "newcrowd1": (crowd1, -4.5, ["reverb", "50", "50", "80"]),
    "newcrowd2": (crowd2, -4.5, ["reverb", "50", "50", "80"]),
    "newcrowdscream": (crowd_scream, -4.5, ["reverb", "40", "50", "70"]),
    "slidedown": (slide_down, -3.0, ["reverb", "20", "50", "40"]),
}


def main(outdir, only=None):
    os.makedirs(outdir, exist_ok=True)
    for name, (recipe, _, _) in RECIPES.items():
        if only and name not in only:
            continue
        x = recipe()
        p = max(abs(v) for v in x) or 1.0
        write_wav_float(os.path.join(outdir, name + ".raw.wav"), [[v / p * 0.5 for v in x]])
        print("%-16s %.2f s" % (name, len(x) / SR))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build_effects", sys.argv[2:] or None)

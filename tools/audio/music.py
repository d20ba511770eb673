"""Small music toolkit: note and chord notation, arrangement patterns and a Standard MIDI File writer.

Times are in quarter-note beats (floats); a Song collects notes per channel and writes a type-0 MIDI file.
Standard library only.
"""

import random
import struct

PPQ = 480
DRUMS = 9  # MIDI channel 10

_NOTE_BASE = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def pitch(name):
    """MIDI number of a note name such as C4 (60), F#5 or Bb3."""
    letter = name[0].upper()
    i = 1
    acc = 0
    while i < len(name) and name[i] in "#b":
        acc += 1 if name[i] == "#" else -1
        i += 1
    octave = int(name[i:])
    return 12 * (octave + 1) + _NOTE_BASE[letter] + acc


def pitch_class(name):
    """Pitch class 0..11 of a note letter with accidentals, e.g. 'F#' -> 6."""
    pc = _NOTE_BASE[name[0].upper()]
    for ch in name[1:]:
        pc += 1 if ch == "#" else -1
    return pc % 12


_QUALITIES = {
    "": (0, 4, 7),
    "m": (0, 3, 7),
    "7": (0, 4, 7, 10),
    "maj7": (0, 4, 7, 11),
    "m7": (0, 3, 7, 10),
    "6": (0, 4, 7, 9),
    "m6": (0, 3, 7, 9),
    "sus4": (0, 5, 7),
    "sus2": (0, 2, 7),
    "7sus4": (0, 5, 7, 10),
    "add9": (0, 4, 7, 14),
    "dim": (0, 3, 6),
    "aug": (0, 4, 8),
    "5": (0, 7),
}


class Chord:
    """A chord symbol such as 'Bbm7', 'G/B' or 'Csus4'."""

    def __init__(self, symbol):
        self.symbol = symbol
        main, _, bass = symbol.partition("/")
        i = 1
        while i < len(main) and main[i] in "#b":
            i += 1
        self.root = pitch_class(main[:i])
        quality = main[i:]
        if quality not in _QUALITIES:
            raise ValueError("unknown chord quality in " + symbol)
        self.intervals = _QUALITIES[quality]
        self.pcs = [(self.root + iv) % 12 for iv in self.intervals]
        self.bass = pitch_class(bass) if bass else self.root
        self.fifth = (self.root + 7) % 12

    def tones_in(self, lo, hi):
        """All chord tones between MIDI pitches lo and hi, ascending."""
        return [p for p in range(lo, hi + 1) if p % 12 in self.pcs]

    def nearest(self, pc, around):
        """The pitch of class pc closest to the pitch `around`."""
        best = None
        for p in range(around - 6, around + 7):
            if p % 12 == pc % 12 and (best is None or abs(p - around) < abs(best - around)):
                best = p
        return best


def parse_chords(text, beats_per_bar):
    """'D | G A | Bm' -> list of (start_beat, length, Chord). Chords in a bar share it evenly unless
    written as 'G:2 A:1'."""
    result = []
    bars = [b.strip() for b in text.split("|") if b.strip()]
    for index, bar in enumerate(bars):
        tokens = bar.split()
        lengths = []
        for tok in tokens:
            if ":" in tok:
                lengths.append(float(tok.split(":")[1]))
            else:
                lengths.append(None)
        free = [i for i, l in enumerate(lengths) if l is None]
        fixed = sum(l for l in lengths if l is not None)
        for i in free:
            lengths[i] = (beats_per_bar - fixed) / len(free)
        if abs(sum(lengths) - beats_per_bar) > 1e-6:
            raise ValueError("chord bar %d does not fill the bar: %s" % (index + 1, bar))
        t = index * beats_per_bar
        for tok, length in zip(tokens, lengths):
            result.append((t, length, Chord(tok.split(":")[0])))
            t += length
    return result, len(bars)


def parse_melody(text, beats_per_bar, transpose=0):
    """'E5:1 D5:.5 r:.5 | ...' -> list of (start, dur, pitch). Bars must add up exactly."""
    notes = []
    bars = [b.strip() for b in text.split("|") if b.strip()]
    t = 0.0
    for index, bar in enumerate(bars):
        start = t
        for tok in bar.split():
            name, _, dur = tok.partition(":")
            d = float(dur) if dur else 1.0
            if name != "r":
                notes.append((t, d, pitch(name) + transpose))
            t += d
        if abs(t - start - beats_per_bar) > 1e-6:
            raise ValueError("melody bar %d has %.3f beats: %s" % (index + 1, t - start, bar))
    return notes, len(bars)


def chord_at(chords, t):
    """The chord sounding at beat t."""
    current = chords[0][2]
    for start, _, chord in chords:
        if start <= t + 1e-9:
            current = chord
        else:
            break
    return current


def voice(chord, center, previous=None, size=None):
    """A close voicing of the chord near `center`, moving as little as possible from `previous`."""
    pcs = chord.pcs if size is None else (chord.pcs * 2)[:size]
    candidates = []
    for inversion in range(len(pcs)):
        order = pcs[inversion:] + pcs[:inversion]
        for base in range(center - 12, center + 1):
            if base % 12 != order[0]:
                continue
            notes = [base]
            for pc in order[1:]:
                p = notes[-1] + 1
                while p % 12 != pc:
                    p += 1
                notes.append(p)
            candidates.append(notes)
    def cost(notes):
        mid = (notes[0] + notes[-1]) / 2.0
        c = abs(mid - center) * 0.6
        if previous:
            c += sum(min(abs(n - q) for q in previous) for n in notes) / len(notes)
        return c
    return min(candidates, key=cost)


class Song:
    """Notes and controller settings of one piece, written as one MIDI file."""

    def __init__(self, name, bpm, beats_per_bar=4, bars=16, loop=True, swing=False, seed=None):
        self.name = name
        self.beats_per_bar = beats_per_bar
        self.bars = bars
        self.loop = loop
        self.swing = swing
        self.length = beats_per_bar * bars
        self.tempo_us = self._tempo_for(bpm)
        self.notes = []  # (start, dur, channel, pitch, velocity)
        self.setup = []  # (channel, kind, a, b)
        self.rng = random.Random(seed if seed is not None else name)
        self.tail = 4.0  # seconds of silence rendered after the last note

    def _tempo_for(self, bpm):
        # A loop must last a whole number of 64-sample synth blocks and of milliseconds, so that every
        # repetition of it is rendered with the same event timing; round the tempo to such a value.
        target = 60e6 / bpm
        if not self.loop:
            return int(round(target))
        quarters = self.length
        best = None
        for us in range(int(target) - 20000, int(target) + 20000):
            if (quarters * us) % 640000 == 0:
                if best is None or abs(us - target) < abs(best - target):
                    best = us
        return best

    @property
    def seconds_per_beat(self):
        return self.tempo_us / 1e6

    @property
    def loop_seconds(self):
        return self.length * self.seconds_per_beat

    def instrument(self, channel, program, volume=100, pan=64, reverb=40, chorus=0, bank=0):
        """Programs and mixes a channel."""
        self.setup.append((channel, "program", program, bank))
        self.setup.append((channel, "cc", 7, volume))
        self.setup.append((channel, "cc", 10, pan))
        self.setup.append((channel, "cc", 91, reverb))
        self.setup.append((channel, "cc", 93, chorus))

    def note(self, start, dur, channel, p, vel, humanize=True):
        """Adds one note; velocities and (off the drum channel) onsets get a little seeded variation."""
        if humanize:
            vel = vel + self.rng.randint(-5, 5)
            if channel != DRUMS:
                start = start + self.rng.uniform(-0.008, 0.008)
        vel = max(1, min(127, int(vel)))
        self.notes.append((max(0.0, start), dur, channel, p, vel))

    # Arrangement helpers -------------------------------------------------------------------------

    def melody(self, channel, notes, vel=90, offset=0.0, transpose=0, legato=0.95, accent=None, bars=None):
        """Plays parsed melody notes, optionally only those inside a range of bars."""
        for start, dur, p in notes:
            if bars and not (bars[0] * self.beats_per_bar <= start < bars[1] * self.beats_per_bar):
                continue
            v = vel
            if accent and abs(start - round(start)) < 1e-6 and int(round(start)) % self.beats_per_bar == 0:
                v += accent
            self.note(start + offset, dur * legato, channel, p + transpose, v)

    def harmony_below(self, channel, notes, chords, vel=70, min_gap=3, bars=None, legato=0.95):
        """A second voice: under each melody note, the highest chord tone at least min_gap semitones lower."""
        for start, dur, p in notes:
            if bars and not (bars[0] * self.beats_per_bar <= start < bars[1] * self.beats_per_bar):
                continue
            chord = chord_at(chords, start)
            options = [q for q in chord.tones_in(p - 9, p - min_gap)]
            if options:
                self.note(start, dur * legato, channel, options[-1], vel)

    def pad(self, channel, chords, center, vel=60, bars=None, size=None, restrike=None):
        """Sustained chords, voice-led; restrike splits long chords into notes of that many beats."""
        previous = None
        for start, length, chord in chords:
            if bars and not (bars[0] * self.beats_per_bar <= start < bars[1] * self.beats_per_bar):
                previous = None
                continue
            notes = voice(chord, center, previous, size)
            previous = notes
            pieces = [(start, length)]
            if restrike:
                pieces = []
                t = start
                while t < start + length - 1e-6:
                    pieces.append((t, min(restrike, start + length - t)))
                    t += restrike
            for t, l in pieces:
                for p in notes:
                    self.note(t, l * 0.98, channel, p, vel)

    def pattern(self, channel, chords, events, bars=None, center=60, vel=80):
        """Repeats a one-bar pattern of (offset, dur, what[, velocity]) over the bars; `what` picks a pitch
        from the chord at that moment: 'R' root, 'B' bass (slash) note, '5' fifth, 'R+' root an octave up,
        '5-' fifth below, '3' third, 'C' the whole voiced chord, 'Cn' the top n notes of the voicing,
        a number n indexes chord tones upward from `center`."""
        first, last = bars if bars else (0, self.bars)
        previous = None
        for bar in range(first, last):
            base = bar * self.beats_per_bar
            for ev in events:
                off, dur, what = ev[0], ev[1], ev[2]
                v = ev[3] if len(ev) > 3 else vel
                t = base + off
                chord = chord_at(chords, t)
                for p in self._pick(chord, what, center, previous):
                    self.note(t, dur, channel, p, v)
                if isinstance(what, str) and what.startswith("C"):
                    previous = voice(chord, center, previous)

    def _pick(self, chord, what, center, previous):
        if isinstance(what, int):
            tones = chord.tones_in(center, center + 36)
            return [tones[what % len(tones)]]
        low = center - 12  # Bass register: pitches just below the center
        def bass_note(pc, shift=0):
            p = low + ((pc - low) % 12)
            return p + shift
        if what == "R":
            return [bass_note(chord.root)]
        if what == "B":
            return [bass_note(chord.bass)]
        if what == "R+":
            return [bass_note(chord.root) + 12]
        if what == "5":
            return [bass_note(chord.fifth)]
        if what == "5-":
            return [bass_note(chord.fifth) - 12]
        if what == "3":
            return [bass_note(chord.pcs[1])]
        if what == "C":
            return voice(chord, center, previous)
        if what.startswith("C") and what[1:].isdigit():
            return voice(chord, center, previous)[-int(what[1:]):]
        raise ValueError("unknown pattern pick " + str(what))

    def strum(self, channel, chords, rhythm, bars=None, center=58, vel=80, spread=0.012):
        """Guitar strums: rhythm letters per step, 'D' down, 'U' up, 'd'/'u' soft, '.' rest."""
        first, last = bars if bars else (0, self.bars)
        step = self.beats_per_bar / len(rhythm)
        for bar in range(first, last):
            for i, ch in enumerate(rhythm):
                if ch == ".":
                    continue
                t = bar * self.beats_per_bar + i * step
                chord = chord_at(chords, t)
                low = center - 14 + ((chord.bass - (center - 14)) % 12)
                upper = [p for p in chord.tones_in(low + 5, center + 10)][-5:]
                notes = [low] + upper
                down = ch in "Dd"
                if not down:
                    notes = list(reversed(notes[1:]))
                v = vel if ch in "DU" else vel - 25
                if not down:
                    v -= 10
                length = step * 1.8
                for k, p in enumerate(notes):
                    self.note(t + k * spread, length, channel, p, v - k * 2, humanize=(k == 0))

    def drums(self, patterns, bars=None, vel=90):
        """Drum patterns: {note: 'x.o.'} per bar, 'x' strong, 'o' medium, '-' soft, '.' rest."""
        first, last = bars if bars else (0, self.bars)
        levels = {"x": vel, "o": int(vel * 0.72), "-": int(vel * 0.48)}
        for bar in range(first, last):
            for drum, line in patterns.items():
                step = self.beats_per_bar / len(line)
                for i, ch in enumerate(line):
                    if ch in levels:
                        self.note(bar * self.beats_per_bar + i * step, step * 0.9, DRUMS, drum, levels[ch])

    # MIDI output ---------------------------------------------------------------------------------

    def _swing(self, t):
        # Off-beat eighths move to two thirds of the beat.
        whole = int(t // 1)
        frac = t - whole
        if frac <= 0.5:
            return whole + frac * 4.0 / 3.0
        return whole + 2.0 / 3.0 + (frac - 0.5) * 2.0 / 3.0

    def events(self, passes=1, send=False):
        """(tick, order, bytes) events: the setup, then the notes repeated `passes` times back to back.
        The synth's own reverb and chorus sends are zeroed (they are modulated, so a rendering would not
        repeat exactly); with send, each channel's volume is scaled by its reverb send instead, for a
        rendering that feeds our reverb."""
        out = []
        sends = {ch: b for ch, kind, a, b in self.setup if kind == "cc" and a == 91}
        for i, (ch, kind, a, b) in enumerate(self.setup):
            if kind == "program":
                out.append((0, i, bytes([0xB0 | ch, 0, b])))
                out.append((0, i, bytes([0xC0 | ch, a])))
            elif a in (91, 93):
                out.append((0, i, bytes([0xB0 | ch, a, 0])))
            elif a == 7 and send:
                # The synth's volume curve is about the square of the controller value.
                level = int(round(b * (sends.get(ch, 40) / 127.0) ** 0.5))
                out.append((0, i, bytes([0xB0 | ch, 7, level])))
            else:
                out.append((0, i, bytes([0xB0 | ch, a, b])))
        period = int(round(self.length * PPQ))
        timed = []
        for k in range(passes):
            for start, dur, ch, p, vel in self.notes:
                s, e = start, start + dur
                if self.swing:
                    s, e = self._swing(s), self._swing(e)
                on = int(round(s * PPQ)) + PPQ + k * period  # One beat of lead-in after the setup
                off = max(on + 1, int(round(e * PPQ)) + PPQ + k * period)
                timed.append([ch, p, on, off, vel])
        # A note must end before the same key on the same channel strikes again, or its note-off
        # would cut the new note short.
        timed.sort()
        for a, b in zip(timed, timed[1:]):
            if a[0] == b[0] and a[1] == b[1] and a[3] > b[2]:
                a[3] = max(a[2] + 1, b[2])
        for ch, p, on, off, vel in timed:
            out.append((on, 1000, bytes([0x90 | ch, p, vel])))
            out.append((off, 500, bytes([0x80 | ch, p, 0])))
        out.sort(key=lambda e: (e[0], e[1]))
        return out

    def write_midi(self, path, passes=1, send=False):
        """Writes the song as a type-0 MIDI file, the notes repeated `passes` times."""
        evs = self.events(passes, send)
        body = bytearray()
        body += b"\x00\xff\x51\x03" + self.tempo_us.to_bytes(3, "big")
        last = 0
        for tick, _, data in evs:
            body += _vlq(tick - last) + data
            last = tick
        tail_ticks = int(self.tail / self.seconds_per_beat * PPQ)
        body += _vlq(tail_ticks) + b"\xff\x2f\x00"
        with open(path, "wb") as f:
            f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, PPQ))
            f.write(b"MTrk" + struct.pack(">I", len(body)) + bytes(body))

    @property
    def lead_in_seconds(self):
        """Time from the file's start to beat 0 of the first pass."""
        return self.seconds_per_beat  # One beat (PPQ ticks)


def _vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))

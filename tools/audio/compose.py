"""The game's music, written out note by note: every piece is a function that returns a Song.

Looping pieces are a whole number of bars long; the build renders them several times back to back and
cuts one repetition out of the middle, so that the end flows into the start. Run as a script to write
the MIDI files:  python3 compose.py OUTDIR
"""

import json
import os
import sys

from music import DRUMS, Song, parse_chords, parse_melody, pitch

# General MIDI programs used below (numbered from 0).
PIANO, EPIANO, CELESTA, GLOCK, VIBES, MARIMBA = 0, 4, 8, 9, 11, 12
ORGAN, ACCORDION, HARMONICA, NYLON, STEEL = 16, 21, 22, 24, 25
AC_BASS, FINGER_BASS, FRETLESS = 32, 33, 35
VIOLIN, CELLO, CONTRABASS, PIZZ, HARP, TIMPANI = 40, 42, 43, 45, 46, 47
STRINGS, SLOW_STRINGS, CHOIR, ORCH_HIT = 48, 49, 52, 55
TRUMPET, TROMBONE, MUTED_TRUMPET, HORN, BRASS = 56, 57, 59, 60, 61
OBOE, BASSOON, CLARINET, FLUTE = 68, 70, 71, 73
WARM_PAD, BANJO, FIDDLE, STEEL_DRUMS = 89, 105, 110, 114

# Drum notes (channel 10).
KICK, STICK, SNARE, CLAP, HAT, PEDAL_HAT, CRASH, RIDE, TAMBOURINE = 36, 37, 38, 39, 42, 44, 49, 51, 54
LOW_TOM, FLOOR_TOM, MUTE_CONGA, OPEN_CONGA, LOW_CONGA, SHAKER, CLAVES, TRIANGLE = 45, 41, 62, 63, 64, 70, 75, 81


def title_music():
    """Title: light orchestral, a horn tune over strings and harp, answered by flute and violins."""
    s = Song("m1961_03", 92)
    chords, _ = parse_chords(
        "D | G/D D | Bm | G A | D | G | Em A | D | G | D/F# | Em | A | Bm | G | Em7 A7 | D", 4)
    mel, _ = parse_melody(
        "F#4:1.5 G4:.5 A4:1 D5:1 | B4:1 A4:1 F#4:1 A4:1 | B4:1.5 A4:.5 F#4:1 D4:1 | E4:1.5 D4:.5 E4:2 |"
        "F#4:1.5 G4:.5 A4:1 D5:1 | D5:1 E5:.5 D5:.5 B4:2 | G4:1 B4:1 A4:1 G4:.5 E4:.5 | D4:3 r:1 |"
        "B4:1 D5:1 G5:1.5 F#5:.5 | F#5:1 E5:1 D5:2 | E5:1 G5:1 B4:1.5 C#5:.5 | D5:1 C#5:1 A4:2 |"
        "D5:1.5 C#5:.5 B4:1 F#4:1 | B4:1 D5:1 G5:2 | F#5:1 E5:1 E5:1 C#5:1 | D5:3 r:1", 4)
    s.instrument(0, HORN, 110, 58, 60)
    s.instrument(1, FLUTE, 100, 70, 60)
    s.instrument(2, STRINGS, 92, 64, 70)
    s.instrument(3, CONTRABASS, 95, 60, 50)
    s.instrument(4, HARP, 92, 40, 60)
    s.instrument(5, TIMPANI, 90, 64, 50)
    s.instrument(6, VIOLIN, 80, 80, 70)
    s.instrument(7, GLOCK, 60, 90, 70)
    s.melody(0, mel, vel=92, bars=(0, 8))
    s.harmony_below(0, mel, chords, vel=70, bars=(8, 16))
    s.melody(1, mel, vel=88, bars=(8, 16))
    s.melody(6, mel, vel=70, bars=(8, 16), transpose=-12)
    s.pad(2, chords, 62, vel=60)
    s.pattern(3, chords, [(0, 1.9, "B"), (2, 1.9, "B")], center=48, vel=80)
    s.pattern(4, chords, [(i * 0.5, 0.9, k) for i, k in enumerate([0, 1, 2, 3, 4, 3, 2, 1])], center=55, vel=62)
    for bar in (0, 4, 8, 12):
        s.pattern(5, chords, [(0, 1.5, "R", 90)], bars=(bar, bar + 1), center=50)
    s.pattern(5, chords, [(2, 0.5, "R", 60), (2.5, 0.5, "R", 70), (3, 0.5, "5", 80), (3.5, 0.5, "5", 90)],
              bars=(15, 16), center=50)
    s.melody(7, [n for n in mel if abs(n[0] % 2) < 1e-6], vel=45, bars=(8, 16), transpose=12, legato=0.5)
    s.drums({TRIANGLE: "x..............."}, bars=(8, 16), vel=45)
    return s


def money_music():
    """Out of lives or in the store: a friendly clarinet tune over pizzicato and marimba."""
    s = Song("m2080_03", 100)
    chords, _ = parse_chords(
        "F | Dm | Gm7 C7 | F | Bb | F/A | G7 | C7 | F | A7 | Dm | Bb | Gm | C7 | F Dm | Gm7 C7", 4)
    mel, _ = parse_melody(
        "A4:.5 C5:.5 F5:1 E5:.5 D5:.5 C5:1 | D5:1 A4:1 F4:2 | G4:.5 A4:.5 Bb4:1 C5:.5 Bb4:.5 A4:.5 G4:.5 |"
        "A4:2 r:1 C5:1 | D5:1 D5:.5 C5:.5 Bb4:1 D5:1 | C5:1 A4:1 C5:1 F5:1 | D5:1 B4:1 G4:1 A4:.5 B4:.5 |"
        "C5:2 Bb4:1 G4:1 | A4:.5 C5:.5 F5:1 E5:.5 D5:.5 C5:1 | C#5:1 E5:1 G5:1.5 E5:.5 | F5:1 E5:.5 D5:.5 A4:2 |"
        "Bb4:1 D5:1 F5:1 D5:1 | D5:1.5 Bb4:.5 G4:1 Bb4:1 | C5:1 E5:1 G5:1 E5:1 | F5:1 C5:1 D5:1 A4:1 |"
        "Bb4:1 A4:.5 G4:.5 E4:1 G4:1", 4)
    s.instrument(0, CLARINET, 105, 60, 50)
    s.instrument(1, PIZZ, 100, 54, 40)
    s.instrument(2, MARIMBA, 85, 76, 40)
    s.instrument(3, GLOCK, 70, 84, 60)
    s.instrument(4, SLOW_STRINGS, 70, 64, 70)
    s.melody(0, mel, vel=88)
    s.pattern(1, chords, [(0, 0.6, "B"), (1, 0.6, "5"), (2, 0.6, "R+"), (3, 0.6, "5")], center=48, vel=86)
    s.pattern(2, chords, [(0.5, 0.35, "C3"), (1.5, 0.35, "C3"), (2.5, 0.35, "C3"), (3.5, 0.35, "C3")],
              center=66, vel=60)
    s.melody(3, mel, vel=52, bars=(8, 16), transpose=12, legato=0.5)
    s.pad(4, chords, 60, vel=45, bars=(8, 16))
    s.drums({SHAKER: "-.-.-.-.-.-.-.-.", STICK: "....o.......o..."}, vel=70)
    return s


def folk_game_music():
    """Game tune: a folk fiddle over strummed guitar, bass, shaker and tambourine."""
    s = Song("m1365_01", 112)
    chords, _ = parse_chords(
        "G | C | G | D | G | C | G D | G | Em | C | G | D | Em | C | Am D | G", 4)
    mel, _ = parse_melody(
        "B4:.5 D5:.5 G5:1 F#5:.5 E5:.5 D5:1 | E5:1 C5:1 E5:.5 G5:.5 E5:1 | D5:1.5 B4:.5 G4:1 B4:.5 C5:.5 |"
        "D5:1 A4:1 F#4:.5 A4:.5 D5:1 | B4:.5 D5:.5 G5:1 F#5:.5 E5:.5 D5:1 | E5:.5 F#5:.5 G5:1 E5:1 C5:1 |"
        "B4:1 G4:1 A4:1 F#4:1 | G4:2 r:1 D5:1 | E5:1 B4:1 E5:.5 F#5:.5 G5:1 | G5:1 E5:1 C5:2 |"
        "D5:1 B4:.5 D5:.5 G5:1 D5:1 | F#5:1.5 E5:.5 D5:2 | E5:1 G5:1 F#5:.5 E5:.5 B4:1 | C5:1 E5:1 G5:1.5 E5:.5 |"
        "A4:.5 C5:.5 E5:1 D5:.5 C5:.5 A4:1 | G4:2 r:.5 D4:.5 G4:.5 A4:.5", 4)
    s.instrument(0, FIDDLE, 105, 70, 45)
    s.instrument(1, STEEL, 92, 50, 40)
    s.instrument(2, AC_BASS, 105, 60, 30)
    s.instrument(3, ACCORDION, 60, 84, 50)
    s.instrument(4, NYLON, 85, 36, 40)
    s.melody(0, mel, vel=90)
    s.strum(1, chords, "D.DU.UDU", center=58, vel=78)
    s.pattern(2, chords, [(0, 0.9, "B"), (1.5, 0.4, "R"), (2, 0.9, "5-")], center=52, vel=92)
    s.pad(3, chords, 62, vel=42, bars=(8, 16))
    s.pattern(4, chords, [(i * 0.5, 0.45, k) for i, k in enumerate([0, 2, 1, 3, 2, 4, 3, 2])],
              bars=(8, 16), center=62, vel=55)
    s.drums({KICK: "x.......x.......", TAMBOURINE: "....o.......o...", SHAKER: "o.-.o.-.o.-.o.-."}, vel=78)
    return s


def piano_game_music():
    """Game tune: bright piano pop with strings, bass and a soft kit."""
    s = Song("m1984_02", 108)
    chords, _ = parse_chords(
        "C | G/B | Am | F | C/E | F | Dm7 | G | F | G | Em | Am | Dm7 | G | Fmaj7 | Gsus4 G", 4)
    mel, _ = parse_melody(
        "E5:1 G5:1 E5:.5 D5:.5 C5:1 | D5:1.5 B4:.5 G4:2 | C5:1 E5:1 A5:1.5 G5:.5 | F5:1 E5:.5 D5:.5 C5:2 |"
        "E5:1 G5:1 C6:1 B5:.5 A5:.5 | A5:1.5 G5:.5 F5:1 C5:1 | D5:1 F5:1 A5:1 G5:.5 F5:.5 | G5:2 B4:1 D5:1 |"
        "A5:.5 A5:.5 G5:.5 F5:1 G5:.5 A5:1 | B5:.5 B5:.5 A5:.5 G5:1 A5:.5 B5:1 | G5:1 E5:1 B4:1 E5:1 |"
        "C6:1.5 B5:.5 A5:2 | A5:1 F5:1 D5:1 F5:1 | G5:1 B5:1 D6:1 B5:1 | C6:1 A5:1 E5:1 F5:1 |"
        "D5:1 C5:1 B4:1 D5:1", 4)
    s.instrument(0, PIANO, 110, 64, 45)
    s.instrument(1, PIANO, 85, 56, 45)
    s.instrument(2, SLOW_STRINGS, 75, 72, 70)
    s.instrument(3, FINGER_BASS, 100, 60, 25)
    s.instrument(4, CELESTA, 60, 88, 60)
    s.melody(0, mel, vel=88)
    s.pattern(1, chords, [(i * 0.5, 0.45, k) for i, k in enumerate([0, 2, 1, 2, 0, 2, 1, 3])], center=48, vel=60)
    s.pad(2, chords, 64, vel=38, bars=(0, 8))
    s.pad(2, chords, 64, vel=55, bars=(8, 16))
    s.pattern(3, chords, [(0, 1.4, "B"), (1.5, 0.4, "B"), (2, 1.4, "R"), (3.5, 0.4, "5")], center=48, vel=92)
    s.harmony_below(4, mel, chords, vel=50, bars=(8, 16))
    s.drums({KICK: "x.....x.x.......", STICK: "....o.......o...", HAT: "o-o-o-o-o-o-o-o-"}, bars=(0, 8), vel=76)
    s.drums({KICK: "x.....x.x.....x.", SNARE: "....o.......o...", HAT: "o-o-o-o-o-o-o-o-"}, bars=(8, 16), vel=76)
    return s


def jig_game_music():
    """Game tune: a jig in 6/8 for flute and fiddle, with guitar, bass and bodhran."""
    s = Song("m2139_05", 150, beats_per_bar=3, bars=32)
    a_part = ("A4:.5 D5:.5 F#5:.5 A5:1 F#5:.5 | E5:.5 F#5:.5 E5:.5 D5:1 A4:.5 | B4:.5 D5:.5 G5:.5 B5:1 G5:.5 |"
              "A5:.5 G5:.5 F#5:.5 E5:1 C#5:.5 | D5:.5 F#5:.5 A5:.5 F#5:.5 E5:.5 D5:.5 | F#5:1 D5:.5 A4:1 D5:.5 |"
              "B4:.5 D5:.5 G5:.5 E5:.5 C#5:.5 A4:.5 |")
    b_part = ("D5:.5 B4:.5 F#4:.5 B4:1 C#5:.5 | D5:.5 E5:.5 F#5:.5 B5:1 A5:.5 | G5:.5 F#5:.5 E5:.5 D5:.5 B4:.5 G4:.5 |"
              "A4:1 D5:.5 F#5:1 A5:.5 | B5:1 A5:.5 F#5:1 D5:.5 | E5:.5 G5:.5 B5:.5 G5:1 E5:.5 |"
              "C#5:.5 E5:.5 A5:.5 G5:.5 E5:.5 C#5:.5 |")
    tune = (a_part + "D5:1.5 r:1 A4:.5 |" + a_part + "D5:1.5 r:.5 F#5:.5 E5:.5 |"
            + b_part + "D5:1.5 D5:1 r:.5 |" + b_part + "D5:1.5 r:1 F#4:.5")
    mel, _ = parse_melody(tune, 3, transpose=2)
    a_chords = "E | E | A | B | E | E | A B | E |"
    b_chords = "C#m | C#m | A | E | C#m | A | B | E |"
    chords, _ = parse_chords(a_chords * 2 + b_chords * 2, 3)
    s.instrument(0, FLUTE, 110, 70, 45)
    s.instrument(1, FIDDLE, 80, 52, 45)
    s.instrument(2, STEEL, 88, 44, 35)
    s.instrument(3, AC_BASS, 100, 60, 25)
    s.instrument(4, ACCORDION, 55, 84, 45)
    s.melody(0, mel, vel=92, accent=10)
    s.melody(1, mel, vel=72, bars=(8, 16))
    s.melody(1, mel, vel=72, bars=(24, 32))
    s.pattern(2, chords, [(0, 0.4, "B"), (1, 0.4, "C4"), (1.5, 0.4, "5"), (2.5, 0.4, "C4")], center=57, vel=72)
    s.pattern(3, chords, [(0, 1.4, "B"), (1.5, 1.4, "5-")], center=52, vel=90)
    s.pad(4, chords, 64, vel=40, bars=(16, 32))
    s.drums({LOW_TOM: "x--o--", FLOOR_TOM: "x....."}, vel=72)
    return s


def gospel_game_music():
    """Game tune: a joyful gospel shuffle on piano and organ, with choir in the second half."""
    s = Song("m2422_10", 96, swing=True)
    chords, _ = parse_chords(
        "Bb | Eb/Bb Bb | Gm | Eb F | Bb/D | Eb | Cm7 F7 | Bb | Eb | Bb/D | Cm7 | F | Gm | Eb | Cm7 F | Bb F7", 4)
    mel, _ = parse_melody(
        "D5:1 F5:1 D5:.5 C5:.5 Bb4:1 | G5:1 Eb5:1 D5:1.5 Bb4:.5 | Bb4:.5 C5:.5 D5:1 G5:1 D5:1 |"
        "Eb5:1 Bb4:1 C5:1.5 A4:.5 | D5:1 F5:1 Bb5:1 A5:.5 G5:.5 | G5:1.5 F5:.5 Eb5:2 |"
        "C5:1 Eb5:1 F5:.5 Eb5:.5 C5:1 | Bb4:3 r:1 | G5:1 G5:.5 F5:.5 Eb5:1 G5:1 | F5:1.5 D5:.5 Bb4:2 |"
        "Eb5:1 G5:1 Bb5:1 G5:1 | A5:1.5 G5:.5 F5:1 C5:1 | D5:1 G5:1 Bb5:1.5 A5:.5 | G5:1 Eb5:1 Bb4:1 Eb5:1 |"
        "C5:.5 D5:.5 Eb5:1 F5:1.5 C5:.5 | D5:2 C5:1 A4:1", 4)
    s.instrument(0, PIANO, 110, 70, 45)
    s.instrument(1, ORGAN, 70, 50, 50)
    s.instrument(2, PIANO, 80, 58, 45)
    s.instrument(3, FINGER_BASS, 100, 60, 25)
    s.instrument(4, CHOIR, 80, 64, 80)
    s.melody(0, mel, vel=90)
    s.pad(1, chords, 60, vel=55)
    s.pattern(2, chords, [(0.5, 0.3, "C3"), (1.5, 0.3, "C3"), (2.5, 0.3, "C3"), (3.5, 0.3, "C3")], center=62, vel=62)
    s.pattern(3, chords, [(0, 0.9, "B"), (1, 0.9, "5"), (2, 0.9, "R+"), (3, 0.4, "5"), (3.5, 0.4, "3")],
              center=46, vel=90)
    s.pad(4, chords, 67, vel=52, bars=(8, 16))
    s.drums({KICK: "x...x...", SNARE: "..o...o.", CLAP: "..-...-.", RIDE: "o-o-o-o-"}, vel=74)
    return s


def calypso_game_music():
    """Game tune: sunny steel drums over marimba, bass and hand percussion."""
    s = Song("m2717_04", 116)
    chords, _ = parse_chords(
        "Eb | Ab | Bb7 | Eb | Eb | Ab | Bb7 | Eb | Ab | Eb | Fm7 | Bb7 | Cm | Ab | Fm7 | Bb7", 4)
    mel, _ = parse_melody(
        "G5:.5 G5:.5 Bb5:.5 G5:1 Eb5:.5 F5:.5 G5:.5 | Ab5:1 C6:.5 Ab5:.5 Eb5:1 r:1 |"
        "F5:.5 F5:.5 Ab5:.5 F5:1 D5:.5 Eb5:.5 F5:.5 | G5:1.5 Eb5:.5 Bb4:1 r:1 |"
        "G5:.5 G5:.5 Bb5:.5 G5:1 Eb5:.5 F5:.5 G5:.5 | C6:1 Bb5:.5 Ab5:.5 Eb5:1 C5:1 |"
        "D5:.5 F5:.5 Ab5:.5 Bb5:1 Ab5:.5 F5:.5 D5:.5 | Eb5:2 r:1.5 Bb4:.5 | C5:1 Eb5:.5 Ab5:1 G5:.5 Ab5:1 |"
        "Bb5:1.5 G5:.5 Eb5:2 | F5:.5 Ab5:.5 C6:1 Bb5:.5 Ab5:.5 F5:1 | D5:1 F5:.5 Bb5:1 Ab5:.5 F5:1 |"
        "Eb5:.5 G5:.5 C6:1 Bb5:.5 G5:.5 Eb5:1 | C6:1.5 Ab5:.5 Eb5:2 | F5:.5 G5:.5 Ab5:.5 C6:1 Ab5:.5 F5:1 |"
        "D5:.5 Eb5:.5 F5:.5 Ab5:1 F5:.5 D5:.5 Bb4:.5", 4)
    s.instrument(0, STEEL_DRUMS, 110, 68, 45)
    s.instrument(1, MARIMBA, 90, 44, 40)
    s.instrument(2, FINGER_BASS, 100, 60, 20)
    s.instrument(3, NYLON, 75, 84, 40)
    s.melody(0, mel, vel=92, legato=0.85)
    s.pattern(1, chords, [(0, 0.3, "C3"), (0.75, 0.3, "C3"), (1.5, 0.3, "C3"), (2.5, 0.3, "C3"), (3, 0.3, "C3")],
              center=66, vel=62)
    s.pattern(2, chords, [(0, 0.7, "B"), (0.75, 0.2, "B"), (1.5, 0.45, "5"), (2, 0.9, "R"), (3, 0.45, "5"),
                          (3.5, 0.45, "R+")], center=46, vel=92)
    s.strum(3, chords, ".U.U.U.U", bars=(8, 16), center=62, vel=60, spread=0.008)
    s.drums({KICK: "x.......x.......", CLAVES: "x..x..x...x.x...", SHAKER: "o-o-o-o-o-o-o-o-",
             MUTE_CONGA: "..-...-...-...-.", OPEN_CONGA: "......o.......o.", LOW_CONGA: "...........o...o"},
            vel=74)
    return s


def woodwind_game_music():
    """Game tune: a light-footed scherzo for oboe, flute and clarinet over pizzicato and bassoon."""
    s = Song("m2723_04", 104)
    chords, _ = parse_chords(
        "A | E/G# | F#m | D E | A | D | B7 | E | D | A/C# | Bm | E7 | F#m | D | Bm7 | E7", 4)
    mel, _ = parse_melody(
        "E5:.5 C#5:.5 A4:.5 C#5:.5 E5:1 A5:1 | G#5:1 F#5:.5 E5:.5 B4:2 | C#5:.5 D5:.5 E5:.5 F#5:.5 A5:1 F#5:1 |"
        "F#5:1 D5:1 E5:1 B4:1 | E5:.5 C#5:.5 A4:.5 C#5:.5 E5:1 A5:1 | F#5:.5 A5:.5 F#5:.5 D5:.5 A4:2 |"
        "D#5:1 F#5:1 A5:1 F#5:1 | E5:2 G#4:1 B4:1 | A5:1 F#5:.5 D5:.5 A4:1 D5:1 | E5:1 C#5:.5 A4:.5 E4:1 A4:1 |"
        "B4:.5 C#5:.5 D5:.5 F#5:.5 B5:1 F#5:1 | G#5:1 E5:1 B4:1.5 D5:.5 | C#5:1 F#5:1 A5:1.5 G#5:.5 |"
        "F#5:1 A5:.5 F#5:.5 D5:2 | B4:.5 D5:.5 F#5:.5 A5:.5 B5:1 A5:1 | G#5:1 E5:.5 D5:.5 B4:1 D5:1", 4)
    s.instrument(0, OBOE, 105, 60, 50)
    s.instrument(1, FLUTE, 100, 74, 55)
    s.instrument(2, CLARINET, 85, 48, 50)
    s.instrument(3, PIZZ, 105, 64, 45)
    s.instrument(4, BASSOON, 90, 56, 40)
    s.instrument(5, GLOCK, 55, 90, 60)
    s.melody(0, mel, vel=90, bars=(0, 8), legato=0.8)
    s.melody(1, mel, vel=86, bars=(8, 16), legato=0.8)
    s.harmony_below(2, mel, chords, vel=72, bars=(8, 16), legato=0.8)
    s.pattern(3, chords, [(0, 0.4, "B", 92), (1, 0.3, "C3", 70), (2, 0.4, "5-", 88), (3, 0.3, "C3", 70)],
              center=52, vel=80)
    s.pattern(4, chords, [(0, 0.4, "B"), (1, 0.4, "5"), (2, 0.4, "R"), (3, 0.4, "5")], bars=(8, 16),
              center=48, vel=80)
    s.melody(5, [n for n in mel if abs(n[0] % 4) < 1e-6], vel=50, bars=(0, 16), transpose=12, legato=0.4)
    s.drums({TRIANGLE: "x...............", TAMBOURINE: "........-......."}, vel=60)
    return s


def banjo_game_music():
    """Game tune: bright bluegrass, banjo rolls under fiddle and harmonica."""
    s = Song("m2915_03", 120)
    chords, _ = parse_chords(
        "A | D | A | E | A | D | A E | A | D | A | F#m | E | D | A/C# | Bm | E7", 4)
    mel, _ = parse_melody(
        "A4:.5 B4:.5 C#5:.5 E5:.5 A5:1 E5:1 | F#5:1 D5:.5 F#5:.5 A5:1 F#5:1 | E5:.5 C#5:.5 A4:.5 C#5:.5 E5:1 C#5:1 |"
        "B4:1 E5:1 G#4:1 B4:1 | A4:.5 B4:.5 C#5:.5 E5:.5 A5:1 E5:1 | D5:.5 F#5:.5 A5:.5 F#5:.5 D5:1 F#5:1 |"
        "E5:1 C#5:1 B4:1 G#4:1 | A4:2 r:1.5 E5:.5 | F#5:1 A5:1 F#5:.5 E5:.5 D5:1 | E5:1 C#5:.5 E5:.5 A5:2 |"
        "A5:.5 G#5:.5 F#5:.5 C#5:.5 F#5:1 A5:1 | G#5:1.5 F#5:.5 E5:1 B4:1 | A4:.5 D5:.5 F#5:.5 A5:.5 F#5:1 D5:1 |"
        "C#5:1 E5:1 A5:1.5 E5:.5 | D5:.5 F#5:.5 B5:1 A5:.5 F#5:.5 D5:1 | E5:1 D5:.5 B4:.5 G#4:1 B4:1", 4)
    s.instrument(0, FIDDLE, 100, 72, 45)
    s.instrument(1, HARMONICA, 80, 56, 50)
    s.instrument(2, BANJO, 95, 40, 35)
    s.instrument(3, AC_BASS, 105, 60, 25)
    s.instrument(4, STEEL, 80, 88, 40)
    s.melody(0, mel, vel=88, bars=(0, 8))
    s.melody(1, mel, vel=84, bars=(8, 16))
    s.melody(0, mel, vel=62, bars=(8, 16), transpose=-12)
    s.pattern(2, chords, [(i * 0.5, 0.45, k) for i, k in enumerate([1, 3, 5, 1, 3, 5, 1, 3])], center=55, vel=66)
    s.pattern(3, chords, [(0, 0.9, "B"), (2, 0.9, "5-")], center=50, vel=95)
    s.pattern(4, chords, [(1, 0.2, "C4"), (3, 0.2, "C4")], center=62, vel=66)
    s.drums({SNARE: "....-.......-...", SHAKER: "-.-.-.-.-.-.-.-."}, vel=64)
    return s


def after_answer_music():
    """After an answer and on the progress screen: warm and unhurried, vibraphone over electric piano."""
    s = Song("m1251_01", 90)
    chords, _ = parse_chords(
        "Dbmaj7 | Ab/C | Bbm7 | Gbmaj7 | Db/F | Gbmaj7 | Ebm7 | Ab7sus4 Ab7 | Gbmaj7 | Fm7 | Ebm7 | Ab |"
        "Gbmaj7 | Fm7 Bbm7 | Ebm7 | Ab7sus4 Ab7", 4)
    mel, _ = parse_melody(
        "F5:1.5 Eb5:.5 Db5:1 Ab4:1 | Eb5:1.5 C5:.5 Ab4:2 | Db5:1 F5:1 Ab5:1.5 F5:.5 | F5:3 Db5:1 |"
        "Ab5:1.5 F5:.5 Eb5:1 Db5:1 | Db5:1 Bb4:1 F5:2 | Eb5:1 Gb5:1 Bb5:1.5 Ab5:.5 | Gb5:2 Eb5:1 C5:1 |"
        "Bb4:1 Db5:1 F5:2 | Eb5:1.5 C5:.5 Ab4:2 | Gb4:1 Bb4:1 Db5:1 Eb5:1 | Eb5:2 C5:2 |"
        "Db5:1.5 F5:.5 Bb5:2 | Ab5:1.5 F5:.5 Db5:1.5 F5:.5 | Gb5:1 Eb5:1 Bb4:1.5 Db5:.5 | Eb5:2 C5:2", 4)
    s.instrument(0, VIBES, 105, 70, 60)
    s.instrument(1, EPIANO, 100, 54, 50)
    s.instrument(2, WARM_PAD, 70, 64, 60)
    s.instrument(3, FRETLESS, 100, 60, 30)
    s.instrument(4, FLUTE, 70, 80, 60)
    s.melody(0, mel, vel=84, legato=0.9)
    s.melody(4, mel, vel=60, bars=(8, 16), transpose=-12)
    s.pattern(1, chords, [(0, 1.9, "C"), (2.5, 1.4, "C")], center=60, vel=58)
    s.pad(2, chords, 60, vel=42)
    s.pattern(3, chords, [(0, 1.4, "B"), (1.5, 0.45, "B"), (2, 1.9, "5")], center=46, vel=88)
    s.drums({KICK: "x.......x.......", SHAKER: "-.-.-.-.-.-.-.-.", STICK: "....-.......-..."}, vel=64)
    return s


def bible_music():
    """Bible reading: a calm hymn in three, piano over strings and harp, choir and horn join later."""
    s = Song("neverforget", 72, beats_per_bar=3)
    chords, _ = parse_chords(
        "F | C/E | Dm | Bb | F/A | Gm7 | C7 | F | Bb | F/A | Gm7 | Dm | Bb | F/C | Gm7 | C7sus4:2 C7:1", 3)
    mel, _ = parse_melody(
        "A4:2 C5:1 | G4:1.5 F4:.5 E4:1 | F4:1 A4:1 D5:1 | D5:2 C5:1 | C5:1.5 A4:.5 F4:1 | Bb4:2 G4:1 |"
        "G4:1.5 A4:.5 Bb4:1 | A4:3 | D5:2 F5:1 | F5:1.5 E5:.5 C5:1 | D5:2 Bb4:1 | A4:1 D5:1 F5:1 |"
        "F5:1.5 D5:.5 Bb4:1 | C5:2 A4:1 | Bb4:1.5 A4:.5 G4:1 | G4:3", 3)
    s.instrument(0, PIANO, 100, 64, 70)
    s.instrument(1, SLOW_STRINGS, 90, 64, 80)
    s.instrument(2, HARP, 80, 44, 70)
    s.instrument(3, CELLO, 85, 56, 60)
    s.instrument(4, CHOIR, 75, 70, 90)
    s.instrument(5, HORN, 75, 80, 70)
    s.melody(0, mel, vel=74, legato=0.98)
    s.pad(1, chords, 60, vel=58)
    s.pattern(2, chords, [(i * 0.5, 0.9, k) for i, k in enumerate([0, 1, 2, 3, 2, 1])], center=53, vel=48)
    s.pattern(3, chords, [(0, 2.9, "B")], center=48, vel=66)
    s.pad(4, chords, 65, vel=42, bars=(8, 16))
    s.harmony_below(5, mel, chords, vel=52, bars=(8, 16))
    return s


# Short pieces, played once --------------------------------------------------------------------------

def short(name, bpm, programs):
    s = Song(name, bpm, bars=1, loop=False)
    for ch, (prog, vol, pan, rev) in enumerate(programs):
        if ch >= DRUMS:
            ch += 1
        s.instrument(ch, prog, vol, pan, rev)
    s.tail = 3.0
    return s


def right_answer_music():
    """A right answer: a quick rising trumpet call onto a bright C major chord."""
    s = short("m2521_103", 132, [(TRUMPET, 110, 64, 50), (BRASS, 100, 50, 50), (GLOCK, 80, 84, 60),
                                 (STRINGS, 95, 70, 60), (TIMPANI, 100, 64, 40)])
    for i, p in enumerate(["C5", "E5", "G5"]):
        s.note(i * 0.25, 0.22, 0, pitch(p), 96, humanize=False)
    s.note(0.75, 2.4, 0, pitch("C6"), 104, humanize=False)
    for p in ["C4", "E4", "G4", "C5"]:
        s.note(0.75, 2.4, 1, pitch(p), 92, humanize=False)
    for i, p in enumerate(["G5", "C6", "E6", "G6"]):
        s.note(0.75 + i * 0.25, 1.5, 2, pitch(p), 84 - i * 4, humanize=False)
    for p in ["C3", "G3", "C4", "E4", "G4"]:
        s.note(0.75, 2.4, 3, pitch(p), 86, humanize=False)
    s.note(0.75, 1.5, 4, pitch("C3"), 105, humanize=False)
    s.note(0.75, 2.0, DRUMS, CRASH, 70, humanize=False)
    return s


def wrong_answer_music():
    """A wrong answer: a soft, kindly 'oh dear', clarinet and bassoon sinking to C minor."""
    s = short("wronganswermusic", 112, [(CLARINET, 100, 60, 50), (BASSOON, 95, 68, 50), (PIZZ, 100, 64, 50),
                                        (VIBES, 85, 64, 60)])
    for i, (hi, lo) in enumerate([("Bb4", "G3"), ("A4", "F#3"), ("Ab4", "F3")]):
        s.note(i * 0.6, 0.55, 0, pitch(hi), 84 - i * 4, humanize=False)
        s.note(i * 0.6, 0.55, 1, pitch(lo), 80 - i * 4, humanize=False)
    s.note(1.8, 2.4, 0, pitch("G4"), 72, humanize=False)
    s.note(1.8, 2.4, 1, pitch("Eb3"), 70, humanize=False)
    s.note(1.8, 1.0, 2, pitch("C3"), 90, humanize=False)
    s.note(1.8, 1.0, 2, pitch("C2"), 90, humanize=False)
    for p in ["C4", "Eb4", "G4"]:
        s.note(1.8, 2.4, 3, pitch(p), 60, humanize=False)
    return s


def level_up_music():
    """Level-up: a brass fanfare in B flat with timpani and cymbal."""
    s = short("m1328_52", 112, [(TRUMPET, 115, 64, 50), (BRASS, 105, 48, 50), (HORN, 100, 80, 50),
                                (STRINGS, 100, 64, 60), (TIMPANI, 105, 64, 40)])
    line = [(0, 1 / 3, "F4"), (1 / 3, 1 / 3, "F4"), (2 / 3, 1 / 3, "F4"), (1, 1, "Bb4"),
            (2, 1 / 3, "C5"), (7 / 3, 1 / 3, "C5"), (8 / 3, 1 / 3, "C5"), (3, 1, "D5"),
            (4, 0.5, "F5"), (4.5, 0.5, "D5"), (5, 3, "F5")]
    for t, d, p in line:
        s.note(t, d * 0.9, 0, pitch(p), 100 if d >= 1 else 90, humanize=False)
    for t, d, notes in [(1, 0.9, ["Bb3", "D4", "F4"]), (3, 0.9, ["C4", "F4", "A4"]),
                        (4, 0.9, ["D4", "F4", "Bb4"]), (5, 3, ["Bb3", "D4", "F4", "Bb4"])]:
        for p in notes:
            s.note(t, d, 1, pitch(p), 92, humanize=False)
    for t, d, p in [(0, 1, "F3"), (1, 1, "Bb3"), (2, 1, "A3"), (3, 1, "F3"), (4, 1, "Bb3"), (5, 3, "D4")]:
        s.note(t, d * 0.95, 2, pitch(p), 85, humanize=False)
    for p in ["Bb2", "F3", "Bb3", "D4", "F4", "Bb4"]:
        s.note(5, 3, 3, pitch(p), 88, humanize=False)
    s.note(1, 0.9, 4, pitch("Bb2"), 100, humanize=False)
    s.note(3, 0.9, 4, pitch("F2"), 100, humanize=False)
    for i in range(8):
        s.note(4 + i * 0.125, 0.12, 4, pitch("F2"), 60 + i * 6, humanize=False)
    s.note(5, 2, 4, pitch("Bb2"), 115, humanize=False)
    for i in range(8):
        s.note(4 + i * 0.125, 0.12, DRUMS, SNARE, 40 + i * 6, humanize=False)
    s.note(5, 2.5, DRUMS, CRASH, 92, humanize=False)
    return s


def horn_flourish():
    """A short bright horn flourish: level-up arrives, the free-gold wedge, reminders."""
    s = short("m1001_64", 150, [(TRUMPET, 110, 64, 50), (HORN, 110, 56, 50), (BRASS, 95, 72, 50),
                                (GLOCK, 75, 84, 60)])
    for i, p in enumerate(["C5", "F5", "A5"]):
        s.note(i * 0.25, 0.23, 0, pitch(p), 96, humanize=False)
        s.note(i * 0.25, 0.23, 1, pitch(p) - 12, 92, humanize=False)
    s.note(0.75, 1.6, 0, pitch("C6"), 104, humanize=False)
    s.note(0.75, 1.6, 1, pitch("C5"), 100, humanize=False)
    for p in ["F4", "A4", "C5"]:
        s.note(0.75, 1.6, 2, pitch(p), 90, humanize=False)
    for i, p in enumerate(["C6", "F6", "A6", "C7"]):
        s.note(0.75 + i * 0.125, 1.0, 3, pitch(p), 78 - i * 5, humanize=False)
    return s


def orchestra_hit():
    """A right answer, or the bolt: one orchestra stab with timpani and cymbal."""
    s = short("m1199_11", 120, [(ORCH_HIT, 120, 64, 40), (TIMPANI, 110, 64, 40), (STRINGS, 90, 64, 50)])
    for p in ["C3", "C4", "G4", "C5", "E5"]:
        s.note(0, 0.6, 0, pitch(p), 112, humanize=False)
    s.note(0, 1.5, 1, pitch("C3"), 118, humanize=False)
    for p in ["C3", "G3", "C4", "E4"]:
        s.note(0, 0.35, 2, pitch(p), 100, humanize=False)
    s.note(0, 1.5, DRUMS, CRASH, 82, humanize=False)
    s.tail = 2.0
    return s


def achievements_music():
    """The achievements screen, first piece: a brass and bell 'ta-da' in G."""
    s = short("rightanswermusic", 120, [(TRUMPET, 110, 64, 50), (BRASS, 100, 50, 50), (STRINGS, 95, 70, 60),
                                        (GLOCK, 80, 84, 60), (HARP, 95, 40, 60), (TIMPANI, 100, 64, 40)])
    for t, d, p in [(0, 1, "B4"), (1, 1, "C5"), (2, 1, "D5"), (3, 4, "G5")]:
        s.note(t, d * 0.92, 0, pitch(p), 98, humanize=False)
    for t, notes in [(0, ["G3", "B3", "D4"]), (1, ["G3", "C4", "E4"]), (2, ["F#3", "A3", "D4"]),
                     (3, ["G3", "B3", "D4", "G4"])]:
        for p in notes:
            s.note(t, 3.8 if t == 3 else 0.9, 1, pitch(p), 90, humanize=False)
            s.note(t, 3.8 if t == 3 else 0.95, 2, pitch(p) - 12, 80, humanize=False)
    for i, p in enumerate(["G5", "B5", "D6", "G6"]):
        s.note(3 + i * 0.25, 2, 3, pitch(p), 82 - 4 * i, humanize=False)
    scale = ["G3", "A3", "B3", "C4", "D4", "E4", "F#4", "G4", "A4", "B4", "C5", "D5", "E5", "F#5", "G5"]
    for i, p in enumerate(scale):
        s.note(2 + i / 15.0, 2.5, 4, pitch(p), 70 + i, humanize=False)
    s.note(0, 0.9, 5, pitch("G2"), 96, humanize=False)
    s.note(3, 2, 5, pitch("G2"), 110, humanize=False)
    s.note(3, 2.5, DRUMS, CRASH, 80, humanize=False)
    return s


def bonus_music():
    """The achievements screen, second piece: celesta and harp sparkle over strings, in G."""
    s = short("bonus", 100, [(CELESTA, 115, 64, 60), (SLOW_STRINGS, 95, 64, 70), (HARP, 95, 44, 60),
                             (VIBES, 85, 84, 60), (GLOCK, 70, 90, 60)])
    mel = [(0, .5, "G5"), (.5, .5, "A5"), (1, .5, "B5"), (1.5, .5, "D6"), (2, 1, "E6"), (3, 1, "D6"),
           (4, .5, "B5"), (4.5, .5, "D6"), (5, 3, "G6")]
    for t, d, p in mel:
        s.note(t, d, 0, pitch(p), 92, humanize=False)
        s.note(t, d, 3, pitch(p) - 12, 70, humanize=False)
    for t, d, notes in [(0, 2, ["G3", "B3", "D4", "G4"]), (2, 2, ["C4", "E4", "G4"]), (4, 1, ["D4", "F#4", "A4"]),
                        (5, 3, ["G3", "B3", "D4", "G4"])]:
        for p in notes:
            s.note(t, d * 0.98, 1, pitch(p), 78, humanize=False)
    arp = ["G3", "B3", "D4", "G4", "B4", "D5", "G5", "B5"]
    for i, p in enumerate(arp):
        s.note(i * 0.25, 1.5, 2, pitch(p), 64 + i * 2, humanize=False)
    arp2 = ["C4", "E4", "G4", "C5", "E5", "G5", "C6", "E6"]
    for i, p in enumerate(arp2):
        s.note(2 + i * 0.25, 1.5, 2, pitch(p), 64 + i * 2, humanize=False)
    for i, p in enumerate(arp + ["D6", "G6"]):
        s.note(5 + i / 10.0, 2.5, 2, pitch(p), 70 + i * 2, humanize=False)
    for i, p in enumerate(["D6", "G6", "B6", "D7"]):
        s.note(5 + i * 0.2, 2.0, 4, pitch(p), 70 - i * 5, humanize=False)
    return s


PIECES = [title_music, money_music, folk_game_music, piano_game_music, jig_game_music, gospel_game_music,
          calypso_game_music, woodwind_game_music, banjo_game_music, after_answer_music, bible_music,
          right_answer_music, wrong_answer_music, level_up_music, horn_flourish, orchestra_hit,
          achievements_music, bonus_music]

LOOP_PASSES = 3


def main(outdir):
    os.makedirs(outdir, exist_ok=True)
    manifest = {}
    for make in PIECES:
        song = make()
        passes = LOOP_PASSES if song.loop else 1
        path = os.path.join(outdir, song.name + ".mid")
        send = os.path.join(outdir, song.name + ".send.mid")
        song.write_midi(path, passes)
        song.write_midi(send, passes, send=True)
        manifest[song.name] = {
            "midi": path,
            "send_midi": send,
            "loop": song.loop,
            "lead_in": song.lead_in_seconds,
            "loop_seconds": song.loop_seconds,
            "tempo_us": song.tempo_us,
            "notes": len(song.notes),
        }
    with open(os.path.join(outdir, "manifest.json"), "w") as f:
        json.dump(manifest, f, indent=1, sort_keys=True)
    return manifest


if __name__ == "__main__":
    m = main(sys.argv[1] if len(sys.argv) > 1 else "build_midi")
    for name, info in m.items():
        kind = "loop %.2f s" % info["loop_seconds"] if info["loop"] else "once"
        print("%-18s %s, %d notes" % (name, kind, info["notes"]))

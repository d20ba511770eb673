"""Builds every sound and music file of the game into assets/sounds/.

  python3 build.py WORKDIR OUTDIR MIXDECODE

Music: compose.py writes MIDI, fluidsynth renders it dry with the General MIDI soundfont and sox adds the
reverb. Each loop is cut out of the middle of a three-fold rendering, and its first 50 ms are crossfaded
with what follows the cut, so the end runs on into the start. Each loop is encoded between copies of its
own edges, and the info tag tells decoders to drop them (lametag.py).
Effects: effects.py synthesizes them, sox adds room.
Levels: music to a common loudness, effects to a peak; lame encodes. MIXDECODE (SDL_mixer, as the game
loads it) decodes every MP3 again to check its length, its peak and, for loops, the seam.
"""

import array
import concurrent.futures as cf
import json
import math
import os
import sys

import compose
import effects
import lametag
from dsp import SR, db, loudness, peak, read_raw16_stereo, read_wav, run, write_wav16, write_wav_float

SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
MUSIC_LUFS = -17.0        # Loops, measured over the loop as it repeats
SHORT_LUFS = -15.0        # One-shot music: a little forward of the loops
PEAK_CEILING = -1.0       # dBFS, for the decoded MP3
PEAK_AIM = -1.3           # dBFS, what the gain aims for before checking the decoded file
CROSSFADE = 0.05          # seconds
PRE_ROLL = 0.003          # seconds of silence before each effect
LOOP_CONTEXT = 2304       # samples of wrap-around context each side of a loop (lame pads under 1728, so it fits)
MUSIC_REVERB = ["reverb", "-w", "60", "45", "85", "70", "12"]
REVERB_GAIN = 0.7
MUSIC_LAME = ["--cbr", "-b", "112", "-m", "j"]
EFFECT_LAME = ["--cbr", "-b", "80", "-m", "m"]
# One-shot music that is also played over other sounds gets a lower peak (dBFS).
SHORT_PEAK = {"m1199_11": -3.5}
# Hard limits on length (seconds) for the effects, after reverb.
EFFECT_MAX = {"newcrowd1": 4.0, "newcrowd2": 4.0, "newcrowdscream": 3.6}


def render(info, work, name):
    """Renders the dry mix and the reverb send, reverberates the send (sox's reverb does not modulate,
    so repetitions stay identical) and mixes the two."""
    parts = []
    for key in ("midi", "send_midi"):
        wav = os.path.join(work, "%s.%s.wav" % (name, key))
        run(["fluidsynth", "-ni", "-q", "-R", "0", "-C", "0", "-F", wav, "-T", "wav", "-O", "float",
             "-r", str(SR), "-g", "0.5", "-o", "synth.cpu-cores=1", SOUNDFONT, info[key]])
        parts.append(wav)
    wet = os.path.join(work, name + ".wet.wav")
    run(["sox", "-R", "-D", parts[1], "-e", "floating-point", "-b", "32", wet] + MUSIC_REVERB)
    _, dry = read_wav(parts[0])
    _, reverb = read_wav(wet)
    out = []
    for d, r in zip(dry, reverb):
        mixed = array.array("d", d)
        for i in range(min(len(d), len(r))):
            mixed[i] += r[i] * REVERB_GAIN
        out.append(mixed)
    return out


def cut_loop(chans, info):
    """One repetition out of the middle of the rendering, its start blended with what followed it."""
    n = int(round(info["loop_seconds"] * SR))
    start = int(round(info["lead_in"] * SR)) + n
    xf = int(CROSSFADE * SR)
    out = []
    mismatch = 0.0
    energy = 0.0
    for ch in chans:
        seg = ch[start:start + n]
        for i in range(xf):
            w = 0.5 - 0.5 * math.cos(math.pi * i / xf)
            after = ch[start + n + i]
            mismatch += (after - seg[i]) ** 2
            energy += seg[i] ** 2
            seg[i] = after * (1.0 - w) + seg[i] * w
        out.append(seg)
    # How far the rendering is from repeating exactly, where the cut is made (dB below the signal).
    diff_db = 10.0 * math.log10(mismatch / energy) if mismatch > 0 and energy > 0 else -200.0
    return out, diff_db


def trim_tail(chans, start, threshold_db=-60.0, fade_out=0.15, max_seconds=None):
    """From `start` to where the sound has died away below threshold_db of its peak, with a fade."""
    p = peak(chans) or 1.0
    limit = p * 10.0 ** (threshold_db / 20.0)
    end = start
    for ch in chans:
        for i in range(len(ch) - 1, start, -1):
            if abs(ch[i]) > limit:
                end = max(end, i)
                break
    end = min(len(chans[0]), end + int(0.02 * SR))
    if max_seconds:
        end = min(end, start + int(max_seconds * SR))
    out = []
    nf = int(fade_out * SR)
    ni = int(0.004 * SR)
    for ch in chans:
        seg = ch[start:end]
        for i in range(min(ni, len(seg))):
            seg[i] *= 0.5 - 0.5 * math.cos(math.pi * i / ni)
        for i in range(min(nf, len(seg))):
            seg[len(seg) - 1 - i] *= 0.5 - 0.5 * math.cos(math.pi * i / nf)
        seg[0] = 0.0
        seg[-1] = 0.0
        out.append(seg)
    return out


def encode_checked(name, chans, gain, lame_args, work, outdir, mixdecode, cyclic):
    """Encodes with the gain, decodes the MP3 as the game does, and lowers the gain until the decoded
    peak is under the ceiling. Returns the measurements of the decoded file."""
    wav = os.path.join(work, name + ".final.wav")
    mp3 = os.path.join(outdir, name + ".mp3")
    raw = os.path.join(work, name + ".decoded.raw")
    # A loop is encoded between copies of its own edges, which the tag then tells decoders to drop.
    context = LOOP_CONTEXT if cyclic else 0
    if context:
        encoded = [ch[-context:] + ch + ch[:context] for ch in chans]
    else:
        encoded = chans
    for _ in range(6):
        write_wav16(wav, encoded, gain)
        run(["lame", "--quiet", "--noreplaygain", "-q", "2", "--resample", "44.1"] + lame_args + [wav, mp3])
        if context:
            with open(mp3, "rb") as f:
                data = lametag.add_delay_padding(f.read(), context, context)
            with open(mp3, "wb") as f:
                f.write(data)
        run([mixdecode, mp3, raw])
        dec = read_raw16_stereo(raw)
        pk = db(peak(dec))
        if pk <= PEAK_CEILING:
            break
        gain *= 10.0 ** ((PEAK_CEILING - 0.15 - pk) / 20.0)
    else:
        raise RuntimeError(name + ": cannot bring the peak under the ceiling")
    # Compare with the source: same length, and how close the decoded samples are.
    source_len = len(chans[0])
    mono = len(chans) == 1
    ref = [chans[0], chans[0]] if mono else chans
    err = 0.0
    sig = 0.0
    for c in range(2):
        for a, b in zip(dec[c], ref[c]):
            err += (a - b * gain) ** 2
            sig += (b * gain) ** 2
    result = {
        "file": name + ".mp3",
        "bytes": os.path.getsize(mp3),
        "seconds": round(len(dec[0]) / SR, 3),
        "decoded_frames": len(dec[0]),
        "source_frames": source_len,
        "peak_dbfs": round(pk, 2),
        "lufs": round(loudness(dec if not mono else [dec[0]], cyclic=cyclic), 2),
        "codec_snr_db": round(10.0 * math.log10(sig / err), 1) if err > 0 else 200.0,
        "gain_db": round(db(gain), 2),
    }
    if cyclic:
        result.update(seam_report(dec))
        # Coding error at the loop's two edges against the error elsewhere: a seam the encoder handled
        # worse than the rest of the file would show here.
        w = 2048
        def err_db(lo, hi):
            e = s2 = 0.0
            for c in range(2):
                for i in range(lo, hi):
                    e += (dec[c][i] - ref[c][i] * gain) ** 2
                    s2 += (ref[c][i] * gain) ** 2
            return 10.0 * math.log10(e / s2) if e > 0 and s2 > 0 else -200.0
        mid = source_len // 2
        result["edge_error_db"] = [round(err_db(0, w), 1), round(err_db(source_len - w, source_len), 1),
                                   round(err_db(mid, mid + w), 1)]
    else:
        # The first 0.2 ms and the last 2 ms: a click would show as a level far above silence there.
        result["start_db"] = round(max(db(max(abs(v) for v in ch[:9])) for ch in dec), 1)
        result["end_db"] = round(max(db(max(abs(v) for v in ch[-88:])) for ch in dec), 1)
    return result


def seam_report(dec):
    """How the end of a decoded loop meets its start: the jump in slope at the seam against the file's
    own 99.9th percentile, and the level just before and after it (a gap would show as a drop)."""
    worst = 0.0
    levels = []
    for ch in dec:
        n = len(ch)
        d2 = sorted(abs(ch[(i + 1) % n] - 2.0 * ch[i] + ch[i - 1]) for i in range(0, n, 7))
        p999 = d2[int(len(d2) * 0.999)] or 1e-9
        seam = max(abs(ch[(i + 1) % n] - 2.0 * ch[i % n] + ch[(i - 1) % n]) for i in (n - 1, 0))
        worst = max(worst, seam / p999)
        w = int(0.01 * SR)
        before = math.sqrt(sum(v * v for v in ch[n - w:]) / w)
        after = math.sqrt(sum(v * v for v in ch[:w]) / w)
        levels.append((db(before), db(after)))
    return {
        "seam_vs_p999": round(worst, 2),
        "seam_rms_before_after_db": [[round(a, 1), round(b, 1)] for a, b in levels],
    }


def build_music(name, info, work, outdir, mixdecode):
    chans = render(info, work, name)
    if info["loop"]:
        chans, diff_db = cut_loop(chans, info)
        lufs = loudness(chans, cyclic=True)
        target = MUSIC_LUFS
    else:
        lead = int(round(info["lead_in"] * SR)) - int(0.005 * SR)
        chans = trim_tail(chans, lead)
        diff_db = None
        lufs = loudness(chans)
        target = SHORT_LUFS
    pk = db(peak(chans))
    gain_db = min(target - lufs, SHORT_PEAK.get(name, PEAK_AIM) - pk)
    result = encode_checked(name, chans, 10.0 ** (gain_db / 20.0), MUSIC_LAME, work, outdir, mixdecode,
                            cyclic=info["loop"])
    result["kind"] = "music loop" if info["loop"] else "music once"
    if info["loop"]:
        result["loop_seconds"] = round(info["loop_seconds"], 3)
        result["repeat_mismatch_db"] = round(diff_db, 1)
    return result


def build_effect(name, work, outdir, mixdecode):
    recipe, peak_db, sox_fx = effects.RECIPES[name]
    x = recipe()
    p = max(abs(v) for v in x) or 1.0
    dry = os.path.join(work, name + ".dry.wav")
    write_wav_float(dry, [[v / p * 0.5 for v in x]])
    if sox_fx:
        wet = os.path.join(work, name + ".wet.wav")
        run(["sox", "-R", "-D", dry, "-e", "floating-point", "-b", "32", wet] + sox_fx)
        _, chans = read_wav(wet)
        chans = trim_tail(chans, 0, threshold_db=-55.0, fade_out=0.06,
                          max_seconds=EFFECT_MAX.get(name, len(x) / SR + 0.4))
    else:
        _, chans = read_wav(dry)
    # A few milliseconds of silence first: the encoder's pre-echo then falls there, not on the attack.
    chans = [array.array("d", bytes(8 * int(PRE_ROLL * SR))) + ch for ch in chans]
    gain = 10.0 ** (peak_db / 20.0) / (peak(chans) or 1.0)
    result = encode_checked(name, chans, gain, EFFECT_LAME, work, outdir, mixdecode, cyclic=False)
    result["kind"] = "effect"
    return result


def main(work, outdir, mixdecode):
    os.makedirs(work, exist_ok=True)
    os.makedirs(outdir, exist_ok=True)
    manifest = compose.main(os.path.join(work, "midi"))
    jobs = {}
    workers = max(1, min(12, os.cpu_count() or 1))
    with cf.ProcessPoolExecutor(max_workers=workers) as pool:
        for name, info in manifest.items():
            jobs[name] = pool.submit(build_music, name, info, work, outdir, mixdecode)
        for name in effects.RECIPES:
            jobs[name] = pool.submit(build_effect, name, work, outdir, mixdecode)
        results = {name: job.result() for name, job in jobs.items()}
    with open(os.path.join(work, "report.json"), "w") as f:
        json.dump(results, f, indent=1, sort_keys=True)
    return results


def table(results):
    lines = ["%-20s %-11s %7s %8s %8s %7s %6s  %s" % ("file", "kind", "seconds", "peak dB", "LUFS", "KiB",
                                                       "SNR", "loop check")]
    total = 0
    for name in sorted(results, key=lambda n: (results[n]["kind"], n)):
        r = results[name]
        total += r["bytes"]
        check = ""
        if "seam_vs_p999" in r:
            check = "seam %.2f of p99.9 slope jump, repeat mismatch %.0f dB, coding error start/end/mid %s dB, frames %s" % (
                r["seam_vs_p999"], r["repeat_mismatch_db"], "/".join("%.0f" % v for v in r["edge_error_db"]),
                "equal" if r["decoded_frames"] == r["source_frames"] else "DIFFER")
        else:
            check = "start %.0f dBFS, end %.0f dBFS, frames %s" % (
                r["start_db"], r["end_db"], "equal" if r["decoded_frames"] == r["source_frames"] else "DIFFER")
        lines.append("%-20s %-11s %7.2f %8.2f %8.2f %7.1f %6.1f  %s" % (
            r["file"], r["kind"], r["seconds"], r["peak_dbfs"], r["lufs"], r["bytes"] / 1024.0,
            r["codec_snr_db"], check))
    lines.append("total %.2f MiB in %d files" % (total / 1048576.0, len(results)))
    return "\n".join(lines)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    res = main(sys.argv[1], sys.argv[2], sys.argv[3])
    text = table(res)
    print(text)
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "levels.txt"), "w") as f:
        f.write(text + "\n")

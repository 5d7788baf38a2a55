#!/usr/bin/python3
"""Makes a mixed set of tagged MP3 files for bench_frames.

    /usr/bin/python3 bench/frames_set.py DIR

Byte-by-byte shapes (repeated ids, ids outside the table, plain sizes in a
version-4 tag, footers, unsynchronisation, version 2.2, and a few broken
tags), files tagged by lame and ffmpeg, and files tagged by mutagen in the
shapes players and library managers leave. Needs sox, lame, ffmpeg and
python3-mutagen (Debian's); what is missing is left out, with a note.
"""
import os
import shutil
import struct
import subprocess
import sys


def syncsafe(n):
    return bytes([(n >> 21) & 127, (n >> 14) & 127, (n >> 7) & 127, n & 127])


def f3(fid, body, flags=b"\0\0"):
    return fid.encode() + struct.pack(">I", len(body)) + flags + body


def f4(fid, body, flags=b"\0\0"):
    return fid.encode() + syncsafe(len(body)) + flags + body


def f2(fid, body):
    return fid.encode() + struct.pack(">I", len(body))[1:] + body


def tag(version, flags, frames, padding):
    return b"ID3" + bytes([version, 0, flags]) + syncsafe(len(frames) + padding) + frames + bytes(padding)


def text(s):
    return b"\0" + s.encode("latin-1")


def comm(lang, desc, s):
    return b"\0" + lang.encode() + desc.encode() + b"\0" + s.encode()


def unsync(data):
    out = bytearray()
    for i, c in enumerate(data):
        out.append(c)
        if c == 0xFF and (i + 1 == len(data) or data[i + 1] >= 0xE0 or data[i + 1] == 0):
            out.append(0)
    return bytes(out)


MPEG = (b"\xff\xfb\x90\x64" + bytes(range(1, 256)) + bytes(158)) * 40
V1 = (b"TAG" + b"Version one title").ljust(127, b"\0") + b"\x0c"


def byte_shapes():
    pic = lambda t, fill: b"\0image/jpeg\0" + bytes([t]) + b"cover\0\xff\xd8\xff\xe0" + bytes([fill]) * 200
    title3 = f3("TIT2", text("Old Title"))
    title4 = f4("TIT2", text("Old Title"))
    shapes = {
        "txxx": title3 + b"".join(f3("TXXX", text(k) + b"\0" + v.encode())
                                  for k, v in (("replaygain_track_gain", "-6 dB"), ("replaygain_track_peak", "0.9"),
                                               ("MusicBrainz Album Id", "x"))),
        "comm": title3 + f3("COMM", comm("eng", "iTunNORM", " 0000031C")) + f3("COMM", comm("eng", "", "Mine"))
                + f3("COMM", comm("deu", "", "Meins")),
        "apic": title3 + f3("APIC", pic(3, 1)) + f3("APIC", pic(4, 2)),
        "priv": title3 + b"".join(f3("PRIV", o.encode() + b"\0" + bytes(16)) for o in ("A", "B", "C")),
        "popm": title3 + f3("POPM", b"a@b\0\xc4\0\0\0\x07") + f3("POPM", b"WMP\0\xff"),
        "ufid-geob": title3 + f3("UFID", b"http://musicbrainz.org\0id") + f3("GEOB", b"\0text/plain\0a\0d\0x"),
        "unknown": title3 + f3("TCMP", text("1")) + f3("TSO2", text("B")) + f3("PCST", bytes(4))
                   + f3("XYZ1", b"made up"),
    }
    files = {}
    for name, frames in shapes.items():
        for padding in (0, 100, 3000):
            for version in (3, 4):
                body = frames if version == 3 else frames.replace(b"", b"")  # same bytes: sizes < 128 agree
                files["bytes-%s-v%d-pad%d.mp3" % (name, version, padding)] = tag(version, 0, body, padding) + MPEG + V1
    plain_pic = bytearray(b"\0image/png\0\x03\0" + bytes([0x5A]) * 243)
    plain_pic[128] = 0
    files["bytes-v4-plain-sizes.mp3"] = tag(4, 0, title4 + f3("APIC", bytes(plain_pic)) + f3("TPE1", text("A"))
                                            + f3("TALB", text("B")), 20) + MPEG
    frames = title4 + f4("TPE1", text("Footer"))
    head = bytes([4, 0, 0x10]) + syncsafe(len(frames))
    files["bytes-v4-footer.mp3"] = b"ID3" + head + frames + b"3DI" + head + MPEG + V1
    frames = title3 + f3("APIC", pic(3, 0xFF)) + f3("TPE1", text("U"))
    files["bytes-v3-unsync.mp3"] = tag(3, 0x80, unsync(frames), 20) + MPEG
    files["bytes-v4-unsync-frame.mp3"] = tag(4, 0, title4 + f4("APIC", unsync(pic(4, 0xFF)), b"\0\x02"), 20) + MPEG
    v22 = (f2("TT2", text("Old")) + f2("TP1", text("A")) + f2("TAL", text("B")) + f2("TYE", text("1999"))
           + f2("COM", comm("eng", "", "c")) + f2("PIC", b"\0JPG\x03\0\xff\xd8" + bytes(50)) + f2("TCP", text("1")))
    files["bytes-v22.mp3"] = tag(2, 0, v22, 40) + MPEG + V1
    # Broken tags: bytes after the frames, a frame larger than the tag, a
    # version 2.2 frame version 2.3 has no frame for.
    files["broken-junk-after-frames.mp3"] = tag(3, 0, title3 + bytes(4) + b"junkjunk", 30) + MPEG
    files["broken-frame-too-large.mp3"] = tag(3, 0, title3 + b"TALB" + struct.pack(">I", 500) + b"\0\0\0x", 0) + MPEG
    files["broken-v22-crm.mp3"] = tag(2, 0, f2("TT2", text("Old")) + f2("CRM", b"owner\0xx"), 20) + MPEG
    return files


def run(args):
    return subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, data in byte_shapes().items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)

    wav = os.path.join(out, "tone.wav.tmp")
    if not (shutil.which("sox") and run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "-t", "wav", wav,
                                         "synth", "1", "sine", "440"])):
        print("sox missing: only the byte-by-byte shapes")
        return
    if shutil.which("lame"):
        lame_sets = [
            ["--add-id3v2"], ["--id3v2-only"], ["--id3v2-only", "--pad-id3v2-size", "0"],
            ["--id3v2-only", "--pad-id3v2-size", "5000"], ["--id3v2-utf16"], ["--id3v2-latin1", "--add-id3v2"],
            ["--add-id3v2", "--tv", "TXXX=one=1", "--tv", "TXXX=two=2"],
            ["--add-id3v2", "--tv", "TCMP=1", "--tv", "TSO2=Sort"],
            ["--add-id3v2", "--tc", "A comment", "--tv", "COMM=eng:iTunNORM=0000"],
            ["--add-id3v2", "--tv", "WXXX=shop=http://a.example", "--tv", "TPE2=Band"],
        ]
        for i, extra in enumerate(lame_sets):
            run(["lame", "--quiet", "--tt", "Old Title", "--ta", "Artist", "--tl", "Album", "--ty", "2001",
                 "--tn", "3/12", "--tg", "Rock"] + extra + [wav, os.path.join(out, "lame-%02d.mp3" % i)])
    if shutil.which("ffmpeg"):
        meta_sets = [
            ["title=Old Title", "artist=Artist"],
            ["title=Old Title", "album_artist=Band", "comment=C", "genre=Rock", "date=2001"],
            ["title=Old Title", "replaygain_track_gain=-6 dB", "replaygain_track_peak=0.9", "CUSTOM=x"],
            ["title=Caf\u00e9", "artist=\u00c9l\u00e8ve", "composer=Someone", "copyright=(c)", "encoded_by=E"],
            ["title=Old Title", "disc=1/2", "track=4/9", "publisher=P", "language=eng"],
        ]
        for version in (3, 4):
            for i, meta in enumerate(meta_sets):
                args = ["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", wav, "-c:a", "libmp3lame"]
                for m in meta:
                    args += ["-metadata", m]
                args += ["-id3v2_version", str(version), "-write_id3v1", str(i % 2),
                         os.path.join(out, "ffmpeg-v%d-%d.mp3" % (version, i))]
                run(args)
    try:
        from mutagen.id3 import (ID3, TIT2, TPE1, TALB, TXXX, COMM, APIC, PRIV, POPM, UFID, GEOB, USLT, WXXX,
                                 TCMP, TSO2, PCST, TDRC, TYER, TPE2, TCON, TRCK)
    except ImportError:
        print("mutagen missing: no mutagen-tagged files")
        return
    plain = os.path.join(out, "plain.tmp")
    if not run(["lame", "--quiet", wav, plain]):
        return
    shapes = {
        "txxx": lambda t: [t.add(TXXX(encoding=1, desc="k%d" % i, text=["v%d" % i])) for i in range(6)],
        "comm": lambda t: [t.add(COMM(encoding=e, lang=l, desc=d, text=[s])) for e, l, d, s in
                           ((0, "eng", "iTunNORM", " 0000"), (1, "eng", "", "Mine"), (0, "deu", "", "Meins"),
                            (0, "eng", "iTunSMPB", " 00000000"))],
        "apic": lambda t: [t.add(APIC(encoding=0, mime="image/jpeg", type=ty, desc=d, data=b"\xff\xd8" + bytes(900)))
                           for ty, d in ((3, "front"), (4, "back"))],
        "priv": lambda t: [t.add(PRIV(owner=o, data=bytes(range(16)))) for o in ("WM/A", "WM/B", "WM/C")],
        "popm": lambda t: [t.add(POPM(email=e, rating=r, count=c)) for e, r, c in (("a@b", 196, 3), ("c@d", 64, 0))],
        "ufid-geob-uslt": lambda t: [t.add(UFID(owner="http://musicbrainz.org", data=b"id")),
                                     t.add(GEOB(encoding=0, mime="x/y", filename="f", desc="d", data=b"data")),
                                     t.add(USLT(encoding=1, lang="eng", desc="", text="words"))],
        "unknown": lambda t: [t.add(TCMP(encoding=0, text=["1"])), t.add(TSO2(encoding=0, text=["S"])),
                              t.add(PCST(value=0)), t.add(TPE2(encoding=0, text=["Band"]))],
        "wxxx": lambda t: [t.add(WXXX(encoding=0, desc=d, url=u)) for d, u in (("shop", "http://a"), ("", "http://b"))],
    }
    for version in (3, 4):
        for name, add in shapes.items():
            for padding in (0, 1024):
                path = os.path.join(out, "mutagen-v%d-%s-pad%d.mp3" % (version, name, padding))
                shutil.copyfile(plain, path)
                t = ID3()
                t.add(TIT2(encoding=1, text=["Old Title"]))
                t.add(TPE1(encoding=0, text=["Artist"]))
                t.add(TALB(encoding=0, text=["Album"]))
                t.add(TCON(encoding=0, text=["Rock"]))
                t.add(TRCK(encoding=0, text=["3"]))
                t.add(TYER(encoding=0, text=["2001"]) if version == 3 else TDRC(encoding=0, text=["2001"]))
                add(t)
                t.save(path, v2_version=version, v1=2 if padding else 0, padding=lambda info, p=padding: p)
    os.remove(plain)
    os.remove(wav)


if __name__ == "__main__":
    main()

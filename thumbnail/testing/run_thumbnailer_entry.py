#!/usr/bin/env python3
"""Reads a freedesktop entry's Exec line the way a desktop does, and runs a
.thumbnailer entry with it.

    run_thumbnailer_entry.py ENTRY SIZE INPUT OUTPUT
        runs the Exec line of [Thumbnailer Entry] with %s, %i, %o and %u
        expanded; exits with the program's status.
    run_thumbnailer_entry.py --argv FILE GROUP
        prints the words of GROUP's Exec line, one a line, with %% made %
        and other field codes dropped.

The value is read with the key file's escapes; the words are split as
GLib's g_shell_parse_argv splits them (what desktops use): single quotes
keep everything, double quotes take \\ before " \\ ` $ and newline, a
backslash outside quotes escapes any character.
"""
import pathlib
import subprocess
import sys


def key_file_value(raw):
    out, i = [], 0
    while i < len(raw):
        c = raw[i]
        if c == "\\" and i + 1 < len(raw):
            nxt = raw[i + 1]
            out.append({"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}.get(nxt, "\\" + nxt))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def shell_words(text):
    words, word, i, in_word = [], [], 0, False
    while i < len(text):
        c = text[i]
        if c in " \t\n":
            if in_word:
                words.append("".join(word))
                word, in_word = [], False
            i += 1
            continue
        in_word = True
        if c == "'":
            end = text.index("'", i + 1)
            word.append(text[i + 1:end])
            i = end + 1
        elif c == '"':
            i += 1
            while text[i] != '"':
                if text[i] == "\\" and text[i + 1] in '"\\`$\n':
                    word.append(text[i + 1])
                    i += 2
                else:
                    word.append(text[i])
                    i += 1
            i += 1
        elif c == "\\":
            word.append(text[i + 1])
            i += 2
        else:
            word.append(c)
            i += 1
    if in_word:
        words.append("".join(word))
    return words


def exec_words(path, group):
    section = None
    for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        if line.startswith("["):
            section = line.strip()
        elif section == "[" + group + "]" and line.startswith("Exec="):
            return shell_words(key_file_value(line[len("Exec="):]))
    sys.exit("no Exec line")


def expand(word, codes):
    out, i = [], 0
    while i < len(word):
        if word[i] == "%" and i + 1 < len(word):
            out.append(codes.get(word[i + 1], ""))
            i += 2
        else:
            out.append(word[i])
            i += 1
    return "".join(out)


def main():
    if sys.argv[1] == "--argv":
        for word in exec_words(sys.argv[2], sys.argv[3]):
            if word.startswith("%") and len(word) == 2 and word != "%%":
                continue
            print(expand(word, {"%": "%"}))
        return
    entry, size, infile, outfile = sys.argv[1:5]
    codes = {"s": size, "i": infile, "o": outfile, "u": pathlib.Path(infile).absolute().as_uri(), "%": "%"}
    argv = [expand(w, codes) for w in exec_words(entry, "Thumbnailer Entry")]
    sys.exit(subprocess.run(argv).returncode)


if __name__ == "__main__":
    main()

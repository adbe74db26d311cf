#!/usr/bin/env python3
"""Packs the program's fixed texts by byte pairs into src/replies/packed_texts.h.

The texts, in this order of their numbers: the screens' texts of
src/app/screen_texts.h, all but those that the DOS start-up shows before any
packed text can be unpacked (KEEP_PLAIN); the keyword rules' replies (the
kXxxReply texts of src/replies/keyword_rules.cpp, in the order written); and
the reply pool's lines (the ReplyPool table of src/replies/reply_pool.cpp, in
index order).

Byte-pair encoding: the most frequent pair of adjacent symbols (never across
two texts) becomes a new symbol while a pair occurs at least three times, up to
159 symbols (0x80-0xFF, then 0x01-0x1F), nested at most 23 deep; printable
ASCII stands for itself, a byte of 0x80 or more takes a slot of its own whose
first half is 0, and symbol 0 ends a text. The symbols are then written as a
canonical Huffman code, the most frequent in the fewest bits. See
src/replies/text_packing.h for the unpacking.

usage: pack_texts.py [--check]   (--check: fail if the header is not up to date)
"""
import heapq
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
POOL_SOURCE = os.path.join(ROOT, "src", "replies", "reply_pool.cpp")
RULES_SOURCE = os.path.join(ROOT, "src", "replies", "keyword_rules.cpp")
SCREENS_SOURCE = os.path.join(ROOT, "src", "app", "screen_texts.h")
HEADER = os.path.join(ROOT, "src", "replies", "packed_texts.h")
POOL_SIZE = 202
MAX_DEPTH = 23
SLOTS = 160
END = 0
MAX_CODE_BITS = 15
STRIDE = 32  # the bit where every 32nd text begins is kept, so that a text is found quickly
# Shown by the DOS start-up's 8086 code straight from the table (and by the
# title screen from there too), and the end word, which is compared as it stands.
KEEP_PLAIN = {"kTitleLine", "kCreditLine", "kWelcomeLine", "kProcessorLineStart", "kProcessorLineEnd", "kEndWord"}
LITERAL = r'"((?:[^"\\]|\\.)*)"'
# Unpacked in every turn of the conversation, the first right after the picture.
TURN_TEXTS = ("kGreeting", "kBlankingText")


def unescape(literal):
    out = bytearray()
    i = 0
    while i < len(literal):
        c = literal[i]
        if c != "\\":
            out.append(ord(c))
            i += 1
        elif literal[i + 1] == "x":
            m = re.match(r"[0-9A-Fa-f]+", literal[i + 2:])
            out.append(int(m.group(0), 16))
            i += 2 + len(m.group(0))
        else:
            out.append(ord(literal[i + 1]))
            i += 2
    return bytes(out)


def pool_lines():
    text = open(POOL_SOURCE, encoding="latin-1").read()
    table = text[text.index("ReplyPool[kPoolSize] = {"):]
    table = table[:table.index("};")]
    lines = [unescape(literal) for literal in re.findall(r'text::ref\(' + LITERAL + r'\)', table)]
    assert len(lines) == POOL_SIZE, len(lines)
    return lines


def keyword_replies():
    text = open(RULES_SOURCE, encoding="latin-1").read()
    return [(name, unescape(literal))
            for name, literal in re.findall(r'constexpr TextRef (k\w+Reply) = text::ref\(' + LITERAL + r'\);', text)]


def screen_texts():
    """(name, [texts]) in the order written: one text, or an array's rows."""
    text = open(SCREENS_SOURCE, encoding="latin-1").read()
    found = []
    for m in re.finditer(r'inline constexpr TextRef (k\w+)(\[\])?\s*=\s*(\{.*?\};|text::ref\(.*?\);)', text, re.S):
        texts = [unescape(literal) for literal in re.findall(r'text::ref\(\s*' + LITERAL + r'\)', m.group(3))]
        found.append((m.group(1), texts))
    return found


def pair_symbol(n):
    return 0x80 + n if n < 128 else n - 127


def is_literal(b):
    return 0x20 <= b <= 0x7E


def pack(texts):
    pairs, depth, made = {}, {}, 0
    # Every byte outside printable ASCII gets a slot first.
    escapes = sorted({b for t in texts for b in t if not is_literal(b)})
    assert all(b >= 0x80 for b in escapes), escapes
    escape_symbol = {}
    for b in escapes:
        escape_symbol[b] = pair_symbol(made)
        pairs[escape_symbol[b]], depth[escape_symbol[b]] = (0, b), 1
        made += 1
    work = []
    for t in texts:
        work.extend(escape_symbol.get(b, b) for b in t)
        work.append(END)
    while made < SLOTS - 1:
        counts = {}
        for a, b in zip(work, work[1:]):
            if a != END and b != END:
                counts[(a, b)] = counts.get((a, b), 0) + 1
        if not counts:
            break
        (a, b), count = max(counts.items(), key=lambda item: (item[1], -item[0][0], -item[0][1]))
        level = 1 + max(depth.get(a, 0), depth.get(b, 0))
        if count < 3 or level > MAX_DEPTH:
            break
        symbol = pair_symbol(made)
        made += 1
        pairs[symbol], depth[symbol] = (a, b), level
        out, i = [], 0
        while i < len(work):
            if i + 1 < len(work) and work[i] == a and work[i + 1] == b:
                out.append(symbol)
                i += 2
            else:
                out.append(work[i])
                i += 1
        work = out
    return pairs, work


def code_lengths(symbols):
    """Huffman code lengths of the symbols by their counts; ties go by symbol."""
    counts = {}
    for s in symbols:
        counts[s] = counts.get(s, 0) + 1
    heap = [(count, s, [s]) for s, count in sorted(counts.items())]
    heapq.heapify(heap)
    lengths = {s: 0 for s in counts}
    made = 256
    while len(heap) > 1:
        a, b = heapq.heappop(heap), heapq.heappop(heap)
        for s in a[2] + b[2]:
            lengths[s] += 1
        heapq.heappush(heap, (a[0] + b[0], made, a[2] + b[2]))
        made += 1
    assert max(lengths.values()) <= MAX_CODE_BITS, lengths
    return lengths


def huffman(symbols):
    """The code's tables (symbols per length, the symbols in code order) and the bits."""
    lengths = code_lengths(symbols)
    order = sorted(lengths, key=lambda s: (lengths[s], s))
    per_length = [0] * (MAX_CODE_BITS + 1)
    codes, code, previous = {}, 0, 0
    for s in order:
        code <<= lengths[s] - previous
        previous = lengths[s]
        codes[s] = code
        code += 1
        per_length[lengths[s]] += 1
    bits, starts, texts = "", [], 0
    for s in symbols:
        if texts % STRIDE == 0 and (not starts or len(starts) * STRIDE == texts):
            starts.append(len(bits))
        bits += format(codes[s], "0%db" % lengths[s])
        if s == END:
            texts += 1
    bits += "0" * (-len(bits) % 8)
    assert len(bits) < 0x10000
    data = [int(bits[i:i + 8], 2) for i in range(0, len(bits), 8)]
    return per_length, order, data, starts


def decoded(per_length, order, data):
    """The symbols back from the bits, as the program reads them."""
    bits = "".join(format(b, "08b") for b in data)
    at, out = 0, []
    while at < len(bits):
        code = first = index = 0
        for length in range(1, MAX_CODE_BITS + 1):
            if at >= len(bits):
                return out
            code |= int(bits[at])
            at += 1
            count = per_length[length]
            if code - first < count:
                out.append(order[index + code - first])
                break
            index += count
            first = (first + count) << 1
            code <<= 1
        else:
            return out
    return out


def unpack(pairs, data, index):
    at = 0
    for _ in range(index):
        at = data.index(END, at) + 1
    out, stack = [], list(reversed(data[at:data.index(END, at)]))
    while stack:
        s = stack.pop()
        if is_literal(s):
            out.append(s)
        elif pairs[s][0] == 0:
            out.append(pairs[s][1])
        else:
            stack.extend(reversed(pairs[s]))
    return bytes(out)


def rows(values, per_row=16):
    return "\n".join("    " + ", ".join(values[i:i + per_row]) + "," for i in range(0, len(values), per_row))


def header():
    # A text is found by reading the code from the start of its stride: the
    # texts of every turn come first (the greeting at a stride's start, so
    # that nothing is read before it), then the other screens' texts, since a
    # screen writes many of them, then the replies.
    texts, names = [], []
    screens = screen_texts()
    screens.sort(key=lambda named: named[0] not in TURN_TEXTS)
    for name, group in screens:
        if name in KEEP_PLAIN:
            continue
        names.append((name, len(texts), len(group)))
        texts.extend(group)
    replies = keyword_replies()
    names.append(("kFirstKeywordReply", len(texts), len(replies)))
    texts.extend(t for _, t in replies)
    names.append(("kFirstPoolLine", len(texts), POOL_SIZE))
    texts.extend(pool_lines())
    assert len(texts) <= 256, len(texts)
    pairs, data = pack(texts)
    for i, t in enumerate(texts):
        assert unpack(pairs, data, i) == t, (i, t)
    per_length, order, bits, starts = huffman(data)
    assert decoded(per_length, order, bits)[:len(data)] == data
    slots = [(0, 0)] * SLOTS
    for symbol, pair in pairs.items():
        slots[symbol ^ 0x80] = pair
    print(f"{len(texts)} texts of {sum(len(t) for t in texts)} bytes packed into {len(data)} symbols, "
          f"with {len(pairs)} pair symbols; {len(bits)} bytes as their code")
    numbers = "\n".join(f"inline constexpr uint8_t {name} = {first};" + (f"  // {count} texts" if count > 1 else "")
                        for name, first, count in names)
    return f"""\
// Generated by tools/replies/pack_texts.py from the ReplyPool table in
// reply_pool.cpp, the replies of keyword_rules.cpp and the screens' texts of
// app/screen_texts.h; do not edit. After changing one of those texts, run the
// script again (the unit tests of the packed texts and the test
// packed_texts_current fail until then).
#pragma once

#include <stdint.h>

#include "replies/text_packing.h"

namespace texts {{

// The number of each text (of an array's first row, the rest following it).
{numbers}
inline constexpr uint16_t kTextCount = {len(texts)};

inline constexpr uint8_t kPairs[packing::kPairSlots][2] = {{
{rows(["{0x%02X, 0x%02X}" % p for p in slots], 6)}
}};

// The code: how many symbols have a code of each length (from 0 bits on), and
// the symbols in the order of their codes.
inline constexpr uint8_t kCodesOfLength[packing::kMaxCodeBits + 1] = {{
{rows([str(n) for n in per_length], 16)}
}};
inline constexpr uint8_t kSymbolsInCodeOrder[{len(order)}] = {{
{rows(["0x%02X" % s for s in order], 12)}
}};

// The bit at which texts 0, {STRIDE}, {2 * STRIDE}... begin.
inline constexpr uint8_t kTextsPerStart = {STRIDE};
inline constexpr uint16_t kBitStarts[{len(starts)}] = {{
{rows([str(b) for b in starts], 12)}
}};

// The texts' symbols in that code, the first bit of each byte first.
inline constexpr uint8_t kBits[{len(bits)}] = {{
{rows(["0x%02X" % b for b in bits], 12)}
}};

}}  // namespace texts
"""


def main():
    text = header()
    if "--check" in sys.argv:
        current = open(HEADER).read() if os.path.exists(HEADER) else ""
        if current != text:
            sys.exit("src/replies/packed_texts.h is out of date: run tools/replies/pack_texts.py")
        return
    with open(HEADER, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()

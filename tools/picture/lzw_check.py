"""A strict reading of LZW code bytes the way the program's decoder reads them,
used to check what our encoder writes: it gives the pixels and says how the
codes used the table."""


class StreamReport:
    def __init__(self):
        self.pixels = bytearray()
        self.ending = None          # "end code", "invalid code" or "data exhausted"
        self.highest_next_free = 0  # the most table entries in use at once
        self.code_above_next_free = False
        self.clears = 0
        self.next_free_at_clears = []  # the decoder's next free entry at each clear but a leading one


def read_codes(code_bytes, min_code_size=8):
    """Decodes `code_bytes` (sub-block framing already removed). A code whose
    last bit is the data's last bit is treated as not there, as the program's
    reader keeps that bit in reserve for a refill that never comes."""
    report = StreamReport()
    clear = 1 << min_code_size
    end = clear + 1
    total_bits = len(code_bytes) * 8
    value = int.from_bytes(code_bytes, "little")
    prefix = [0] * 4096
    suffix = [0] * 4096
    pos = 0
    width = min_code_size + 1
    next_free = clear + 2
    previous = None
    previous_first = 0
    while True:
        if pos + width >= total_bits:
            report.ending = "data exhausted"
            break
        code = (value >> pos) & ((1 << width) - 1)
        pos += width
        if code == clear:
            report.clears += 1
            if previous is not None:
                report.next_free_at_clears.append(next_free)
            width = min_code_size + 1
            next_free = clear + 2
            previous = None
            continue
        if code == end:
            report.ending = "end code"
            break
        string = []
        if code < next_free:
            k = code
        else:
            if code > next_free:
                report.code_above_next_free = True
            string.append(previous_first)
            k = previous if previous is not None else 0xFFFF
        bad = False
        while k >= clear:
            if k >= next_free:
                bad = True
                break
            string.append(suffix[k])
            k = prefix[k]
        if bad:
            report.ending = "invalid code"
            break
        previous_first = k
        string.append(k & 0xFF)
        if previous is not None and next_free <= 4095:
            suffix[next_free] = k
            prefix[next_free] = previous
            next_free += 1
            report.highest_next_free = max(report.highest_next_free, next_free)
            if next_free >= (1 << width) and width < 12:
                width += 1
        previous = code
        string.reverse()
        report.pixels += bytes(string)
    return report


def gif_code_bytes(stream, header_bytes):
    """The code bytes of the image data that starts at `header_bytes` (the
    minimum code size byte), with the sub-block length bytes taken out, and
    the offset just behind the block terminator."""
    pos = header_bytes + 1
    out = bytearray()
    while True:
        length = stream[pos]
        pos += 1
        if length == 0:
            return bytes(out), pos
        out += stream[pos:pos + length]
        pos += length

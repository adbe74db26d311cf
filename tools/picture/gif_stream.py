"""Our GIF stream writer: one 320x200-style image with a full global colour
table, no extension block, LZW codes packed least significant bit first.

The LZW side keeps a mirror of what the program's decoder holds (its next free
table entry and its code width) and sends a clear code as soon as that next
free entry reaches 4095, so the decoder's table never fills and no code ever
lies above the entry it is about to add.
"""

CLEAR_AT_NEXT_FREE = 4095   # the decoder's next free entry that triggers a clear
MAX_CODE_WIDTH = 12
SUB_BLOCK_BYTES = 255       # the largest data sub-block the format allows


class _BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.bits = 0

    def put(self, code, width):
        self.acc |= code << self.bits
        self.bits += width
        while self.bits >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.bits -= 8

    def finish(self):
        """The packed bytes; a code that ends on a byte's last bit gets one
        byte of zero behind it, so a reader that keeps the last bit in reserve
        still reaches the end code without asking for more data."""
        if self.bits:
            self.out.append(self.acc & 0xFF)
        else:
            self.out.append(0)
        self.acc = 0
        self.bits = 0
        return bytes(self.out)


def lzw_encode(pixels, min_code_size=8):
    """The LZW code bytes (without sub-block framing) for `pixels`, a sequence
    of ints below 1 << min_code_size. Returns (code_bytes, codes), where codes
    is the list of (code, width) pairs in stream order, for checks."""
    if not 2 <= min_code_size <= 8:
        raise ValueError("minimum code size must be 2 to 8")
    clear = 1 << min_code_size
    end = clear + 1
    roots = clear
    writer = _BitWriter()
    codes = []

    def emit(code, width):
        writer.put(code, width)
        codes.append((code, width))

    # Mirror of the decoder: it adds an entry for every code but the first one
    # after a clear, and widens right after an addition reaches 1 << width.
    width = min_code_size + 1
    next_free = clear + 2
    first_after_clear = True
    table = {}

    def reset():
        nonlocal width, next_free, first_after_clear
        table.clear()
        width = min_code_size + 1
        next_free = clear + 2
        first_after_clear = True

    def send(code):
        """Sends a data code; gives the entry number the decoder will give the
        string that this code's string plus the next pixel makes, or None when
        a clear code went out instead."""
        nonlocal width, next_free, first_after_clear
        emit(code, width)
        if first_after_clear:
            first_after_clear = False
        else:
            next_free += 1
            if next_free >= (1 << width) and width < MAX_CODE_WIDTH:
                width += 1
        if next_free >= CLEAR_AT_NEXT_FREE:
            emit(clear, width)
            reset()
            return None
        return next_free

    emit(clear, width)
    prefix = None
    for p in pixels:
        if not 0 <= p < roots:
            raise ValueError("pixel value %d does not fit the code size" % p)
        if prefix is None:
            prefix = p
            continue
        key = prefix * roots + p
        found = table.get(key)
        if found is not None:
            prefix = found
            continue
        entry = send(prefix)
        if entry is not None:
            table[key] = entry
        prefix = p
    if prefix is not None:
        send(prefix)
    emit(end, width)
    return writer.finish(), codes


def sub_blocks(data, size=SUB_BLOCK_BYTES):
    """`data` cut into data sub-blocks, each a length byte and its bytes, with
    the block terminator behind them."""
    out = bytearray()
    for start in range(0, len(data), size):
        piece = data[start:start + size]
        out.append(len(piece))
        out += piece
    out.append(0)
    return bytes(out)


def gif_stream(width, height, palette, pixels, min_code_size=8):
    """A whole GIF87a stream: logical screen of width x height with a global
    table of 256 colours (packed byte 0xF7), background index 0, aspect 0, and
    one image at 0,0 of the same size with no local table, not interlaced.

    palette: 256 (r, g, b) triples, 0-255; pixels: width*height indexes."""
    if len(palette) != 256:
        raise ValueError("the colour table must have 256 entries")
    if len(pixels) != width * height:
        raise ValueError("expected %d pixels, got %d" % (width * height, len(pixels)))
    out = bytearray(b"GIF87a")
    out += width.to_bytes(2, "little") + height.to_bytes(2, "little")
    out += bytes([0xF7, 0, 0])
    for r, g, b in palette:
        out += bytes([r, g, b])
    out += b","
    out += (0).to_bytes(2, "little") + (0).to_bytes(2, "little")
    out += width.to_bytes(2, "little") + height.to_bytes(2, "little")
    out.append(0)
    out.append(min_code_size)
    code_bytes, _ = lzw_encode(pixels, min_code_size)
    out += sub_blocks(code_bytes)
    out += b";"
    return bytes(out)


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

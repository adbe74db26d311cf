// Seals a linked CHATTER.COM for its start-up's check (start.S): the words
// from the file's start to the picture's offset, each added to the value
// rotated left by one bit, must come out 0. The seal is the last of those
// words (the linker leaves it 0), so it is the value's negation before it.
// A cut copy, whose missing words DOS does not load, fails the check.
//
// usage: seal_image PROGRAM.COM PICTURE-OFFSET
//
// Sealing again gives the same seal: the old one is not counted.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <vector>

namespace {

int fail(const char* what, const char* path) {
    fprintf(stderr, "seal_image: %s: %s\n", path, what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: seal_image PROGRAM.COM PICTURE-OFFSET\n");
        return 1;
    }
    const char* path = argv[1];
    char* end = nullptr;
    const unsigned long offset = strtoul(argv[2], &end, 10);
    if (*end != 0 || offset < 2 || offset % 2 != 0) return fail("the picture's offset must be even and at least 2", argv[2]);

    FILE* file = fopen(path, "r+b");
    if (!file) return fail("cannot open", path);
    std::vector<uint8_t> image(offset);
    if (fread(image.data(), 1, offset, file) != offset) {
        fclose(file);
        return fail("shorter than the picture's offset", path);
    }
    uint16_t value = 0;
    for (size_t at = 0; at + 2 < offset; at += 2) {
        value = static_cast<uint16_t>((value << 1 | value >> 15) + (image[at] | image[at + 1] << 8));
    }
    const uint16_t seal = static_cast<uint16_t>(-(value << 1 | value >> 15));
    const uint8_t bytes[2] = {static_cast<uint8_t>(seal), static_cast<uint8_t>(seal >> 8)};
    const bool written = fseek(file, static_cast<long>(offset - 2), SEEK_SET) == 0 && fwrite(bytes, 1, 2, file) == 2;
    if (fclose(file) != 0 || !written) return fail("cannot write the seal", path);
    return 0;
}

// The keyboard's codes, written once for every front end: the character codes
// of the control keys (platform::key, which the program reads too) and the
// BIOS scan codes of the extended keys, which come as code 0 and then the
// scan code. A front end names the key it saw; this table gives its code.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/services.h"

namespace host {

namespace key = platform::key;

enum class ExtendedKey : uint8_t {
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Home, Up, PageUp, Left, Right, End, Down, PageDown, Insert, Delete,
    Count
};

enum class Modifier : uint8_t { None, Shift, Ctrl, Alt };

// BIOS scan codes by key and modifier (0 where the firmware gives nothing).
inline constexpr uint8_t kExtendedScans[static_cast<int>(ExtendedKey::Count)][4] = {
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},
    {0x47, 0x47, 0x77, 0x97},  // Home
    {0x48, 0x48, 0x8D, 0x98},  // Up
    {0x49, 0x49, 0x84, 0x99},  // PageUp
    {0x4B, 0x4B, 0x73, 0x9B},  // Left
    {0x4D, 0x4D, 0x74, 0x9D},  // Right
    {0x4F, 0x4F, 0x75, 0x9F},  // End
    {0x50, 0x50, 0x91, 0xA0},  // Down
    {0x51, 0x51, 0x76, 0xA1},  // PageDown
    {0x52, 0x52, 0x92, 0xA2},  // Insert
    {0x53, 0x53, 0x93, 0xA3},  // Delete
};

constexpr uint8_t scanCode(ExtendedKey k, Modifier m = Modifier::None) {
    return kExtendedScans[static_cast<int>(k)][static_cast<int>(m)];
}

// Scan codes that stand alone.
namespace scan {
inline constexpr uint8_t kCtrl2 = 0x03;         // Ctrl-2 / Ctrl-@: the key whose code would be 0
inline constexpr uint8_t kShiftTab = 0x0F;
inline constexpr uint8_t kKeypadCentre = 0x4C;  // keypad 5 without Num Lock
}  // namespace scan

// Alt with a letter or a digit: the firmware gives the key's scan code alone.
inline constexpr uint8_t kAltLetterScans[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // A-M
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // N-Z
};
inline constexpr uint8_t kAltDigitScans[10] = {0x81, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x80};  // 0-9

// Alt with the unshifted punctuation keys, as the enhanced keyboard's firmware gives them.
inline constexpr char kAltPunctuation[] = "-=[];'`\\,./";
inline constexpr uint8_t kAltPunctuationScans[] = {0x82, 0x83, 0x1A, 0x1B, 0x27, 0x28, 0x29, 0x2B, 0x33, 0x34, 0x35};

// The scan code of Alt with a letter (either case), digit or punctuation key, or 0.
constexpr uint8_t altScan(char c) {
    if (c >= 'a' && c <= 'z') return kAltLetterScans[c - 'a'];
    if (c >= 'A' && c <= 'Z') return kAltLetterScans[c - 'A'];
    if (c >= '0' && c <= '9') return kAltDigitScans[c - '0'];
    for (size_t i = 0; i < sizeof kAltPunctuationScans; ++i)
        if (kAltPunctuation[i] == c) return kAltPunctuationScans[i];
    return 0;
}

// The code of Ctrl with a letter: 1 for A to 26 for Z.
constexpr uint8_t ctrlCode(char letter) {
    return static_cast<uint8_t>((letter >= 'a' ? letter - 'a' : letter - 'A') + 1);
}

}  // namespace host

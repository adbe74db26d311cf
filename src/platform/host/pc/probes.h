// The processor and video-firmware answers behind the probe services. A
// machine answers with the host's own processor unless `pc.probes` points at
// another source of answers: tests describe processors that way, and the
// product has none built in.
#pragma once

#include <stdint.h>

namespace host {

class ProcessorProbes {
public:
    virtual ~ProcessorProbes() = default;
    virtual uint16_t readFlags16() = 0;
    virtual uint16_t loadAndReadFlags16(uint16_t value) = 0;
    virtual uint32_t readFlags32() = 0;
    virtual uint32_t loadAndReadFlags32(uint32_t value) = 0;
    virtual uint32_t cpuidEax(uint32_t leaf) = 0;
    virtual uint8_t readDisplayCombination() = 0;
};

// The display-combination service's answer where the firmware knows it; every
// host front end shows the graphics mode, so the host's firmware does.
inline constexpr uint8_t kDisplayCombinationKnown = 0x1A;

}  // namespace host

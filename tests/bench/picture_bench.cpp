// decodeImage against giflib and stb_image on the same GIF streams, each
// decoding into memory: the carried picture and large photo-like, flat and
// banded images. Prints nanoseconds per pixel and each decoder's speed as a
// multiple of giflib's.
//
// Ours runs the program's whole loading sequence (open, header, colour
// table, decode, close) with its kChunkSize reads from a file in memory, and
// writes into its 64 KiB framebuffer as the program does: an image of more
// than 65,536 pixels wraps there. giflib (DGifSlurp) and stb_image
// (stbi_load_from_memory, 4 bytes per pixel) write whole rasters.
#include <benchmark/benchmark.h>
#include <stb/stb_image.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../picture_corpus/gif_reference.h"
#include "picture/container.h"
#include "picture/picture.h"
#include "platform/host/pc/machine.h"
#include "support/machine_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Stream {
    std::string name;
    Bytes gif;
    double pixels;
};

Bytes readFile(const std::string& path) {
    Bytes b;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return b;
    int ch;
    while ((ch = fgetc(f)) != EOF) b.push_back(static_cast<uint8_t>(ch));
    fclose(f);
    return b;
}

// A smooth scene with sensor-like noise, in 256 levels: short strings.
Bytes photoLike(int width, int height) {
    std::mt19937 random(11);
    std::normal_distribution<double> grain(0.0, 3.0);
    Bytes px(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double v = 128 + 60 * std::sin(x / 310.0 + y / 170.0) + 40 * std::cos(y / 97.0) +
                       20 * std::sin((x - 2.0 * y) / 53.0) + grain(random);
            px[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    return px;
}

// A drawing: filled rectangles and discs of 16 colours on a background.
Bytes flat(int width, int height) {
    std::mt19937 random(12);
    Bytes px(static_cast<size_t>(width) * height, 0);
    for (int shape = 0; shape < 300; ++shape) {
        int cx = static_cast<int>(random() % width), cy = static_cast<int>(random() % height);
        int r = 20 + static_cast<int>(random() % (width / 8));
        uint8_t colour = static_cast<uint8_t>(1 + random() % 15);
        bool disc = random() % 2;
        for (int y = std::max(0, cy - r); y < std::min(height, cy + r); ++y)
            for (int x = std::max(0, cx - r); x < std::min(width, cx + r); ++x)
                if (!disc || (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r)
                    px[static_cast<size_t>(y) * width + x] = colour;
    }
    return px;
}

// Diagonal bands of 24 colours, 30 pixels wide.
Bytes banded(int width, int height) {
    Bytes px(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) px[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(((x + y) / 30) % 24);
    return px;
}

std::vector<Stream>& streams() {
    static std::vector<Stream> all = [] {
        std::vector<Stream> s;
        std::string carried = __FILE__;
        carried = carried.substr(0, carried.rfind("/tests/")) + "/assets/tovik.gif";
        Bytes picture = readFile(carried);
        if (!picture.empty()) s.push_back({"carried-320x200", picture, 64000});
        const int w = 4000, h = 3000;
        s.push_back({"photo-4000x3000", gif_reference::encode(photoLike(w, h), w, h, 256), double(w) * h});
        s.push_back({"flat-4000x3000", gif_reference::encode(flat(w, h), w, h, 16), double(w) * h});
        s.push_back({"banded-4000x3000", gif_reference::encode(banded(w, h), w, h, 32), double(w) * h});
        return s;
    }();
    return all;
}

void decodeOurs(benchmark::State& run, const Stream& stream) {
    auto pc = support::freshMachine();
    int fd = memfd_create("bench-picture", 0);
    Bytes block = stream.gif;
    memcpy(block.data(), platform::kBlockSignature, platform::kBlockSignatureBytes);
    if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) {
        run.SkipWithError("cannot write the stream");
        return;
    }
    pc->exePath = "/proc/self/fd/" + std::to_string(fd);
    pc->pictureOffset = 0;
    for (auto _ : run) {
        picture::PictureState state;
        if (picture::openPicture(*pc, state) != picture::OpenResult::Ready) {
            run.SkipWithError("not a picture block");
            break;
        }
        picture::drawPicture(*pc, state);
        picture::closePicture(*pc, state);
        benchmark::DoNotOptimize(pc->pixels[0]);
        benchmark::ClobberMemory();
    }
    close(fd);
}

void decodeGiflib(benchmark::State& run, const Stream& stream) {
    for (auto _ : run) {
        gif_reference::MemoryReader reader{&stream.gif};
        int error = 0;
        GifFileType* gif = DGifOpen(&reader, gif_reference::readFromMemory, &error);
        if (!gif || DGifSlurp(gif) != GIF_OK) {
            run.SkipWithError("giflib refused the stream");
            break;
        }
        benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits[0]);
        DGifCloseFile(gif, &error);
    }
}

void decodeStb(benchmark::State& run, const Stream& stream) {
    for (auto _ : run) {
        int x = 0, y = 0, channels = 0;
        stbi_uc* image = stbi_load_from_memory(stream.gif.data(), static_cast<int>(stream.gif.size()), &x, &y,
                                               &channels, 0);
        if (!image) {
            run.SkipWithError("stb_image refused the stream");
            break;
        }
        benchmark::DoNotOptimize(image[0]);
        stbi_image_free(image);
    }
}

// Console output as usual, and each run's time kept for the table at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;  // "decoder/stream"
    std::set<std::string> medians;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // One figure per benchmark: the median when repetitions are asked
        // for (--benchmark_repetitions), else the run itself.
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const std::string& name = r.run_name.function_name;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (median) medians.insert(name);
            if (median || (r.run_type == Run::RT_Iteration && !medians.count(name)))
                seconds[name] = r.GetAdjustedRealTime() * 1e-6;  // in the unit set: us
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    const char* decoders[] = {"ours", "giflib", "stb_image"};
    void (*functions[])(benchmark::State&, const Stream&) = {decodeOurs, decodeGiflib, decodeStb};
    for (const Stream& s : streams())
        for (int d = 0; d < 3; ++d)
            benchmark::RegisterBenchmark((std::string(decoders[d]) + "/" + s.name).c_str(),
                                         [&s, function = functions[d]](benchmark::State& run) {
                                             function(run, s);
                                             run.counters["px"] = benchmark::Counter(
                                                 s.pixels, benchmark::Counter::kIsIterationInvariantRate);
                                         })
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    printf("\n%-18s %10s %10s %10s %12s %12s\n", "stream", "ours", "giflib", "stb_image", "ours/giflib",
           "stb/giflib");
    printf("%-18s %10s %10s %10s %12s %12s\n", "", "ns/px", "ns/px", "ns/px", "speed", "speed");
    for (const Stream& s : streams()) {
        double t[3] = {0, 0, 0};
        for (int d = 0; d < 3; ++d) {
            auto it = reporter.seconds.find(std::string(decoders[d]) + "/" + s.name);
            if (it != reporter.seconds.end()) t[d] = it->second;
        }
        if (t[0] <= 0 || t[1] <= 0) continue;
        printf("%-18s %10.2f %10.2f %10.2f %11.2fx %11.2fx\n", s.name.c_str(), t[0] * 1e9 / s.pixels,
               t[1] * 1e9 / s.pixels, t[2] * 1e9 / s.pixels, t[1] / t[0], t[2] > 0 ? t[1] / t[2] : 0.0);
    }
    printf("ours writes into its 64 KiB framebuffer as the program does (wrapping at 65,536);\n"
           "giflib and stb_image write the whole raster (stb_image as 4 bytes per pixel).\n");
    return 0;
}

// decodeImage against giflib, stb_image and, where its single-file release
// stands beside the project, Wuffs, on the same GIF streams, each decoding
// into memory: the carried picture, large photo-like, flat and banded images,
// and a real photograph quantised to 256 colours and to 1 bit. Prints
// nanoseconds per pixel, each decoder's speed as a multiple of giflib's, and
// ours' time over Wuffs' in paired repetitions on one pinned core, with the
// carried picture's first decode in a fresh process as the program does it.
//
// Ours runs the program's whole loading sequence (open, header, colour
// table, decode, close) with its kChunkSize reads from a file in memory, and
// writes into its 64 KiB framebuffer as the program does: an image of more
// than 65,536 pixels wraps there. giflib (DGifSlurp), stb_image
// (stbi_load_from_memory, 4 bytes per pixel) and Wuffs (one palette index a
// pixel) write whole rasters.
#include <benchmark/benchmark.h>
#include <stb/stb_image.h>
#include <stdio.h>
#include <string.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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
#include "wuffs_gif.h"

extern char** environ;

#ifdef CHATTERLODE_HAVE_WUFFS
constexpr bool kHaveWuffs = true;
#else
// Built without the peer: it is left out of the runs and the table says so.
constexpr bool kHaveWuffs = false;
WuffsGif* wuffsGifNew(void) { return nullptr; }
void wuffsGifFree(WuffsGif*) {}
int wuffsGifDecode(WuffsGif*, const uint8_t*, size_t, uint8_t*, size_t) { return 0; }
#endif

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

// The real photograph, quantised by ImageMagick with Floyd-Steinberg
// dithering to `colours` colours (2 for the 1-bit one), without its comment
// (whose commas the picture block's tag bytes must not hold); empty when the
// photograph's package or ImageMagick is missing.
constexpr const char* kPhotograph = "/usr/share/wallpapers/ColorfulCups/contents/images/2560x1600.jpg";

Bytes quantisedPhotograph(int colours) {
    if (access(kPhotograph, R_OK) != 0) return {};
    char folder[] = "/tmp/picture-bench-XXXXXX";
    if (!mkdtemp(folder)) return {};
    const std::string out = std::string(folder) + "/photo.gif";
    const std::string command = std::string("convert '") + kPhotograph + "' -strip -dither FloydSteinberg" +
                                (colours == 2 ? " -colorspace Gray" : "") + " -colors " + std::to_string(colours) +
                                " '" + out + "' 2>/dev/null";
    Bytes gif;
    if (system(command.c_str()) == 0) gif = readFile(out);
    unlink(out.c_str());
    rmdir(folder);
    return gif;
}

constexpr const char* kCarried = "carried-320x200";

std::vector<Stream>& streams() {
    static std::vector<Stream> all = [] {
        std::vector<Stream> s;
        std::string carried = __FILE__;
        carried = carried.substr(0, carried.rfind("/tests/")) + "/assets/tovik.gif";
        Bytes picture = readFile(carried);
        if (!picture.empty()) s.push_back({kCarried, picture, 64000});
        const int w = 4000, h = 3000;
        s.push_back({"photo-4000x3000", gif_reference::encode(photoLike(w, h), w, h, 256), double(w) * h});
        s.push_back({"flat-4000x3000", gif_reference::encode(flat(w, h), w, h, 16), double(w) * h});
        s.push_back({"banded-4000x3000", gif_reference::encode(banded(w, h), w, h, 32), double(w) * h});
        for (int colours : {256, 2}) {
            Bytes photo = quantisedPhotograph(colours);
            if (!photo.empty())
                s.push_back({colours == 2 ? "photograph-1-bit" : "photograph-256", photo, 2560.0 * 1600.0});
        }
        return s;
    }();
    return all;
}

// Ours as the program runs it, over a file in memory that holds the stream
// as a picture block.
class Ours {
public:
    explicit Ours(const Stream& stream) : pc_(support::freshMachine()) {
        fd_ = memfd_create("bench-picture", 0);
        Bytes block = stream.gif;
        memcpy(block.data(), platform::kBlockSignature, platform::kBlockSignatureBytes);
        ready_ = fd_ >= 0 && write(fd_, block.data(), block.size()) == static_cast<ssize_t>(block.size());
        // Held open from the start and opened again by its path, as the
        // program holds its own executable.
        pc_->exePath = "/proc/self/fd/" + std::to_string(fd_);
        pc_->exeImage = fd_ >= 0 ? dup(fd_) : -1;
        pc_->pictureOffset = 0;
    }
    ~Ours() {
        if (fd_ >= 0) close(fd_);
    }
    bool ready() const { return ready_; }
    // The loading sequence once; false when the block is refused.
    bool decode() {
        picture::PictureState state;
        if (picture::openPicture(*pc_, state) != picture::OpenResult::Ready) return false;
        picture::drawPicture(*pc_, state);
        picture::closePicture(*pc_, state);
        benchmark::DoNotOptimize(pc_->pixels[0]);
        benchmark::ClobberMemory();
        return true;
    }

private:
    std::unique_ptr<host::Machine> pc_;
    int fd_ = -1;
    bool ready_ = false;
};

// Wuffs into a raster of its own, when the bench was built with it.
class Wuffs {
public:
    explicit Wuffs(const Stream& stream)
        : stream_(stream), gif_(kHaveWuffs ? wuffsGifNew() : nullptr), raster_(static_cast<size_t>(stream.pixels) + 1024) {}
    ~Wuffs() { wuffsGifFree(gif_); }
    bool ready() const { return gif_ != nullptr; }
    bool decode() {
        const bool ok = wuffsGifDecode(gif_, stream_.gif.data(), stream_.gif.size(), raster_.data(), raster_.size());
        benchmark::DoNotOptimize(raster_[0]);
        benchmark::ClobberMemory();
        return ok;
    }

private:
    const Stream& stream_;
    WuffsGif* gif_;
    Bytes raster_;
};

void decodeOurs(benchmark::State& run, const Stream& stream) {
    Ours ours(stream);
    if (!ours.ready()) {
        run.SkipWithError("cannot write the stream");
        return;
    }
    for (auto _ : run)
        if (!ours.decode()) {
            run.SkipWithError("not a picture block");
            break;
        }
}

void decodeWuffs(benchmark::State& run, const Stream& stream) {
    Wuffs wuffs(stream);
    for (auto _ : run)
        if (!wuffs.decode()) {
            run.SkipWithError("Wuffs refused the stream");
            break;
        }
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

// --- Ours against Wuffs, paired ------------------------------------------------

using Clock = std::chrono::steady_clock;
constexpr int kPairs = 11;

struct Spread {
    double min, median, max;
};

Spread spreadOf(std::vector<double> ratios) {
    std::sort(ratios.begin(), ratios.end());
    return {ratios.front(), ratios[ratios.size() / 2], ratios.back()};
}

// Seconds for `count` decodes in a row.
template <typename Decoder>
double timeDecodes(Decoder& decoder, int count) {
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) decoder.decode();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Each repetition times a batch of ours and a batch of Wuffs back to back,
// which of them first alternating, and gives the pair's ratio.
Spread pairedRatios(const Stream& stream, double oursSeconds) {
    Ours ours(stream);
    Wuffs wuffs(stream);
    const int batch = std::max(1, static_cast<int>(0.05 / oursSeconds));  // about 50 ms each
    ours.decode();
    wuffs.decode();
    std::vector<double> ratios;
    for (int pair = 0; pair < kPairs; ++pair) {
        double o, w;
        if (pair % 2 == 0) {
            o = timeDecodes(ours, batch);
            w = timeDecodes(wuffs, batch);
        } else {
            w = timeDecodes(wuffs, batch);
            o = timeDecodes(ours, batch);
        }
        ratios.push_back(o / w);
    }
    return spreadOf(ratios);
}

// `bench --first-decode ours|wuffs`: one decode of the carried picture in
// this fresh process; prints its nanoseconds.
int firstDecode(const char* who) {
    for (const Stream& s : streams()) {
        if (s.name != kCarried) continue;
        double seconds = 0;
        if (strcmp(who, "ours") == 0) {
            Ours ours(s);
            seconds = timeDecodes(ours, 1);
        } else {
            Wuffs wuffs(s);
            if (!wuffs.ready()) return 1;
            seconds = timeDecodes(wuffs, 1);
        }
        printf("%.0f\n", seconds * 1e9);
        return 0;
    }
    return 1;
}

// The nanoseconds that a fresh copy of this program prints for its first decode.
double firstDecodeInFreshProcess(const char* self, const char* who) {
    int out[2];
    if (pipe(out) != 0) return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* const argv[] = {const_cast<char*>(self), const_cast<char*>("--first-decode"), const_cast<char*>(who),
                          nullptr};
    pid_t child = -1;
    const bool spawned = posix_spawn(&child, self, &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char text[64] = {0};
    size_t got = 0;
    ssize_t n;
    while (spawned && got + 1 < sizeof text && (n = read(out[0], text + got, sizeof text - 1 - got)) > 0) got += n;
    close(out[0]);
    int status = 0;
    if (spawned) waitpid(child, &status, 0);
    return spawned && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? atof(text) : 0;
}

Spread firstDecodeRatios(const char* self) {
    std::vector<double> ratios;
    for (int pair = 0; pair < kPairs; ++pair) {
        const double o = firstDecodeInFreshProcess(self, "ours");
        const double w = firstDecodeInFreshProcess(self, "wuffs");
        if (o <= 0 || w <= 0) return {0, 0, 0};
        ratios.push_back(o / w);
    }
    return spreadOf(ratios);
}

// The whole bench on the core it starts on, so that the pairs compare alike.
void pinToOneCore() {
    const int cpu = sched_getcpu();
    if (cpu < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "--first-decode") == 0) return firstDecode(argv[2]);
    pinToOneCore();
    const char* decoders[] = {"ours", "giflib", "stb_image", "wuffs"};
    void (*functions[])(benchmark::State&, const Stream&) = {decodeOurs, decodeGiflib, decodeStb, decodeWuffs};
    const int decoderCount = kHaveWuffs ? 4 : 3;
    for (const Stream& s : streams())
        for (int d = 0; d < decoderCount; ++d)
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

    printf("\n%-18s %8s %8s %8s %8s %11s %11s %11s %20s\n", "stream", "ours", "giflib", "stb_image", "wuffs",
           "ours/giflib", "stb/giflib", "wuffs/giflib", "ours/wuffs time");
    printf("%-18s %8s %8s %8s %8s %11s %11s %11s %20s\n", "", "ns/px", "ns/px", "ns/px", "ns/px", "speed", "speed",
           "speed", "min / median / max");
    for (const Stream& s : streams()) {
        double t[4] = {0, 0, 0, 0};
        for (int d = 0; d < decoderCount; ++d) {
            auto it = reporter.seconds.find(std::string(decoders[d]) + "/" + s.name);
            if (it != reporter.seconds.end()) t[d] = it->second;
        }
        if (t[0] <= 0) continue;
        auto overGiflib = [&](double time) { return time > 0 && t[1] > 0 ? t[1] / time : 0.0; };
        printf("%-18s %8.2f %8.2f %8.2f %8.2f %10.2fx %10.2fx %10.2fx", s.name.c_str(), t[0] * 1e9 / s.pixels,
               t[1] * 1e9 / s.pixels, t[2] * 1e9 / s.pixels, t[3] * 1e9 / s.pixels, overGiflib(t[0]), overGiflib(t[2]),
               overGiflib(t[3]));
        if (t[3] > 0) {
            const Spread r = pairedRatios(s, t[0]);
            printf(" %6.2f /%5.2f /%5.2f", r.min, r.median, r.max);
        }
        printf("\n");
        if (s.name == kCarried && kHaveWuffs) {
            const Spread r = firstDecodeRatios(argv[0]);
            if (r.median > 0) printf("%-18s %83s %6.2f /%5.2f /%5.2f\n", "  first decode", "", r.min, r.median, r.max);
        }
    }
    printf("ours writes into its 64 KiB framebuffer as the program does (wrapping at 65,536);\n"
           "giflib, stb_image (4 bytes per pixel) and Wuffs (1 byte per pixel) write the whole raster.\n"
           "ours/wuffs: ours' time over Wuffs', %d pairs on one core; the first decode, each in a fresh process.\n",
           kPairs);
    if (!kHaveWuffs)
        printf("Wuffs: not measured, its single-file release was not found when the bench was built.\n");
    if (access(kPhotograph, R_OK) != 0)
        printf("photograph: not measured, %s is missing (Debian's plasma-workspace-wallpapers).\n", kPhotograph);
    return 0;
}

// decodeImage against giflib, stb_image and, where its single-file release
// stands beside the project, Wuffs, on the same GIF streams held in memory:
// the carried picture, large photo-like, flat and banded images, and two real
// photographs quantised to 256, 16 and 2 colours. Prints nanoseconds per
// pixel, each decoder's speed as a multiple of giflib's, and ours' time over
// Wuffs' in paired repetitions on one pinned core, with the carried picture's
// first decode in a fresh process as a row of its own.
//
// Like for like: every decoder's output stays in the cache, as ours does.
// Ours runs the program's whole loading sequence (open, header, colour
// table, decode, close) with its kChunkSize reads from a file in memory, and
// writes into its 64 KiB framebuffer as the program does: an image of more
// than 65,536 pixels wraps there. Wuffs writes every row into one row
// (stride 0) and giflib reads every row into one reused row (DGifGetLine);
// stb_image has no smaller form than the whole image, 4 bytes a pixel, which
// it allocates itself. After its timed runs each decoder decodes once more
// and what it wrote is compared with giflib's whole decode, so that none is
// timed doing less than the others.
#include <benchmark/benchmark.h>
#include <stb/stb_image.h>
#include <stdio.h>
#include <string.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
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

// giflib's whole decode of a stream's first image, which every decoder's
// output is compared with: the indexes in the order the rows were sent, and
// the colours of the table that applies.
struct Reference {
    size_t width = 0, height = 0;
    Bytes pixels;
    uint8_t colours[256][3] = {};

    const uint8_t* lastRow() const { return pixels.data() + (height - 1) * width; }
};

struct Stream {
    std::string name;
    Bytes gif;
    Reference reference;
    double pixels() const { return double(reference.width) * double(reference.height); }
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

// giflib's decode of the stream into its reference; false when giflib
// refuses it.
bool decodeReference(Stream& s) {
    gif_reference::MemoryReader reader{&s.gif};
    int error = 0;
    GifFileType* file = DGifOpen(&reader, gif_reference::readFromMemory, &error);
    if (!file) return false;
    const bool ok = DGifSlurp(file) == GIF_OK && file->ImageCount > 0;
    if (ok) {
        const SavedImage& image = file->SavedImages[0];
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : file->SColorMap;
        Reference& r = s.reference;
        r.width = static_cast<size_t>(image.ImageDesc.Width);
        r.height = static_cast<size_t>(image.ImageDesc.Height);
        std::string why;
        gif_reference::decodeFirstImage(s.gif, r.pixels, why);  // the rows in the order sent
        for (int i = 0; map && i < map->ColorCount && i < 256; ++i) {
            r.colours[i][0] = map->Colors[i].Red;
            r.colours[i][1] = map->Colors[i].Green;
            r.colours[i][2] = map->Colors[i].Blue;
        }
    }
    DGifCloseFile(file, &error);
    return ok;
}

void withReference(const std::string& name, Bytes gif, std::vector<Stream>& into) {
    Stream s{name, std::move(gif), {}};
    if (decodeReference(s)) into.push_back(std::move(s));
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

// Real photographs from Debian's plasma-workspace-wallpapers.
struct Photograph {
    const char* name;
    const char* path;
};
constexpr Photograph kPhotographs[] = {
    {"cups", "/usr/share/wallpapers/ColorfulCups/contents/images/2560x1600.jpg"},
    {"path", "/usr/share/wallpapers/Path/contents/images/2560x1600.jpg"},
};
constexpr int kPhotographColours[] = {256, 16, 2};

// The photograph quantised by ImageMagick with Floyd-Steinberg dithering to
// `colours` colours (the 2 of them grey), without its comment (whose commas
// the picture block's tag bytes must not hold); empty when the photograph's
// package or ImageMagick is missing.
Bytes quantised(const char* photograph, int colours) {
    if (access(photograph, R_OK) != 0) return {};
    char folder[] = "/tmp/picture-bench-XXXXXX";
    if (!mkdtemp(folder)) return {};
    const std::string out = std::string(folder) + "/photo.gif";
    const std::string command = std::string("convert '") + photograph + "' -strip -dither FloydSteinberg" +
                                (colours == 2 ? " -colorspace Gray" : "") + " -colors " + std::to_string(colours) +
                                " '" + out + "' 2>/dev/null";
    Bytes gif;
    if (system(command.c_str()) == 0) gif = readFile(out);
    unlink(out.c_str());
    rmdir(folder);
    return gif;
}

constexpr const char* kCarried = "carried-320x200";
constexpr const char* kFirst = "carried-first";

Bytes carriedPicture() {
    const std::string source = __FILE__;
    return readFile(source.substr(0, source.rfind("/tests/")) + "/assets/tovik.gif");
}

std::vector<Stream>& streams() {
    static std::vector<Stream> all = [] {
        std::vector<Stream> s;
        withReference(kCarried, carriedPicture(), s);
        const int w = 4000, h = 3000;
        withReference("photo-4000x3000", gif_reference::encode(photoLike(w, h), w, h, 256), s);
        withReference("flat-4000x3000", gif_reference::encode(flat(w, h), w, h, 16), s);
        withReference("banded-4000x3000", gif_reference::encode(banded(w, h), w, h, 32), s);
        for (const Photograph& p : kPhotographs)
            for (int colours : kPhotographColours)
                withReference(std::string(p.name) + "-" + std::to_string(colours), quantised(p.path, colours), s);
        return s;
    }();
    return all;
}

// Each decoder below: ready() once set up, decode() once (false when it
// refuses the stream), and matches(), which clears what it writes into,
// decodes again and compares that with giflib's decode.

// Ours as the program runs it, over a file in memory that holds the stream
// as a picture block.
class Ours {
public:
    explicit Ours(const Stream& stream) : stream_(stream), pc_(support::freshMachine()) {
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
    bool decode() {
        picture::PictureState state;
        if (picture::openPicture(*pc_, state) != picture::OpenResult::Ready) return false;
        picture::drawPicture(*pc_, state);
        picture::closePicture(*pc_, state);
        benchmark::DoNotOptimize(pc_->pixels[0]);
        benchmark::ClobberMemory();
        return true;
    }
    // The framebuffer holds the last 65,536 pixels (all of a smaller image),
    // each at its offset modulo 65,536.
    bool matches() {
        memset(pc_->pixels, 0, sizeof pc_->pixels);
        if (!decode()) return false;
        const Bytes& want = stream_.reference.pixels;
        for (size_t i = want.size() > sizeof pc_->pixels ? want.size() - sizeof pc_->pixels : 0; i < want.size(); ++i)
            if (pc_->pixels[i % sizeof pc_->pixels] != want[i]) return false;
        return true;
    }

private:
    const Stream& stream_;
    std::unique_ptr<host::Machine> pc_;
    int fd_ = -1;
    bool ready_ = false;
};

// A peer that writes every row into the same row, which holds the last row
// sent at the end.
template <typename Peer>
class OneRow {
public:
    explicit OneRow(const Stream& stream) : stream_(stream), row_(stream.reference.width) {}
    bool matches() {
        std::fill(row_.begin(), row_.end(), 0);
        const Reference& r = stream_.reference;
        return static_cast<Peer*>(this)->decode() && memcmp(row_.data(), r.lastRow(), r.width) == 0;
    }

protected:
    // The decode's result, with its row kept as written.
    bool written(bool ok) {
        benchmark::DoNotOptimize(row_[0]);
        benchmark::ClobberMemory();
        return ok;
    }
    const Stream& stream_;
    Bytes row_;
};

// Wuffs into one row, stride 0, when the bench was built with it.
class Wuffs : public OneRow<Wuffs> {
public:
    explicit Wuffs(const Stream& stream) : OneRow(stream), gif_(kHaveWuffs ? wuffsGifNew() : nullptr) {}
    ~Wuffs() { wuffsGifFree(gif_); }
    Wuffs(const Wuffs&) = delete;
    Wuffs& operator=(const Wuffs&) = delete;
    bool ready() const { return gif_ != nullptr; }
    bool decode() {
        return written(wuffsGifDecode(gif_, stream_.gif.data(), stream_.gif.size(), row_.data(), row_.size()));
    }

private:
    WuffsGif* gif_;
};

// giflib with its own reading calls, every row into one reused row.
class Giflib : public OneRow<Giflib> {
public:
    using OneRow::OneRow;
    bool ready() const { return true; }
    bool decode() {
        gif_reference::MemoryReader reader{&stream_.gif};
        int error = 0;
        GifFileType* gif = DGifOpen(&reader, gif_reference::readFromMemory, &error);
        if (!gif) return false;
        bool ok = false;
        GifRecordType type;
        while (DGifGetRecordType(gif, &type) == GIF_OK) {
            if (type == IMAGE_DESC_RECORD_TYPE) {
                ok = DGifGetImageDesc(gif) == GIF_OK && static_cast<size_t>(gif->Image.Width) <= row_.size();
                for (int y = 0; ok && y < gif->Image.Height; ++y)
                    ok = DGifGetLine(gif, row_.data(), gif->Image.Width) == GIF_OK;
                break;
            }
            if (type != EXTENSION_RECORD_TYPE) break;
            int code = 0;
            GifByteType* extension = nullptr;
            if (DGifGetExtension(gif, &code, &extension) != GIF_OK) break;
            while (extension && DGifGetExtensionNext(gif, &extension) == GIF_OK) {
            }
        }
        DGifCloseFile(gif, &error);
        return written(ok);
    }
};

// stb_image into the whole image that it allocates, in the 4 bytes a pixel
// that its decoder makes (asking for fewer adds a conversion after it).
class Stb {
public:
    explicit Stb(const Stream& stream) : stream_(stream) {}
    bool ready() const { return true; }
    bool decode() { return decodeAnd([](const stbi_uc*) { return true; }); }
    // Every pixel's colour against the table's colour for giflib's index.
    bool matches() {
        return decodeAnd([&](const stbi_uc* image) {
            const Reference& r = stream_.reference;
            for (size_t i = 0; i < r.pixels.size(); ++i)
                if (memcmp(image + 4 * i, r.colours[r.pixels[i]], 3) != 0) return false;
            return true;
        });
    }

private:
    template <typename Check>
    bool decodeAnd(Check check) {
        int x = 0, y = 0, channels = 0;
        stbi_uc* image =
            stbi_load_from_memory(stream_.gif.data(), static_cast<int>(stream_.gif.size()), &x, &y, &channels, 0);
        if (!image) return false;
        benchmark::DoNotOptimize(image[0]);
        const bool ok = channels == 4 && static_cast<size_t>(x) == stream_.reference.width &&
                        static_cast<size_t>(y) == stream_.reference.height && check(image);
        stbi_image_free(image);
        return ok;
    }
    const Stream& stream_;
};

// What each decoder writes into, for the table's legend.
struct Decoder {
    const char* name;
    const char* writes;
};
constexpr Decoder kDecoders[] = {
    {"ours", "its 64 KiB framebuffer, as the program does (an image of more than 65,536 pixels wraps)"},
    {"giflib", "one row, reused for every row (DGifGetLine)"},
    {"stb_image", "the whole image, 4 bytes a pixel, which it allocates itself (it has no smaller form)"},
    {"wuffs", "one row, stride 0 (its palette apart)"},
};
constexpr int kDecoderCount = 4;
constexpr int kWuffs = 3;

template <typename D>
void timeDecoder(benchmark::State& run, const Stream& stream) {
    D decoder(stream);
    if (!decoder.ready()) {
        run.SkipWithError("cannot set the decoder up");
        return;
    }
    for (auto _ : run)
        if (!decoder.decode()) {
            run.SkipWithError("the stream was refused");
            return;
        }
    if (!decoder.matches()) run.SkipWithError("its pixels differ from giflib's");
}

void (*const kTimers[kDecoderCount])(benchmark::State&, const Stream&) = {timeDecoder<Ours>, timeDecoder<Giflib>,
                                                                          timeDecoder<Stb>, timeDecoder<Wuffs>};

// Console output as usual, and each run's time kept for the table at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;  // "decoder/stream"
    std::set<std::string> medians;
    std::set<std::string> failed;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // One figure per benchmark: the median when repetitions are asked
        // for (--benchmark_repetitions), else the run itself.
        for (const Run& r : runs) {
            const std::string& name = r.run_name.function_name;
            if (r.error_occurred) {
                failed.insert(name);
                continue;
            }
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (median) medians.insert(name);
            if (median || (r.run_type == Run::RT_Iteration && !medians.count(name)))
                seconds[name] = r.GetAdjustedRealTime() * 1e-6;  // in the unit set: us
        }
    }
};

// --- Ours against Wuffs, paired ------------------------------------------------

using Clock = std::chrono::steady_clock;
constexpr int kPairs = 15;
// The first decodes spread more (page faults, a loaded machine): more pairs.
constexpr int kFirstPairs = 21;

struct Spread {
    double min = 0, median = 0, max = 0;
};

Spread spreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

// Seconds for `count` decodes in a row.
template <typename D>
double timeDecodes(D& decoder, int count) {
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) decoder.decode();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Each repetition times a batch of ours and a batch of Wuffs back to back,
// which of them first alternating, and gives the pair's ratio; none when
// either's pixels are wrong.
bool pairedRatios(const Stream& stream, double oursSeconds, Spread& spread) {
    Ours ours(stream);
    Wuffs wuffs(stream);
    if (!ours.matches() || !wuffs.matches()) return false;
    const int batch = std::max(1, static_cast<int>(0.05 / oursSeconds));  // about 50 ms each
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
    spread = spreadOf(ratios);
    return ours.matches() && wuffs.matches();
}

// Page faults that this process has taken so far.
long pageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// `bench --first-decode <decoder>`: one decode of the carried picture in this
// fresh process, then giflib's decode of it and the check of the pixels
// (after, so that nothing of giflib's has run before); prints the decode's
// nanoseconds and the page faults taken in it, or fails.
template <typename D>
int firstDecodeOf(Stream& carried) {
    D decoder(carried);
    if (!decoder.ready()) return 1;
    const long faultsBefore = pageFaults();
    const double seconds = timeDecodes(decoder, 1);
    const long faults = pageFaults() - faultsBefore;
    if (!decodeReference(carried) || !decoder.matches()) return 1;
    printf("%.0f %ld\n", seconds * 1e9, faults);
    return 0;
}

int firstDecode(const char* who) {
    Stream carried{kCarried, carriedPicture(), {}};
    if (carried.gif.size() < 10) return 1;
    // The row for the one-row peers, as wide as the screen descriptor says.
    carried.reference.width = carried.gif[6] | carried.gif[7] << 8;
    int (*const decodes[kDecoderCount])(Stream&) = {firstDecodeOf<Ours>, firstDecodeOf<Giflib>, firstDecodeOf<Stb>,
                                                    firstDecodeOf<Wuffs>};
    for (int d = 0; d < kDecoderCount; ++d)
        if (strcmp(who, kDecoders[d].name) == 0) return decodes[d](carried);
    return 1;
}

// What a fresh copy of this program prints for its first decode: its seconds
// (0 when it could not run or failed) and its page faults.
struct FirstDecode {
    double seconds = 0;
    double faults = 0;
};

FirstDecode firstDecodeInFreshProcess(const char* self, const char* who) {
    int out[2];
    if (pipe(out) != 0) return {};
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
    double nanoseconds = 0, faults = 0;
    if (!spawned || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        sscanf(text, "%lf %lf", &nanoseconds, &faults) != 2)
        return {};
    return {nanoseconds * 1e-9, faults};
}

// The first decode's row: each decoder's median over kFirstPairs fresh processes
// (0 for one that failed) and its median page faults, and ours over Wuffs pair
// by pair, which of them first alternating.
struct FirstDecodes {
    double seconds[kDecoderCount] = {};
    double faults[kDecoderCount] = {};
    Spread ratio;
    bool paired = false;
};

FirstDecodes firstDecodes(const char* self) {
    std::vector<double> times[kDecoderCount], faults[kDecoderCount], ratios;
    for (int pair = 0; pair < kFirstPairs; ++pair) {
        FirstDecode t[kDecoderCount];
        for (int i = 0; i < kDecoderCount; ++i) {
            const int d = pair % 2 == 0 ? i : kDecoderCount - 1 - i;
            if (d != kWuffs || kHaveWuffs) t[d] = firstDecodeInFreshProcess(self, kDecoders[d].name);
            times[d].push_back(t[d].seconds);
            faults[d].push_back(t[d].faults);
        }
        if (t[0].seconds > 0 && t[kWuffs].seconds > 0) ratios.push_back(t[0].seconds / t[kWuffs].seconds);
    }
    FirstDecodes f;
    for (int d = 0; d < kDecoderCount; ++d)
        if (*std::min_element(times[d].begin(), times[d].end()) > 0) {
            f.seconds[d] = spreadOf(times[d]).median;
            f.faults[d] = spreadOf(faults[d]).median;
        }
    f.paired = ratios.size() == static_cast<size_t>(kFirstPairs);
    if (f.paired) f.ratio = spreadOf(ratios);
    return f;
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

// --- The table -------------------------------------------------------------------

// A figure; `wrong` for a decoder whose pixels were wrong, blanks of the
// same width for one not measured.
void cell(const char* format, int width, double value, bool present, bool wrong) {
    if (present)
        printf(format, value);
    else
        printf("%*s", width, wrong ? "wrong" : "");
}

void printRow(const std::string& name, double pixels, const double seconds[kDecoderCount],
              const bool wrong[kDecoderCount], const Spread* ratio, const char* note) {
    printf("%-18s", name.c_str());
    for (int d = 0; d < kDecoderCount; ++d) cell(" %9.2f", 10, seconds[d] * 1e9 / pixels, seconds[d] > 0, wrong[d]);
    for (int d : {0, 2, 3})
        cell(" %10.2fx", 12, seconds[1] / seconds[d], seconds[d] > 0 && seconds[1] > 0, wrong[d] || wrong[1]);
    if (ratio)
        printf(" %6.2f /%5.2f /%5.2f", ratio->min, ratio->median, ratio->max);
    else
        printf(" %20s", note);
    printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "--first-decode") == 0) return firstDecode(argv[2]);
    pinToOneCore();
    const int decoders = kHaveWuffs ? kDecoderCount : kWuffs;
    for (const Stream& s : streams())
        for (int d = 0; d < decoders; ++d)
            benchmark::RegisterBenchmark((std::string(kDecoders[d].name) + "/" + s.name).c_str(),
                                         [&s, time = kTimers[d]](benchmark::State& run) {
                                             time(run, s);
                                             run.counters["px"] = benchmark::Counter(
                                                 s.pixels(), benchmark::Counter::kIsIterationInvariantRate);
                                         })
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    printf("\n%-18s %9s %9s %9s %9s %11s %11s %11s %20s\n", "stream", "ours", "giflib", "stb_image", "wuffs",
           "ours/giflib", "stb/giflib", "wuffs/giflib", "ours/wuffs time");
    printf("%-18s %9s %9s %9s %9s %11s %11s %11s %20s\n", "", "ns/px", "ns/px", "ns/px", "ns/px", "speed", "speed",
           "speed", "min / median / max");
    bool anyWrong = false;
    FirstDecodes first;
    for (const Stream& s : streams()) {
        double t[kDecoderCount] = {};
        bool wrong[kDecoderCount] = {};
        for (int d = 0; d < decoders; ++d) {
            const std::string name = std::string(kDecoders[d].name) + "/" + s.name;
            auto it = reporter.seconds.find(name);
            if (it != reporter.seconds.end()) t[d] = it->second;
            wrong[d] = reporter.failed.count(name) > 0;
            anyWrong = anyWrong || wrong[d];
        }
        if (t[0] <= 0 && !wrong[0]) continue;  // filtered out
        Spread r;
        const bool paired = t[0] > 0 && t[kWuffs] > 0 && pairedRatios(s, t[0], r);
        anyWrong = anyWrong || (t[0] > 0 && t[kWuffs] > 0 && !paired);
        printRow(s.name, s.pixels(), t, wrong, paired ? &r : nullptr, t[kWuffs] > 0 && t[0] > 0 ? "wrong" : "");
        if (s.name == kCarried) {
            first = firstDecodes(argv[0]);
            bool failed[kDecoderCount];
            for (int d = 0; d < kDecoderCount; ++d) failed[d] = first.seconds[d] <= 0 && (d != kWuffs || kHaveWuffs);
            for (bool b : failed) anyWrong = anyWrong || b;
            printRow(kFirst, s.pixels(), first.seconds, failed, first.paired ? &first.ratio : nullptr,
                     kHaveWuffs ? "wrong" : "");
        }
    }
    printf("\nwhat each decoder writes into (each decodes the same stream from memory):\n");
    for (int d = 0; d < kDecoderCount; ++d) printf("  %-10s %s\n", kDecoders[d].name, kDecoders[d].writes);
    printf("ours reads the stream as a picture block from a file in memory, through the program's own reads.\n"
           "pixels: after its runs each decoder decodes again and is compared with giflib's whole decode (ours'\n"
           "framebuffer, the one-row peers' last row, stb_image's every pixel); `wrong` stands for a failed one.\n"
           "ours/wuffs: ours' time over Wuffs', %d pairs of batches on one core. %s: the first decode of the\n"
           "carried picture, each decoder in a fresh process, median of %d, and ours over Wuffs pair by pair.\n",
           kPairs, kFirst, kFirstPairs);
    if (first.seconds[0] > 0) {
        printf("%s: page faults in the timed decode, median:", kFirst);
        for (int d = 0; d < kDecoderCount; ++d)
            if (first.seconds[d] > 0) printf(" %s %.0f", kDecoders[d].name, first.faults[d]);
        printf("\n");
    }
    if (!kHaveWuffs)
        printf("Wuffs: not measured, its single-file release was not found when the bench was built.\n");
    for (const Photograph& p : kPhotographs)
        if (access(p.path, R_OK) != 0)
            printf("%s: not measured, %s is missing (Debian's plasma-workspace-wallpapers).\n", p.name, p.path);
    if (anyWrong) printf("SOME DECODER'S PIXELS DIFFER FROM GIFLIB'S: see the runs above.\n");
    return anyWrong ? 1 : 0;
}

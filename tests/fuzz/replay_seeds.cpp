// A plain main for a fuzz target, so that its committed seeds run in every
// build of the tests (the g++ one and the sanitizer one too), not only where
// clang's libFuzzer builds it: each file named, and each file in a folder
// named, is one input, run once, in the order of the names.
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

std::vector<std::string> inputsIn(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        exit(2);
    }
    if (!S_ISDIR(info.st_mode)) return {path};
    std::vector<std::string> files;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') files.push_back(path + "/" + entry->d_name);
        closedir(dir);
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> readWhole(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        fprintf(stderr, "replay: cannot open %s\n", path.c_str());
        exit(2);
    }
    int ch;
    while ((ch = fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(ch));
    fclose(f);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    size_t count = 0;
    for (int i = 1; i < argc; ++i)
        for (const std::string& file : inputsIn(argv[i])) {
            const std::vector<uint8_t> input = readWhole(file);
            LLVMFuzzerTestOneInput(input.data(), input.size());
            ++count;
        }
    if (count == 0) {
        fprintf(stderr, "replay: no inputs\n");
        return 2;
    }
    printf("replay: %zu inputs, each passed\n", count);
    return 0;
}

// The program's side: finds the module where only its owner can have put it,
// checks the file, loads what was checked, and takes its front end only when
// the module's stamps are this build's.
#include "platform/host/window/window_module.h"

#include <dlfcn.h>
#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

// The program's own ELF header, from the linker: a module must be of the
// same class, byte order and machine.
extern "C" const ElfW(Ehdr) __ehdr_start;

namespace host {

namespace {

constexpr char kModuleName[] = "chatterlode-window.so";

// Where a module is refused or does not load: the note's text.
struct Outcome {
    void* module = nullptr;
    std::string refusal;  // empty with a module, and where there was no file
};

std::string realFolder(const char* path) {
    char* real = realpath(path, nullptr);
    if (!real) return {};
    std::string folder(real);
    free(real);
    return folder;
}

std::string parentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

std::string executableFolder() {
    const std::string path = realFolder("/proc/self/exe");
    return path.empty() ? path : parentOf(path);
}

bool within(const std::string& path, const std::string& root) {
    return !root.empty() && (path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                                              (root == "/" || path[root.size()] == '/')));
}

// Owned by root or the user running the program, and writable by no one else.
const char* ownerProblem(const struct stat& info) {
    if (info.st_uid != 0 && info.st_uid != geteuid()) return "is owned by another user";
    if (info.st_mode & (S_IWGRP | S_IWOTH)) return "is writable by others than its owner";
    return nullptr;
}

// `folder` (a real path) and every folder above it, up to the root or up to
// `stopAt` where `folder` lies within it.
std::string folderProblem(const std::string& folder, const std::string& stopAt) {
    const bool bounded = within(folder, stopAt);
    for (std::string path = folder;; path = parentOf(path)) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) return "the folder " + path + ": " + strerror(errno);
        if (!S_ISDIR(info.st_mode)) return "the folder " + path + " is not a folder";
        if (const char* problem = ownerProblem(info)) return "the folder " + path + " " + problem;
        if (path == "/" || (bounded && path == stopAt)) return {};
    }
}

bool readAt(int fd, void* into, size_t size, off_t at) {
    return pread(fd, into, size, at) == static_cast<ssize_t>(size);
}

// A shared object of this machine whose loaded parts all lie in the file, so
// that a file cut short is refused rather than mapped (touching its missing
// pages would end the run with SIGBUS).
const char* elfProblem(int fd, off_t fileSize) {
    ElfW(Ehdr) header;
    if (!readAt(fd, &header, sizeof header, 0) || memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return "is not a shared library";
    if (header.e_ident[EI_CLASS] != __ehdr_start.e_ident[EI_CLASS] ||
        header.e_ident[EI_DATA] != __ehdr_start.e_ident[EI_DATA] || header.e_machine != __ehdr_start.e_machine ||
        header.e_type != ET_DYN)
        return "is not a shared library for this machine";
    const uint64_t size = static_cast<uint64_t>(fileSize);
    if (header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0 || header.e_phoff > size ||
        header.e_phnum > (size - header.e_phoff) / sizeof(ElfW(Phdr)))
        return "is cut short (its program headers lie past its end)";
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) part;
        if (!readAt(fd, &part, sizeof part, static_cast<off_t>(header.e_phoff + i * sizeof part)))
            return "cannot be read";
        if (part.p_type != PT_LOAD && part.p_type != PT_DYNAMIC) continue;
        if (part.p_offset > size || part.p_filesz > size - part.p_offset)
            return "is cut short (its contents end before its program headers say)";
    }
    return nullptr;
}

// The module in `folder`: none where there is no file; refused where the
// folders, the file or its contents fail their checks.
Outcome tryFolder(const std::string& folder, const std::string& stopAt) {
    Outcome outcome;
    const std::string path = folder + "/" + kModuleName;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 && errno == ENOENT) return outcome;
    const auto refuse = [&](const std::string& why) {
        outcome.refusal = path + ": " + why;
        return outcome;
    };
    if (std::string problem = folderProblem(folder, stopAt); !problem.empty()) return refuse(problem);
    // Not blocking: a FIFO of that name would hold the open for ever.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0) return refuse(errno == ELOOP ? "is a symbolic link" : strerror(errno));
    const char* problem = nullptr;
    if (fstat(fd, &info) != 0)
        problem = strerror(errno);
    else if (!S_ISREG(info.st_mode))
        problem = "is not a regular file";
    else if (const char* owner = ownerProblem(info))
        problem = owner;
    else
        problem = elfProblem(fd, info.st_size);
    if (problem) {
        close(fd);
        return refuse(problem);
    }
    // What was checked is what is loaded: the open file, not the name again.
    const std::string opened = "/proc/self/fd/" + std::to_string(fd);
    outcome.module = dlopen(opened.c_str(), RTLD_NOW | RTLD_LOCAL);
    close(fd);
    if (!outcome.module) {
        const char* why = dlerror();
        return refuse(std::string("does not load: ") + (why ? why : "unknown error"));
    }
    return outcome;
}

// Copies `size` bytes at `address` through a pipe, which answers an address
// that cannot be read with EFAULT rather than a fault.
bool copyReadable(const void* address, void* into, size_t size) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    const bool copied = write(ends[1], address, size) == static_cast<ssize_t>(size) &&
                        read(ends[0], into, size) == static_cast<ssize_t>(size);
    close(ends[0]);
    close(ends[1]);
    return copied;
}

// Whether `address` lies in the loaded object whose base is `base`.
bool inModule(const void* address, const void* base) {
    Dl_info info;
    return address && dladdr(address, &info) != 0 && info.dli_fbase == base;
}

// The module's front end, once its stamps are this build's; else null and
// `refusal` says why.
std::unique_ptr<FrontEnd> frontEndOf(void* module, std::string& refusal) {
    auto entry = reinterpret_cast<ChatterlodeWindowEntry>(dlsym(module, CHATTERLODE_WINDOW_ENTRY));
    Dl_info self;
    if (!entry || dladdr(reinterpret_cast<void*>(entry), &self) == 0) {
        refusal = "has no entry";
        return nullptr;
    }
    const WindowModuleInterface* handed = entry();
    WindowModuleInterface interface;
    if (!inModule(handed, self.dli_fbase) || !copyReadable(handed, &interface, sizeof interface) ||
        interface.magic != kWindowModuleMagic ||
        !inModule(reinterpret_cast<void*>(interface.makeFrontEnd), self.dli_fbase)) {
        refusal = "its entry gave no window interface";
        return nullptr;
    }
    constexpr WindowModuleInterface mine = windowModuleStamps(nullptr);
    if (interface.interfaceSize != mine.interfaceSize || interface.machineSize != mine.machineSize ||
        interface.frontEndSize != mine.frontEndSize ||
        memcmp(interface.version, mine.version, sizeof mine.version) != 0) {
        interface.version[sizeof interface.version - 1] = 0;
        refusal = std::string("is of another build (version ") + interface.version + ", this program " +
                  CHATTERLODE_VERSION + ")";
        return nullptr;
    }
    return std::unique_ptr<FrontEnd>(interface.makeFrontEnd());
}

}  // namespace

std::unique_ptr<FrontEnd> loadWindowFrontEnd() {
    // The same test as the window's own: without a display to name there is
    // nothing to load.
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY") && !getenv("SDL_VIDEODRIVER")) return nullptr;
    // Beside the program, its folders checked up to the build tree's root
    // where the program is in its build tree and up to the root elsewhere;
    // then the library folders of the install the build was configured for
    // and of the package.
    struct Place {
        std::string folder, stopAt;
    };
    const Place places[] = {{executableFolder(), realFolder(CHATTERLODE_BUILD_TREE)},
                            {realFolder(CHATTERLODE_INSTALL_MODULE_FOLDER), {}},
                            {realFolder(CHATTERLODE_PACKAGE_MODULE_FOLDER), {}}};
    std::string refusal;
    for (const Place& place : places) {
        if (place.folder.empty()) continue;
        Outcome outcome = tryFolder(place.folder, place.stopAt);
        if (!outcome.module) {
            if (refusal.empty()) refusal = outcome.refusal;
            continue;
        }
        // Kept loaded for the rest of the run: the front end's code lives
        // there (and a module of another build has run its constructors).
        std::string problem;
        std::unique_ptr<FrontEnd> frontEnd = frontEndOf(outcome.module, problem);
        if (problem.empty()) return frontEnd;
        refusal = place.folder + "/" + kModuleName + ": " + problem;
        break;
    }
    if (refusal.empty()) {
        refusal = std::string("the window module ") + kModuleName +
                  " is neither beside the program nor in " CHATTERLODE_INSTALL_MODULE_FOLDER;
        if (strcmp(CHATTERLODE_INSTALL_MODULE_FOLDER, CHATTERLODE_PACKAGE_MODULE_FOLDER) != 0)
            refusal += " or " CHATTERLODE_PACKAGE_MODULE_FOLDER;
    }
    fprintf(stderr, "chatterlode: no window: %s\n", refusal.c_str());
    return nullptr;
}

}  // namespace host

# The front door: `make run` builds the program and starts it, `make test`
# builds everything and runs every test. Both install what is missing first.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Debian's own Python, which the Debian packages' modules (Unicorn) are for.
DEBIAN_PYTHON ?= $(shell test -x /usr/bin/python3 && echo /usr/bin/python3 || echo python3)

.PHONY: all run test bench web serve dos dist-dos install uninstall deps-build deps-test deps-web deps-bench clean

all: deps-build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCHATTERLODE_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

run: all
	./$(BUILD)/chatterlode

# The program with its window module, desktop entry, icons and manual page
# under $(PREFIX) (`sudo make install`); `make uninstall` removes every file
# that the last install from $(BUILD) put there, as its manifest lists them.
PREFIX ?= /usr/local
install: deps-build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCHATTERLODE_TESTS=OFF -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD) -j $(JOBS)
	cmake --install $(BUILD)

uninstall:
	cmake --build $(BUILD) --target uninstall

test: deps-test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCHATTERLODE_TESTS=ON -DCHATTERLODE_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCHATTERLODE_TESTS=ON -DCHATTERLODE_SANITIZE=ON -DCHATTERLODE_WERROR=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target unit_tests
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) -L unit
	@if [ -f $(BUILD)/dos/segment.txt ]; then cat $(BUILD)/dos/segment.txt; fi

bench: deps-bench
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCHATTERLODE_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS) --target bench transcript_memory chatterlode
	./$(BUILD)/bench
	./$(BUILD)/transcript_memory
	python3 tests/bench/dos_cycles.py dosbox $(BUILD)/dos/CHATTER.COM $(BUILD)/dos/KEYFEED.COM
	$(DEBIAN_PYTHON) tests/bench/dos_instructions.py $(BUILD)/dos/CHATTER.COM $(BUILD)/dos/CHATTER.ELF assets/tovik.gif
	python3 tests/terminal/bytes_per_key_bench.py $(BUILD)/chatterlode
	$(DEBIAN_PYTHON) tests/terminal/colour_bench.py $(BUILD)/chatterlode $(BUILD)/colour_bench
	cmake --build $(BUILD) --target startup_measure

# The page in the browser: build/web/ (index.html, its script and module) and
# build/web/chatterlode-single.html, which also works from a disk.
web: deps-web
	src/platform/host/web/build_page.sh $(BUILD) $(JOBS)

# The page that `make web` builds, at http://127.0.0.1:$(SERVE_PORT)/ until Ctrl-C.
SERVE_PORT ?= 8000
serve: web
	python3 -m http.server --bind 127.0.0.1 --directory $(BUILD)/web $(SERVE_PORT)

# The DOS program, $(BUILD)/dos/CHATTER.COM, and its archive with a README and
# a DOSBox configuration, $(BUILD)/dos/chatterlode-dos.zip.
dos: deps-build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCHATTERLODE_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target dos_program

dist-dos: dos
	cmake --build $(BUILD) --target dist_dos

deps-build:
	@tools/install_deps.sh build

deps-test:
	@tools/install_deps.sh test

deps-bench:
	@tools/install_deps.sh bench

deps-web:
	@tools/install_deps.sh web

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

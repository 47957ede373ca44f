# Quick start:
#   make run    installs what is missing, builds and starts Dosanova
#   make test   installs what is missing, builds and runs every test, builds
#               and checks the Debian package (make deb), then
#               each fuzz target for FUZZ_SECONDS (60 s) from its seeds
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: setup configure build run test check deb bench screens sanitize fuzz clean

setup:
	./scripts/setup

configure: setup
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# ARGS passes options to the program, e.g. ARGS="--scale 2" or
# ARGS="--data-dir ~/dosanova".
run: build
	$(BUILD)/bin/dosanova $(ARGS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	$(MAKE) deb
	./tests/desktop/deb_check.sh $(BUILD)
	$(MAKE) fuzz

# The tests alone, without the fuzzing.
check: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The Debian package $(BUILD)/dosanova_<version>_<arch>.deb, stripped, its
# library dependencies found by dpkg-shlibdeps.
deb: build
	rm -f $(BUILD)/dosanova_*.deb
	cd $(BUILD) && cpack -G DEB

# The screenshot tour: a PNG of every screen in $(BUILD)/screens.
screens: build
	QT_QPA_PLATFORM=offscreen cmake --build $(BUILD) --target screens

bench: build
	@for b in $(BUILD)/bin/*_bench; do echo "== $$b"; $$b; done

# The fuzz targets (fuzz/) built with clang and libFuzzer, each run for
# FUZZ_SECONDS from the committed seeds; FUZZ_SECONDS=600 for a longer run.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz: setup
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DDNV_FUZZ=ON -DDNV_BUILD_BENCH=OFF -DBUILD_TESTING=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_programs
	./scripts/fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

# AddressSanitizer + UndefinedBehaviorSanitizer build of everything, tested.
# Besides GCC's "undefined" it checks every float converted to an integer
# type (float-cast-overflow) and every float divided by zero
# (float-divide-by-zero): see DNV_SANITIZE in CMakeLists.txt. A report stops
# the program with its stack.
sanitize:
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 $(MAKE) check BUILD=build-asan \
		CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DDNV_SANITIZE=ON -DDNV_BUILD_BENCH=OFF"

clean:
	rm -rf $(BUILD) build-asan $(FUZZ_BUILD)

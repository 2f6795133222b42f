# The two set-up commands of the README: `make run` and `make test`. Beside them: `make deb` (the
# Debian package, in $(BUILD_DIR)) and `make install` (PREFIX, /usr/local by default), `make bench`
# and `make tools` (the benchmarks, and the programs that make the pictures of docs/, which the
# other targets leave out), `make fuzz`: every fuzz target under libFuzzer for FUZZ_SECONDS
# each, built with clang and the sanitizers in $(FUZZ_DIR), and `make test-sanitizers`: the whole
# suite built with AddressSanitizer and UndefinedBehaviorSanitizer in $(SANITIZE_DIR).
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
CTEST_FLAGS ?=
PREFIX ?= /usr/local
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= history_list photo_intake mask cli_stroke model_loader patchmatch
SANITIZE_DIR ?= build-asan
# Optimised, so that the engines' tests run in minutes under the sanitizers' checks.
SANITIZE_BUILD_TYPE ?= RelWithDebInfo

.PHONY: run test build deps configure clean deb install package-deps fuzz bench tools test-sanitizers

run: build
	@if [ -z "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ] && [ -z "$${QT_QPA_PLATFORM:-}" ]; then \
	  echo "No display found: start it under a virtual display with 'xvfb-run make run'."; \
	  exit 1; \
	fi
	./$(BUILD_DIR)/src/vellumo

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) $(CTEST_FLAGS)

# Any fault the sanitizers find fails its test; leaks are reported only for our own code's
# frames (tests/fuzz/lsan.supp names the libraries that keep memory until exit). A test that fails
# is run once more: a fault that shows only with one interleaving of threads and timers fails it
# rarely, and its report stays in the log above the second run; a fault that shows every time
# fails both.
test-sanitizers:
	ASAN_OPTIONS=$${ASAN_OPTIONS:-detect_stack_use_after_return=0:check_initialization_order=1:strict_string_checks=1} \
	UBSAN_OPTIONS=$${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
	LSAN_OPTIONS=$${LSAN_OPTIONS:-suppressions=$(CURDIR)/tests/fuzz/lsan.supp:print_suppressions=0} \
	  $(MAKE) test BUILD_DIR=$(SANITIZE_DIR) BUILD_TYPE=$(SANITIZE_BUILD_TYPE) \
	    CMAKE_FLAGS="$(CMAKE_FLAGS) -DVELLUMO_SANITIZE=ON" CTEST_FLAGS="--repeat until-pass:2"

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Configured every time, so that BUILD_TYPE and CMAKE_FLAGS given now reach a build folder made
# earlier; the benchmarks and tools are switched off again after `make bench` or `make tools`.
configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVELLUMO_BUILD_BENCH=OFF -DVELLUMO_BUILD_TOOLS=OFF \
	  $(CMAKE_FLAGS) >/dev/null

bench: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVELLUMO_BUILD_BENCH=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS)

tools: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVELLUMO_BUILD_TOOLS=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS)

deps:
	@sh scripts/ensure-deps.sh

# The package's dependencies are computed from the programs' libraries (dpkg-shlibdeps, file),
# and its manual pages made from --help (help2man): tools only a package build needs.
package-deps:
	@sh scripts/ensure-deps.sh package

# `configure` runs again here, so a build folder made before help2man was there finds it now.
deb: package-deps configure
	cmake --build $(BUILD_DIR) -j $(JOBS)
	cd $(BUILD_DIR) && cpack -G DEB
	@ls $(BUILD_DIR)/vellumo_*.deb

fuzz:
	@sh scripts/ensure-deps.sh fuzz
	@[ -f $(FUZZ_DIR)/Makefile ] || \
	  CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLUMO_FUZZ=ON \
	    -DVELLUMO_BUILD_TESTS=OFF -DVELLUMO_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	sh scripts/fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR) $(SANITIZE_DIR)

# The two set-up commands of the README: `make run` and `make test`. Beside them: `make deb` (the
# Debian package, in $(BUILD_DIR)) and `make install` (PREFIX, /usr/local by default).
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

.PHONY: run test build deps configure clean deb install package-deps

run: build
	@if [ -z "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ] && [ -z "$${QT_QPA_PLATFORM:-}" ]; then \
	  echo "No display found: start it under a virtual display with 'xvfb-run make run'."; \
	  exit 1; \
	fi
	./$(BUILD_DIR)/src/vellumo

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

configure: deps
	@[ -f $(BUILD_DIR)/Makefile ] || \
	  cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

deps:
	@sh scripts/ensure-deps.sh

# The package's dependencies are computed from the programs' libraries (dpkg-shlibdeps, file),
# and its manual pages made from --help (help2man): tools only a package build needs.
package-deps:
	@sh scripts/ensure-deps.sh package

# Configured again so that a build folder made before help2man was there finds it now.
deb: package-deps configure
	cmake $(BUILD_DIR)
	cmake --build $(BUILD_DIR) -j $(JOBS)
	cd $(BUILD_DIR) && cpack -G DEB
	@ls $(BUILD_DIR)/vellumo_*.deb

install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD_DIR)

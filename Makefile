# The two commands a newcomer needs: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || sysctl -n hw.ncpu 2>/dev/null || echo 2)
# Where `make install` puts bin/tovarek, libexec/tovarek/, the desktop entry and the icons (on
# macOS: Tovarek.app, into /Applications); DESTDIR, when given, is put in front of it.
PREFIX ?= $(if $(filter Darwin,$(shell uname -s)),/Applications,/usr/local)
# With ccache installed, a tree configured here compiles through it: rebuilding what did not
# change (after `make clean`, or the test layers' own trees) costs next to nothing.
ifneq ($(shell command -v ccache 2>/dev/null),)
export CMAKE_C_COMPILER_LAUNCHER ?= ccache
export CMAKE_CXX_COMPILER_LAUNCHER ?= ccache
endif

.PHONY: deps run-deps build build-agent run test bench install package windows clean

# Everything the tests, benchmarks and packages need; run-deps only what the agent needs.
deps:
	bash scripts/install-deps

run-deps:
	bash scripts/install-deps run

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DTOVAREK_TESTS=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The agent and its helpers alone: a first `make run` builds no test.
build-agent: run-deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tovarek

run: build-agent
	bash scripts/run-agent $(BUILD_DIR)

test: build
	bash scripts/run-tests $(BUILD_DIR)

bench: build
	bash bench/run $(BUILD_DIR)

# The build folder remembers where its agent went (not for a staged DESTDIR), so that the build's
# own copy, asked to start at login, names the installed one wherever PREFIX was.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"
	if [ -z "$(DESTDIR)" ] && [ "$$(uname -s)" != Darwin ]; then realpath -m "$(PREFIX)/bin/tovarek" > $(BUILD_DIR)/installed-agent; fi

# The Debian package, tovarek_<version>_<arch>.deb, in $(BUILD_DIR); on macOS the disk image
# Tovarek-<version>.dmg, Tovarek.app beside a link to /Applications.
package: build
	cd $(BUILD_DIR) && if [ "$$(uname -s)" = Darwin ]; then cpack -G DragNDrop; else cpack -G DEB; fi

# The Windows agent, its tests and its packages, cross-compiled with MinGW-w64 in build-windows/.
windows: deps
	bash scripts/build-windows build-windows

clean:
	rm -rf $(BUILD_DIR) build-*

# The two commands a newcomer needs: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || sysctl -n hw.ncpu 2>/dev/null || echo 2)
# Where `make install` puts bin/tovarek, libexec/tovarek/, the desktop entry and the icons (on
# macOS: Tovarek.app, into /Applications); DESTDIR, when given, is put in front of it.
PREFIX ?= $(if $(filter Darwin,$(shell uname -s)),/Applications,/usr/local)

.PHONY: deps build run test bench install package windows clean

deps:
	bash scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	bash scripts/run-agent $(BUILD_DIR)

test: build
	bash scripts/run-tests $(BUILD_DIR)

bench: build
	bash bench/run $(BUILD_DIR)

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# The Debian package, tovarek_<version>_<arch>.deb, in $(BUILD_DIR); on macOS the disk image
# Tovarek-<version>.dmg, Tovarek.app beside a link to /Applications.
package: build
	cd $(BUILD_DIR) && if [ "$$(uname -s)" = Darwin ]; then cpack -G DragNDrop; else cpack -G DEB; fi

# The Windows agent, its tests and its packages, cross-compiled with MinGW-w64 in build-windows/.
windows: deps
	bash scripts/build-windows build-windows

clean:
	rm -rf $(BUILD_DIR) build-*

# The two commands a newcomer needs: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || sysctl -n hw.ncpu 2>/dev/null || echo 2)

.PHONY: deps build run test bench clean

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

clean:
	rm -rf $(BUILD_DIR) build-*

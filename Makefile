# Front door: `make run`, `make test` and `make test-arm64` install what is missing, build and go.
JOBS ?= $(shell nproc)
BUILD ?= build

.PHONY: run test test-arm64 build bench deps clips

deps:
	bash scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

clips: build
	bash scripts/make-sample-clips data/videos

run: build clips
	$(BUILD)/bin/corvanel

test: deps
	bash scripts/run-tests

test-arm64:
	bash scripts/arm64-check

bench: build
	$(BUILD)/bench/corvanel_bench

# Front door: `make run`, `make test` and `make test-arm64` install what is missing, build and go.
# On a fresh machine `sh scripts/bootstrap` installs make itself first.
JOBS ?= $(shell nproc)
BUILD ?= build

.PHONY: run test test-arm64 build bench deps clips fuzz

deps:
	bash scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

clips: build
	bash scripts/make-sample-clips data

run: build clips
	$(BUILD)/bin/corvanel

test:
	bash scripts/install-deps --tests
	JOBS=$(JOBS) bash scripts/run-tests

test-arm64:
	JOBS=$(JOBS) bash scripts/arm64-check

bench:
	bash scripts/install-deps --tests
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANEL_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS) --target corvanel_bench
	$(BUILD)/bench/corvanel_bench

# Every file reader under libFuzzer, FUZZ_SECONDS each (one minute by default).
FUZZ_SECONDS ?= 60
fuzz:
	bash scripts/install-deps --tests
	JOBS=$(JOBS) bash scripts/fuzz $(FUZZ_SECONDS)

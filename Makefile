# Front door: `make run` and `make test` install what is missing, build and go.
JOBS ?= $(shell nproc)
BUILD ?= build

.PHONY: run test build bench deps clips fuzz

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

bench: build
	$(BUILD)/bench/corvanel_bench

# Every file reader under libFuzzer, FUZZ_SECONDS each (one minute by default).
FUZZ_SECONDS ?= 60
fuzz: deps
	JOBS=$(JOBS) bash scripts/fuzz $(FUZZ_SECONDS)

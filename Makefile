# Entry points. Each one installs what is missing, configures and builds first.
.PHONY: run test deps build bench fuzz asan-test

FUZZ_SECONDS ?= 20

deps:
	@scripts/install-deps

build: deps
	@cmake --preset debug >/dev/null
	@cmake --build --preset debug

run: build
	./build/debug/bin/tarnwick --simulate heron

test: build
	ctest --preset debug

asan-test: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan
	ctest --preset asan

bench: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release
	@for b in build/release/bench/bench_*; do echo "== $$b"; $$b; done

fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz
	@scripts/run-fuzzers $(FUZZ_SECONDS)

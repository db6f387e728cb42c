# Two entry points on a fresh Debian machine: `make demo` and `make test`.
# The sanitizer variants rebuild everything under ASan and UBSan; the deliverables must stay clean there.
PRESETS := linux-i686 linux-x86_64 mingw-i686 mingw-x86_64 linux-i686-asan linux-x86_64-asan
JOBS ?= $(shell nproc)

BUILDS := $(addprefix build-,$(PRESETS))
TESTS := $(addprefix test-,$(PRESETS))

.PHONY: bootstrap demo pictures test build clean fuzz bench $(BUILDS) $(TESTS) build-fuzz-i686 test-fuzz-i686

bootstrap:
	@scripts/bootstrap.sh

$(BUILDS): build-%: bootstrap
	cmake --preset $* >/dev/null
	cmake --build --preset $* -j $(JOBS)

$(TESTS): test-%: build-%
	ctest --preset $* -j $(JOBS)

# tunectl.exe and romflash.exe under Wine are compared with the linux-i686 build's tools.
test-mingw-i686 test-mingw-x86_64: build-linux-i686

build: $(BUILDS)

# Only what the demo runs: tunectl (with the plug-in it loads) and romflash (with its update module).
DEMO_TARGETS := tunectl romflash
demo: bootstrap
	cmake --preset linux-i686 >/dev/null
	cmake --build --preset linux-i686 -j $(JOBS) --target $(DEMO_TARGETS)
	scripts/demo.sh

# The README's pictures (docs/*.png), drawn with matplotlib from the tools' JSON; not part of make test.
pictures: bootstrap
	cmake --preset linux-i686 >/dev/null
	cmake --build --preset linux-i686 -j $(JOBS) --target tunectl
	scripts/pictures.sh

test: $(TESTS) test-fuzz-i686

# Google Benchmark programs (the update module's in linux-x86_64, the plug-in's load and item
# operations against their floors in linux-i686; run only here), then the tools' CPU time and peak
# memory beside openssl (tunectl from the linux-i686 preset), and the web console's first load in
# headless Chromium.
bench: build-linux-x86_64 build-linux-i686
	build/linux-x86_64/bin/update_module_bench
	build/linux-i686/bin/item_ops_bench
	build/linux-i686/bin/item_chain_costs
	bench/tools_bench.py --romflash-build build/linux-x86_64 --tunectl-build build/linux-i686
	bench/web_console_bench.py --tunectl-build build/linux-i686
	bench/serve_bench.py --tunectl-build build/linux-i686

# The fuzz preset (clang, every library instrumented): each fuzz target for FUZZ_SECONDS from its seeds
# and its corpus of earlier runs (build/fuzz-i686/fuzz-corpus/); `make test` runs each for
# CI_FUZZ_SECONDS.
FUZZ_SECONDS ?= 60
CI_FUZZ_SECONDS ?= 5
build-fuzz-i686: bootstrap
	cmake --preset fuzz-i686 >/dev/null
	cmake --build --preset fuzz-i686 -j $(JOBS)

fuzz: build-fuzz-i686
	scripts/run_fuzzers.sh build/fuzz-i686 $(FUZZ_SECONDS)

test-fuzz-i686: build-fuzz-i686
	scripts/run_fuzzers.sh build/fuzz-i686 $(CI_FUZZ_SECONDS)

clean:
	rm -rf build

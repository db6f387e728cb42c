# Two entry points on a fresh Debian machine: `make demo` and `make test`.
# The sanitizer variants rebuild everything under ASan and UBSan; the deliverables must stay clean there.
PRESETS := linux-i686 linux-x86_64 mingw-i686 mingw-x86_64 linux-i686-asan linux-x86_64-asan
JOBS ?= $(shell nproc)

BUILDS := $(addprefix build-,$(PRESETS))
TESTS := $(addprefix test-,$(PRESETS))

.PHONY: bootstrap demo test build clean fuzz bench $(BUILDS) $(TESTS)

bootstrap:
	@scripts/bootstrap.sh

$(BUILDS): build-%: bootstrap
	cmake --preset $* >/dev/null
	cmake --build --preset $* -j $(JOBS)

$(TESTS): test-%: build-%
	ctest --preset $* -j $(JOBS)

# tunectl.exe under Wine is compared with the Linux build's tunectl.
test-mingw-i686: build-linux-i686

build: $(BUILDS)

demo: build-linux-i686
	scripts/demo.sh

test: $(TESTS)

# Google Benchmark programs (the update module's in linux-x86_64, the plug-in's load and item
# operations against their floors in linux-i686; run only here), then the tools' CPU time and peak
# memory beside openssl (tunectl from the linux-i686 preset).
bench: build-linux-x86_64 build-linux-i686
	build/linux-x86_64/bin/update_module_bench
	build/linux-i686/bin/item_ops_bench
	build/linux-i686/bin/item_chain_costs
	bench/tools_bench.py --romflash-build build/linux-x86_64 --tunectl-build build/linux-i686

# libFuzzer targets of the parsers of outside bytes (clang with its runtime), a bounded run each.
FUZZ_RUNS ?= 200000
FUZZ_FLAGS := -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I.
fuzz: bootstrap
	mkdir -p build/fuzz
	clang++ $(FUZZ_FLAGS) fuzz/acpi_parsers_fuzz.cpp firmware/acpi_parse.cpp -o build/fuzz/acpi_parsers_fuzz
	build/fuzz/acpi_parsers_fuzz -runs=$(FUZZ_RUNS)

clean:
	rm -rf build

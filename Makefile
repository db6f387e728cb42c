# Two entry points on a fresh Debian machine: `make demo` and `make test`.
PRESETS := linux-i686 linux-x86_64 mingw-i686 mingw-x86_64
JOBS ?= $(shell nproc)

BUILDS := $(addprefix build-,$(PRESETS))
TESTS := $(addprefix test-,$(PRESETS))

.PHONY: bootstrap demo test build clean $(BUILDS) $(TESTS)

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

clean:
	rm -rf build

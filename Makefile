# Two entry points on a fresh Debian machine: `make demo` and `make test`.
LINUX_PRESETS := linux-i686 linux-x86_64
PRESETS := $(LINUX_PRESETS)
JOBS ?= $(shell nproc)

.PHONY: bootstrap demo test build clean $(addprefix build-,$(PRESETS)) $(addprefix test-,$(PRESETS))

bootstrap:
	@scripts/bootstrap.sh

build-%: bootstrap
	cmake --preset $* >/dev/null
	cmake --build --preset $* -j $(JOBS)

test-%: build-%
	ctest --preset $* -j $(JOBS)

build: $(addprefix build-,$(PRESETS))

demo: build-linux-i686
	scripts/demo.sh

test: $(addprefix test-,$(PRESETS))

clean:
	rm -rf build

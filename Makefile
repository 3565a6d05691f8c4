# Two entry points: `make run` and `make test`. Both install what is missing first.
SHELL := /bin/bash
.SHELLFLAGS := -eu -o pipefail -c
ROOT := $(abspath .)
BUILD := $(ROOT)/build
JOBS ?= $(shell nproc)

APT_PACKAGES := cmake ninja-build g++ pkg-config git \
  libgtk-3-dev libwebkit2gtk-4.1-dev libcurl4-openssl-dev libssl-dev nlohmann-json3-dev \
  libzip-dev libpng-dev libxml2-dev libbrotli-dev libidn2-dev libicu-dev libarchive-dev \
  libgtest-dev libgmock-dev libbenchmark-dev googletest \
  python3 openssl curl zip unzip brotli xdg-utils time \
  xvfb xauth xdotool imagemagick x11-utils chromium webkit2gtk-driver ffmpeg dpkg-dev file \
  gstreamer1.0-libav gstreamer1.0-plugins-bad gstreamer1.0-gl \
  librsvg2-bin desktop-file-utils lintian \
  clang libclang-rt-14-dev lld valgrind

# Headless-friendly GTK/WebKit: no session bus, no accessibility bus.
export GSETTINGS_BACKEND := memory
export NO_AT_BRIDGE := 1

.PHONY: run test deps apt npm page build build-asan build-fuzz fuzz test-cpp test-page test-brs test-browser test-gui test-package package bench clean

run: deps build
	@if [ -z "$${DISPLAY:-}" ] && [ -z "$${WAYLAND_DISPLAY:-}" ]; then \
	  echo "make run: no display (DISPLAY and WAYLAND_DISPLAY are unset); start it from a desktop session or under xvfb-run."; exit 1; fi
	exec $(BUILD)/release/lumatrope-zirerir

# Tests reach only loopback servers: whatever else the program would fetch on its own (the
# update check at start) goes to a proxy address where nothing listens, and fails at once.
TEST_NET := HTTPS_PROXY=http://127.0.0.1:9 HTTP_PROXY=http://127.0.0.1:9 ALL_PROXY=http://127.0.0.1:9 \
  https_proxy=http://127.0.0.1:9 http_proxy=http://127.0.0.1:9 all_proxy=http://127.0.0.1:9 \
  NO_PROXY=127.0.0.1,localhost,::1 no_proxy=127.0.0.1,localhost,::1

test: deps build build-asan
	$(TEST_NET) $(MAKE) --no-print-directory test-cpp test-page test-brs test-browser test-gui test-package

deps: apt npm

apt:
	@missing=$$(for p in $(APT_PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	command -v npm >/dev/null || missing="$$missing nodejs npm"; \
	if [ -n "$$missing" ]; then \
	  echo "installing:" $$missing; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi

frontend/node_modules/.package-lock.json: frontend/package-lock.json
	cd frontend && npm ci --no-audit --no-fund
	touch $@

npm: frontend/node_modules/.package-lock.json

page: npm
	cd frontend && npm run build --silent

build: page
	cmake -S backend -B $(BUILD)/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD)/release -j $(JOBS)

build-asan: page
	cmake -S backend -B $(BUILD)/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZIRERIR_SANITIZE=ON -DZIRERIR_GUI=OFF >/dev/null
	cmake --build $(BUILD)/asan -j $(JOBS)

test-cpp:
	cd $(BUILD)/release && ctest --output-on-failure -j $(JOBS) -LE 'gui|package'
	cd $(BUILD)/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) -LE gui

test-page:
	cd frontend && npx vitest run

# libFuzzer harnesses, built by clang in a tree of their own, each run for FUZZ_SECONDS from its
# seeds in backend/tests/fixtures/fuzz; what they find is kept in build/fuzz/crashes. make test
# replays the stored inputs through the same harnesses in the ordinary builds (label fuzz).
FUZZ_SECONDS ?= 60
FUZZ_HARNESSES ?= design_text design_value project feed digest mime operator_file

build-fuzz: apt
	cmake -S backend -B $(BUILD)/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZIRERIR_FUZZ=ON -DZIRERIR_TESTS=OFF -DZIRERIR_GUI=OFF >/dev/null
	cmake --build $(BUILD)/fuzz -j $(JOBS)

fuzz: build-fuzz
	mkdir -p $(BUILD)/fuzz/crashes
	failed=; for h in $(FUZZ_HARNESSES); do \
	  mkdir -p $(BUILD)/fuzz/corpus/$$h; \
	  dict=; if [ -f $(ROOT)/backend/fuzz/$$h.dict ]; then dict=-dict=$(ROOT)/backend/fuzz/$$h.dict; fi; \
	  $(BUILD)/fuzz/fuzz/fuzz_$$h -max_total_time=$(FUZZ_SECONDS) -timeout=30 -print_final_stats=1 $$dict \
	    -artifact_prefix=$(BUILD)/fuzz/crashes/$$h- $(BUILD)/fuzz/corpus/$$h $(ROOT)/backend/tests/fixtures/fuzz/$$h \
	    || failed="$$failed $$h"; \
	done; \
	if [ -n "$$failed" ]; then echo "make fuzz: faults found by$$failed (inputs in $(BUILD)/fuzz/crashes)"; exit 1; fi

# Generated BrightScript: compiler checks of the goldens, interpreter runs with fake player objects.
test-brs:
	cd frontend && ZIRERIR_BUILD=$(BUILD)/release node --test --test-concurrency=1 tests/brs/

test-browser:
	cd frontend && ZIRERIR_BUILD=$(BUILD)/release node --test --test-concurrency=1 tests/browser/

# Tests of the real window, under a virtual display the Makefile starts.
test-gui:
	cd $(BUILD)/release && xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" ctest --output-on-failure -L gui

# The .deb built from the release build, taken apart and checked.
test-package:
	cd $(BUILD)/release && ctest --output-on-failure -L package

# Every benchmark program of backend/bench and every script there, each printing
# "RATIO name value" lines against a reference measured in the same run; all ratios again at the end.
bench: deps build
	@log=$$(mktemp); status=0; \
	for b in $(BUILD)/release/*_bench; do \
	  echo "== $$(basename $$b)"; $(TEST_NET) "$$b" 2>&1 | tee -a "$$log" || status=1; \
	done; \
	for s in backend/bench/*.sh backend/bench/*_bench.py; do \
	  case "$$s" in *.py) run=python3;; *) run=bash;; esac; \
	  echo "== $$(basename $$s)"; $(TEST_NET) $$run "$$s" $(BUILD)/release 2>&1 | tee -a "$$log" || status=1; \
	done; \
	echo "== ratios"; grep '^RATIO ' "$$log" || true; rm -f "$$log"; exit $$status

package: deps build
	cd $(BUILD)/release && cpack -G DEB

clean:
	rm -rf $(BUILD) frontend/dist

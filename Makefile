# The two commands of the README: `make run` and `make test`. Everything else is a step of those.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
DEMO_HOME  ?= $(HOME)/.local/share/orvane-demo

APT_PACKAGES = build-essential cmake ninja-build ccache pkg-config \
    qt6-base-dev qt6-base-dev-tools qt6-websockets-dev qt6-httpserver-dev qt6-svg-dev libgl-dev \
    qcoro-qt6-dev qtkeychain-qt6-dev libcups2-dev libbenchmark-dev \
    fonts-material-design-icons-iconfont cups cups-client cups-bsd \
    gnome-keyring dbus dbus-x11 xvfb clang-tidy clang-format lld g++-mingw-w64-x86-64-posix wine64 \
    libqrencode-dev zbar-tools

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# CI builds everything from a clean clone and debugs nothing there: its release build has no
# debug tables (a fifth of each compile). The sanitizer build keeps line tables only, which is
# what its reports print.
ifdef CI
RELEASE_FLAGS = -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG"
endif

.PHONY: deps configure build run test test-asan tidy bench package clean

# Installs only the packages that are missing.
deps:
	@missing=""; for p in $(APT_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -qq && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(RELEASE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Starts the development server (demo restaurant on 127.0.0.1-3) and the application against it.
run: build
	@mkdir -p $(DEMO_HOME)
	@$(BUILD)/tools/devserver/orvane-devserver > $(DEMO_HOME)/devserver.log 2>&1 & echo $$! > $(DEMO_HOME)/devserver.pid; \
	sleep 0.5; \
	$(BUILD)/src/orvane --installation assets/demo.ini --settings $(DEMO_HOME)/settings.ini; status=$$?; \
	kill $$(cat $(DEMO_HOME)/devserver.pid) 2>/dev/null; exit $$status

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer. Built without the
# precompiled header, so that a source that leans on it for a header it does not include fails here.
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DORVANE_SANITIZE=ON -DORVANE_BUILD_BENCH=OFF -DORVANE_PCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 600

# clang-tidy's naming checks (.clang-tidy) over the sources, with the build's compile commands.
tidy: build
	tools/tidy/run.sh $(BUILD)

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && QT_QPA_PLATFORM=offscreen $$b; done

# The Debian package of the application ($(BUILD)/orvane_<version>_<arch>.deb); only the application
# is built for it. packaging/linux/check_deb.sh builds it and checks it without installing it.
package: configure
	cmake --build $(BUILD) -j $(JOBS) --target orvane
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

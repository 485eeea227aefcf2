# The two commands of a fresh machine:
#   make run   installs what is missing, builds, and starts Zelvane on the
#              embedded network
#   make test  installs what is missing, builds with AddressSanitizer and
#              UBSan, and runs every test headless
# Nothing is downloaded at build time; every dependency is a Debian package.

JOBS ?= 2
BUILD_DIR ?= build
TEST_BUILD_DIR ?= build-test

PACKAGES := cmake make g++ pkg-config qt6-base-dev libgl-dev libsodium-dev \
            libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core fonts-urw-base35 xvfb xauth \
            libldap-dev libssl-dev openssl slapd ldap-utils clang libclang-rt-14-dev

SUDO := $(shell [ "$$(id -u)" -eq 0 ] || echo sudo)

.PHONY: run test deps build build-test bench screenshots clean

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVANE_BUILD_TESTS=OFF
	cmake --build $(BUILD_DIR) -j$(JOBS) --target zelvane zelvane-login

run: build
	./$(BUILD_DIR)/src/shell/zelvane

build-test: deps
	cmake -S . -B $(TEST_BUILD_DIR) -DCMAKE_BUILD_TYPE=Debug -DZELVANE_WERROR=ON \
	  -DZELVANE_SANITIZE=ON -DZELVANE_BUILD_BENCH=ON
	cmake --build $(TEST_BUILD_DIR) -j$(JOBS)

test: build-test
	cd $(TEST_BUILD_DIR) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j$(JOBS)

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZELVANE_BUILD_TESTS=OFF -DZELVANE_BUILD_BENCH=ON
	cmake --build build-bench -j$(JOBS)
	QT_QPA_PLATFORM=offscreen ./build-bench/bench/bench_listing

screenshots: build
	scripts/screenshots.sh $(BUILD_DIR)/src/shell/zelvane docs

clean:
	rm -rf $(BUILD_DIR) $(TEST_BUILD_DIR) build-bench

# Entry points for people and CI. Every target installs what it needs first.
BUILD ?= build
JOBS ?= 2
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release

.PHONY: setup build test test-without-qt demo package format check-format fuzz bench bench-peers

setup:
	bash scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$(JOBS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

# The build for clusters: the core, the batch tool and their tests without
# any Qt package (a Qt found by mistake fails the configure step).
test-without-qt: setup
	cmake -S . -B $(BUILD)-without-qt $(CMAKE_FLAGS) -DTOLMARA_BUILD_GUI=OFF \
		-DTOLMARA_BUILD_BENCH=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON --no-warn-unused-cli
	cmake --build $(BUILD)-without-qt -j$(JOBS)
	cd $(BUILD)-without-qt && ctest --output-on-failure -j$(JOBS)

# The main job: build the batch tool and analyse a bundled example with the
# default settings; the report goes to the terminal.
demo: setup
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$(JOBS) --target tolmara-cli
	$(BUILD)/src/cli/tolmara-cli --kind multilocus --measure gregorius examples/genotypes.txt

# tolmara_<version>_amd64.deb in $(BUILD): the programs, manual pages,
# completion, desktop entry, guide and examples. Builds only what goes in
# (CPack would build every target first, tests and benchmarks too).
package: setup
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
	cmake --build $(BUILD) -j$(JOBS) --target tolmara-package-files
	cd $(BUILD) && cpack -G DEB

format: setup
	clang-format -i $$(git ls-files '*.cpp' '*.h')

check-format: setup
	bash scripts/check-format.sh

# Builds in Release mode and prints the benchmark tables as Markdown (about
# 10 minutes on 2 cores; `make bench BENCH_ARGS=--quick` takes a few).
bench: build
	$(BUILD)/bench/tolmara-bench $(BENCH_ARGS)

# Tolmara beside vegan, spdep and ade4 on the same generated data and classes;
# installs R and the three packages first. Long: the peers take minutes per
# case (`make bench-peers PEER_PERMUTATIONS=99` for a shorter run).
bench-peers: setup
	BUILD=$(BUILD) bash scripts/bench-peers.sh

FUZZ_SECONDS ?= 60
# Fuzzes the data file reader and loaders with libFuzzer (clang), each target in turn.
fuzz: setup
	bash scripts/fuzz.sh $(FUZZ_SECONDS)

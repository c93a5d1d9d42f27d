# Thin wrapper around CMake: `make` builds the Release engine and command in
# build/ with the tests and benchmarks, `make play` builds only the engine
# and the command and starts a game against the engine, `make test` runs every
# test, `make sanitize` runs them again under AddressSanitizer and
# UndefinedBehaviorSanitizer, `make threadsan` the parallel search's under
# ThreadSanitizer, `make db` builds the 6-piece endgame database
# into db/ (`make db7` the 7-piece one, `make db8` the 8-piece one) and `make dbverify` checks it, `make match` plays the working
# tree's engine against the last commit's with an SPRT, `make book` rebuilds
# the opening book that ships in engines/, `make windows` cross-builds the
# engine as build-windows/tolm.dll with MinGW-w64, `make install PREFIX=...`
# installs the command, the library and the data (DESTDIR= puts it below a
# staging root), `make dist` makes the release packages in dist/, `make net` the network in
# engines/ (self-play, training, and four more rounds, each on the last network's games).
BUILD ?= build
WINBUILD ?= build-windows
SANBUILD ?= build-sanitize
TSANBUILD ?= build-threadsan
DEBUGBUILD ?= build-debug
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# ON makes every warning an error, as CI builds.
WERROR ?= OFF

.PHONY: all play test sanitize threadsan debugmatch bench db db7 db8 dbverify match book windows install dist net format format-check clean

all:
	cmake -S . -B $(BUILD) -DTOLM_WERROR=$(WERROR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

# A game needs the library and the command only, not the tests and the
# benchmarks. The first game also builds the endgame database up to five
# pieces (half a minute on two cores) when db/ has none; make db builds six.
# Each step says what it does before it starts, as a newcomer waits on it.
play:
	@echo "== 1/3 building the engine and the tolm command in $(BUILD)/ (the first time about two minutes on two cores)"
	@cmake -S . -B $(BUILD) -DTOLM_WERROR=$(WERROR) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target tolmhost tolm
	@if test -f db/db2.idx; then echo "== 2/3 the endgame database is in db/"; \
	else echo "== 2/3 building the endgame database up to 5 pieces into db/ (first game only, about 30 s on two cores)"; \
	$(BUILD)/tolm dbgen --pieces 5 --out db; fi
	@echo "== 3/3 starting the game: $(BUILD)/tolm play (type help at the prompt)"
	@$(BUILD)/tolm play

# The tests run with HOME and the XDG folders pointed at empty folders, and
# fail when they write there, at the root or into the sources.
test: all
	@if command -v x86_64-w64-mingw32-g++ >/dev/null 2>&1; then $(MAKE) --no-print-directory windows; \
	else echo "MinGW-w64 is not installed: the Windows DLL is not built, its test is skipped"; fi
	@command -v wine >/dev/null 2>&1 || echo "Wine is not installed: the Windows DLL's test is skipped"
	scripts/cleantest $(BUILD) -j $(JOBS)

sanitize:
	cmake -S . -B $(SANBUILD) -DTOLM_WERROR=$(WERROR) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DTOLM_SANITIZE=ON -DTOLM_BENCH=OFF
	cmake --build $(SANBUILD) -j $(JOBS)
	scripts/cleantest $(SANBUILD) -j $(JOBS)

# The tests of the parallel search under ThreadSanitizer: any report it
# makes fails them.
threadsan:
	cmake -S . -B $(TSANBUILD) -DTOLM_WERROR=$(WERROR) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DTOLM_TSAN=ON -DTOLM_BENCH=OFF
	cmake --build $(TSANBUILD) -j $(JOBS) --target test_search test_interface
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" scripts/cleantest $(TSANBUILD) -j $(JOBS) -R 'testdata.database|Parallel'

# The engine's assertions in play: a debug build of the library and the
# command (the tests do without one: make sanitize runs them with the
# assertions on), its bench and a short match of the engine against itself
# (scripts/debugmatch); any failed assertion fails it.
debugmatch:
	cmake -S . -B $(DEBUGBUILD) -DTOLM_WERROR=$(WERROR) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DTOLM_TESTS=OFF -DTOLM_BENCH=OFF
	cmake --build $(DEBUGBUILD) -j $(JOBS) --target tolmhost tolm
	scripts/debugmatch $(DEBUGBUILD)

# The search bench (its node count and speed) beside perft's speed from the
# start, the move generators' measure; then the benchmark programs.
bench: all
	@echo "== the search: $(BUILD)/tolm bench"
	@$(BUILD)/tolm bench
	@echo "== the move generators: $(BUILD)/tolm perft 12"
	@$(BUILD)/tolm perft 12
	@echo "== the benchmark programs: $(BUILD)/tolmbench"
	@$(BUILD)/tolmbench

db: all
	$(BUILD)/tolm dbgen --pieces 6 --out db

# Seven pieces, four a side at most: hours of processor time and about
# 10 GB of memory (see docs/endgame-databases.md); THREADS limits the threads it takes.
db7: all
	$(BUILD)/tolm dbgen --pieces 7 --out db --keep-work $(if $(THREADS),--threads $(THREADS))

# Eight pieces, four against four, on top of the 7-piece work files that
# make db7 keeps: the largest build of the project, hours on many threads,
# up to 9 GB of memory and about 40 GB of disk (see docs/); it goes on
# where it stopped when started again, and removes the work files once the
# files are in place.
db8: all
	$(BUILD)/tolm dbgen --pieces 8 --out db $(if $(THREADS),--threads $(THREADS))

dbverify: all
	$(BUILD)/tolm dbverify db

match: all
	scripts/match

# The shipped book: the start and the three-move openings, six plies deep
# from each, the moves within 4 of the best expanded, searched to depth 15.
# A fixed depth makes the same bytes on every machine.
book: all
	$(BUILD)/tolm book build --from openings/three-move.txt --start --depth 15 --plies 6 --window 4 \
		--out engines/book.bin

# The DLL a Windows game program loads, and its test host (the test suite
# runs it under Wine).
windows:
	cmake -S . -B $(WINBUILD) -DTOLM_WERROR=$(WERROR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release
	cmake --build $(WINBUILD) -j $(JOBS)

PREFIX ?= /usr/local
install: all
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# dist/tolm_VERSION_amd64.deb and dist/tolm-VERSION-windows-x64.zip.
dist: all windows
	mkdir -p dist
	cd $(BUILD) && cpack -G DEB
	cmake --build $(WINBUILD) --target zip
	cp $(BUILD)/package/tolm_*_amd64.deb $(WINBUILD)/tolm-*-windows-x64.zip dist/
	@ls -l dist

# Needs PyTorch (scripts/setup --training); see training/ and docs/network-training.md.
net: all
	scripts/makenet

# The sources formatted by machine (clang-format, black); format-check
# changes nothing and fails on a file that is not, as CI does.
format:
	scripts/format

format-check:
	scripts/format --check

clean:
	rm -rf $(BUILD) $(SANBUILD) $(TSANBUILD) $(DEBUGBUILD) $(WINBUILD) build-base

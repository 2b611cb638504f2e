# The README's commands. `make demo` runs the utility on a ready-made sample practice; `make test`
# builds and runs every test, then again under AddressSanitizer and UndefinedBehaviorSanitizer,
# then the fuzz targets briefly, then the Windows build's tests under Wine.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Warnings are errors in the test targets (and so in CI, which runs make test), never in a plain
# build: the value applies to the builds these targets configure, `build` and `windows` included.
WERROR_FLAGS ?=
test test-plain test-asan test-fuzz test-windows: WERROR_FLAGS = -DCLASSEMENT_WERROR=ON

.PHONY: all deps build test test-plain test-asan test-fuzz windows test-windows demo demo-windows bench fuzz reliability \
        screenshots screenshots-windows package clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR_FLAGS) $(CMAKE_FLAGS)
	cmake --build build -j$(JOBS)

test: test-plain test-asan test-fuzz test-windows

test-plain: build
	QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j$(JOBS)

test-asan: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCLASSEMENT_SANITIZE=ON -DCLASSEMENT_BENCH=OFF $(WERROR_FLAGS) $(CMAKE_FLAGS)
	cmake --build build-asan -j$(JOBS)
	QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir build-asan --output-on-failure -j$(JOBS)

# The fuzz targets need clang; each runs for FUZZ_SECONDS.
FUZZ_SECONDS ?= 10
test-fuzz: deps
	cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCLASSEMENT_FUZZ=ON -DCLASSEMENT_GUI=OFF -DCLASSEMENT_TESTS=OFF -DCLASSEMENT_BENCH=OFF \
	  -DCLASSEMENT_FUZZ_SECONDS=$(FUZZ_SECONDS) $(WERROR_FLAGS) $(CMAKE_FLAGS)
	cmake --build build-fuzz -j$(JOBS)
	ctest --test-dir build-fuzz --output-on-failure

fuzz:
	$(MAKE) test-fuzz FUZZ_SECONDS=300

# The Windows program, cross-built with mingw-w64 into build-windows/, and its tests run under Wine
# in a prefix of the project's own (build-windows/wine) with a warm wineserver.
WINE_PREFIX ?= $(CURDIR)/build-windows/wine
# French, as on the practices' workstations (Wine takes its language, and the decimal comma, from
# the locale's name; its character set stays UTF-8).
WINE_ENV = WINEPREFIX="$(WINE_PREFIX)" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
  DISPLAY="$$(cat "$(WINE_PREFIX)/display")" LANG=fr_FR.UTF-8 LC_ALL=fr_FR.UTF-8
# The pictures of the windows are drawn by the Linux build's generator (Qt), in build/ first.
windows: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR_FLAGS) $(CMAKE_FLAGS)
	cmake --build build -j$(JOBS) --target classement-artwork-files
	cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
	  -DCLASSEMENT_GUI=OFF -DCLASSEMENT_BENCH=OFF -DCLASSEMENT_ARTWORK_DIR=$(CURDIR)/build/app/artwork \
	  $(WERROR_FLAGS) $(CMAKE_FLAGS)
	cmake --build build-windows -j$(JOBS)

test-windows: windows
	scripts/wine-machine start "$(WINE_PREFIX)"
	$(WINE_ENV) ctest --test-dir build-windows --output-on-failure -j$(JOBS); \
	  status=$$?; scripts/wine-machine stop "$(WINE_PREFIX)"; exit $$status

# The same demo on the Windows program under Wine: a fresh sample practice on the Wine machine's
# drive C: and in its registry, made by make-sample-practice.exe, then classement-courriers.exe in
# its headless mode clicking "Exécuter", and the same check before and after.
DEMO_WINDOWS_LETTERS ?= 1000
demo-windows: windows
	scripts/wine-machine start "$(WINE_PREFIX)"
	rm -rf "$(WINE_PREFIX)/drive_c/Quorvane" "$(WINE_PREFIX)/drive_c/ProgramData/Classement" \
	  "$(WINE_PREFIX)/drive_c/demo-manifest.tsv"
	$(WINE_ENV) wine build-windows/tools/sample-practice/make-sample-practice.exe \
	  --letters $(DEMO_WINDOWS_LETTERS) --patients $$(( $(DEMO_WINDOWS_LETTERS) / 10 + 1 )) \
	  --manifest 'C:\demo-manifest.tsv'
	@echo "Avant le traitement :"
	@$(WINE_ENV) wine build-windows/tools/sample-practice/make-sample-practice.exe --check 'C:\demo-manifest.tsv'
	@echo "Mode sans fenêtre, réponse « click BtExecuter »."
	echo "click BtExecuter" | $(WINE_ENV) wine build-windows/app/classement-courriers.exe --headless
	@echo "Après le traitement :"
	@$(WINE_ENV) wine build-windows/tools/sample-practice/make-sample-practice.exe --check 'C:\demo-manifest.tsv'; \
	  status=$$?; scripts/wine-machine stop "$(WINE_PREFIX)"; exit $$status

# A fresh sample practice in its own prefix, then the utility on it: its windows when there is a
# display, else the headless mode clicking "Exécuter". Ends by telling where every letter now lies.
DEMO_PREFIX ?= $(CURDIR)/build/demo-prefix
DEMO_LETTERS ?= 3000
demo: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR_FLAGS) $(CMAKE_FLAGS)
	cmake --build build -j$(JOBS) --target classement-courriers make-sample-practice
	rm -rf "$(DEMO_PREFIX)"
	build/tools/sample-practice/make-sample-practice --prefix "$(DEMO_PREFIX)" \
	  --letters $(DEMO_LETTERS) --patients $$(( $(DEMO_LETTERS) / 10 + 1 )) --manifest "$(DEMO_PREFIX)/manifest.tsv"
	@echo "Avant le traitement :"
	@build/tools/sample-practice/make-sample-practice --prefix "$(DEMO_PREFIX)" --check "$(DEMO_PREFIX)/manifest.tsv"
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  CLASSEMENT_PREFIX="$(DEMO_PREFIX)" build/app/classement-courriers; \
	else \
	  echo "Pas d'écran : mode sans fenêtre, réponse « click BtExecuter »."; \
	  echo "click BtExecuter" | CLASSEMENT_PREFIX="$(DEMO_PREFIX)" build/app/classement-courriers --headless; \
	fi
	@echo "Après le traitement :"
	@build/tools/sample-practice/make-sample-practice --prefix "$(DEMO_PREFIX)" --check "$(DEMO_PREFIX)/manifest.tsv"

# The same pictures of the Win32 windows under Wine, at 100 % and at 200 % scaling, into
# docs/screenshots/windows (and its folder 200), plus a message box, a confirmation and the
# system's file-open dialog.
screenshots-windows: windows
	scripts/wine-machine start "$(WINE_PREFIX)"
	rm -rf "$(WINE_PREFIX)/drive_c/Quorvane"
	$(WINE_ENV) wine build-windows/tools/sample-practice/make-sample-practice.exe --letters 20 --patients 3
	mkdir -p docs/screenshots/windows/200
	set -e; for scale in 96 192; do \
	  folder=docs/screenshots/windows; [ $$scale = 96 ] || folder=docs/screenshots/windows/200; \
	  $(WINE_ENV) wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d $$scale /f >/dev/null; \
	  $(WINE_ENV) wineserver --kill; scripts/wine-machine start "$(WINE_PREFIX)"; \
	  $(WINE_ENV) wine build-windows/app/classement-courriers.exe --screenshots "$$($(WINE_ENV) wine winepath -w $$folder)"; \
	done; \
	$(WINE_ENV) wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null; \
	scripts/wine-machine stop "$(WINE_PREFIX)"
	@ls docs/screenshots/windows docs/screenshots/windows/200

# bench-reclassify runs through share-bench: on the local disk and through FUSE shares (bindfs, and
# sshfs to an sshd of its own), with the file-system calls counted. BENCH_RECLASSIFY picks the
# modes, sizes and options, e.g. "local:20000 sshfs:2000 --rounds 5" (see bench/reclassify/share-bench).
BENCH_RECLASSIFY ?=
bench: build
	@for b in build/bench/*/bench-*; do \
	  case "$$b" in */bench-reclassify) ;; *) [ ! -x "$$b" ] || "$$b" ;; esac; \
	done
	bench/reclassify/share-bench --bench build/bench/reclassify/bench-reclassify $(BENCH_RECLASSIFY)

# Pictures of the windows (the wizard's three steps, a run, the progress window, the file-open
# dialog on a fresh sample practice) drawn offscreen into docs/screenshots.
SHOTS_PREFIX ?= $(CURDIR)/build/screenshots-prefix
screenshots: build
	rm -rf "$(SHOTS_PREFIX)"
	mkdir -p "$(SHOTS_PREFIX)/drive_d"
	build/tools/sample-practice/make-sample-practice --prefix "$(SHOTS_PREFIX)" --letters 20 --patients 3
	CLASSEMENT_PREFIX="$(SHOTS_PREFIX)" QT_QPA_PLATFORM=offscreen build/app/classement-courriers \
	  --screenshots docs/screenshots
	@ls docs/screenshots

# The long reliability runs (kills, power cuts, disk faults, hostile names, fuzzing), then one
# table of figures. RELIABILITY_FUZZ_SECONDS per fuzz target.
RELIABILITY_FUZZ_SECONDS ?= 60
reliability: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR_FLAGS) $(CMAKE_FLAGS)
	cmake --build build -j$(JOBS) --target classement-courriers crash-harness powercut-harness \
	  fault-harness silent-server-harness kept-letters-harness test_reliability test_reliability_program
	cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCLASSEMENT_FUZZ=ON -DCLASSEMENT_GUI=OFF -DCLASSEMENT_TESTS=OFF -DCLASSEMENT_BENCH=OFF \
	  -DCLASSEMENT_FUZZ_SECONDS=$(RELIABILITY_FUZZ_SECONDS) $(WERROR_FLAGS) $(CMAKE_FLAGS)
	cmake --build build-fuzz -j$(JOBS)
	tests/reliability/run-long.sh build build-fuzz

# The Debian package, from an optimised build of its own (build-package/), then checked:
# unpacked into a clean folder its programs answer --version, and lintian finds no error.
package: deps
	cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCLASSEMENT_TESTS=OFF -DCLASSEMENT_BENCH=OFF \
	  $(WERROR_FLAGS) $(CMAKE_FLAGS)
	cmake --build build-package -j$(JOBS)
	cd build-package && cpack -G DEB
	scripts/check-package build-package/classement_*.deb

clean:
	rm -rf build build-asan build-fuzz build-windows build-package

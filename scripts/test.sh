#!/usr/bin/env bash
# Sets up, builds and runs every test.
#   scripts/test.sh              release build in build/
#   scripts/test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
#   scripts/test.sh --tsan       ThreadSanitizer build in build-tsan/, the threaded tests only
#   scripts/test.sh --fuzz N     clang libFuzzer build in build-fuzz/, each fuzzer run for N seconds
#   scripts/test.sh --fuzz-build the same build without the run (CI builds it beside another run)
#   scripts/test.sh --x86        32-bit x86 build in build-x86/: foundation, platform, engine,
#                                parameter-manager, preset, sound-set, wavetable, file and
#                                format-adapter tests, the bundles' exports, and the 32-bit
#                                CLAP host's render of the 32-bit SarvoPro.clap against x86-64's
#   scripts/test.sh --x86-build  the same build without the runs (for beside another run)
# Each step prints its wall time (scripts/steps.sh), each ctest run its ten slowest tests.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/steps.sh"
trap step_exit EXIT
step setup "$root/scripts/setup.sh"
jobs=$(nproc)
werror=${SARVO_WERROR:-OFF}
mode=${1:-}
case "$mode" in
  --sanitize)
    # Warnings are held to -Werror in the release build; with the sanitizers' instrumentation
    # gcc raises flow-analysis warnings (maybe-uninitialized, format-truncation) that the
    # release build does not, so this build reports them without failing.
    # Precompiled headers take a sixth off this tree's compile time (cmake/Sarvo.cmake says
    # why the trees with warnings as errors go without).
    step "asan configure" cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSARVO_SANITIZE=ON -DSARVO_WERROR=OFF -DSARVO_PCH=ON >/dev/null
    step "asan build" cmake --build "$root/build-asan" -j "$jobs"
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS=suppressions="$root/tests/lsan.supp"
    ctest_step "asan tests" "$root/build-asan" -j "$jobs" --output-on-failure
    ;;
  --tsan)
    # Tests join this block often, so its steps are marked by lines of their own: each
    # step_begin closes the step before it, and the script's exit closes the last.
    step_begin "tsan configure and build"
    # The tests where two threads meet: the parameter manager's threads, the FFT on new
    # threads, the product engine rendering while the editor sets parameters, the CLAP and
    # VST3 real-time, processing and state tests, the archive tasks, the sound-set packing and
    # drop-receiver workers, the image loader's hand-over (the graphic's and the editor's), the
    # panes' layer requests from other threads, the message-bus tests (a fake bus server and a
    # fake file chooser on threads of their own), the preset library's scan beside the
    # editor's searches and its folder watch, the wave-script and wave-import worker tasks, and
    # the CLAP and VST3 hosts that load beside a running process().
    cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSARVO_TSAN=ON -DSARVO_WERROR=OFF -DSARVO_PCH=ON >/dev/null
    cmake --build "$root/build-tsan" -j "$jobs" --target test_DovuvUzuzuzuFrame test_modules test_AM_CLAP test_AM_VST3 test_AM_Files test_AM_View_Software test_AM_SoundSets test_AM_View test_AM_View_Window test_platform test_presets test_wavetable SarvoPro_clap sarvo_clap_host sarvo_vst3_host
    export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
    t="$root/build-tsan/tests"
    # Runs a binary's threaded cases. This tree builds the binary from only the files that
    # tests/CMakeLists.txt names for it, so a case whose file is not named there would pass
    # unrun: every pattern of the filter has to find a case first.
    tsan_run() {
      local bin="$1" filter="${*: -1}" pattern found
      local -a patterns
      IFS=: read -ra patterns <<<"${filter#--gtest_filter=}"
      for pattern in "${patterns[@]}"; do
        found=$("$bin" --gtest_list_tests --gtest_filter="$pattern" | grep -c '^  ' || true)
        if [ "$found" -eq 0 ]; then
          echo "$bin: no case matches '$pattern' (is its file in SARVO_TSAN_SOURCES_${bin##*/} in tests/CMakeLists.txt?)"
          return 1
        fi
      done
      "$@"
    }
    step_begin "tsan tests"
    # Hosts that load and save states, load presets and (VST3) set MIDI-controller
    # parameters on the main thread beside a running process(), over
    # the built bundles. Each takes minutes under ThreadSanitizer, so both run beside the tests;
    # 700 loads each keep them within the threaded tests' time plus a minute.
    concurrent=()
    "$root/build-tsan/tools/clap_host/sarvo_clap_host" concurrent "$root/build-tsan/SarvoPro.clap" --loads 700 \
      >"$root/build-tsan/concurrent-clap.log" 2>&1 &
    concurrent+=("$!:$root/build-tsan/concurrent-clap.log")
    "$root/build-tsan/tools/vst3_host/sarvo_vst3_host" concurrent "$root/build-tsan/SarvoPro.vst3/Contents/x86_64-linux/SarvoPro.so" --loads 700 \
      >"$root/build-tsan/concurrent-vst3.log" 2>&1 &
    concurrent+=("$!:$root/build-tsan/concurrent-vst3.log")
    # A test that fails ends the script: the hosts end with it instead of running on alone.
    trap 's=$?; for job in "${concurrent[@]}"; do kill "${job%%:*}" 2>/dev/null || true; done; step_end "$s"' EXIT
    (cd "$t/DovuvUzuzuzuFrame" && tsan_run ./test_DovuvUzuzuzuFrame --gtest_brief=1 --gtest_filter='ParaManThreads.*:FFT.*:AM_AudioManRender.StateLoadsNeverMeetARunningKernel:AM_AudioManRender.AnEventFromAnotherThread*:AM_AudioManFirstRender.TheOfflineFirstBlock*:AM_AudioManState.ALoadWaits*:AM_AudioManState.AHoldOnARealTime*:AM_AudioManDirectSet.*:AM_HostIntake.AHeld*:AM_HostIntake.Controllers*:EditorDoor.OneProducer*:MidiEngineTest.LearnBeside*:WaveScriptFiles.ScriptTask*')
    (cd "$t/modules" && tsan_run ./test_modules --gtest_brief=1 --gtest_filter='SarvoPro_AudioManThreads.*')
    (cd "$t/AM_CLAP" && tsan_run ./test_AM_CLAP --gtest_brief=1 --gtest_filter='ClapRealtime.*:ClapPlugin*:*State*')
    (cd "$t/AM_VST3" && tsan_run ./test_AM_VST3 --gtest_brief=1 --gtest_filter='StateFixture.*:Vst3Process*')
    (cd "$t/AM_Files" && tsan_run ./test_AM_Files --gtest_brief=1 --gtest_filter='TaskFramework.*:Unpacking.*:InstallTask.*:*/InstallAnswer.*')
    (cd "$t/presets/SoundSets" && tsan_run ./test_AM_SoundSets --gtest_brief=1 --gtest_filter='Packing.*:Receiving.*:Slot.*')
    (cd "$t/platform" && tsan_run ./test_platform --gtest_brief=1 --gtest_filter='DBusConnection.*:PortalOnPrivateBus.*:*FolderWatch*')
    (cd "$t/AM_View" && tsan_run ./test_AM_View --gtest_brief=1 --gtest_filter='PaneLayerRequests.*')
    (cd "$t/AM_View/Software" && tsan_run ./test_AM_View_Software --gtest_brief=1 --gtest_filter='AGGGraphic.LoaderThread*')
    (cd "$t/AM_View/Window" && tsan_run ./test_AM_View_Window --gtest_brief=1 --gtest_filter='ImageLoader.*:EditorOpen.OpensPaints*:EditorOpen.ClosingDuring*:EditorMenuUnderX.*')
    (cd "$t/wavetable" && tsan_run ./test_wavetable --gtest_brief=1 --gtest_filter='WaveImportTest.Task*')
    (cd "$t/presets" && tsan_run ./test_presets --gtest_brief=1 --gtest_filter='CollectionScan.*:FolderWatchLibrary.*:*DamagedLibraryFile*:MainThreadBesideAScan.*')
    # The VST3 host's main thread sets every parameter (the MIDI-controller ones among them)
    # and saves the state beside a burst of blocks on another thread, and sets again after
    # the burst ended unannounced.
    "$root/build-tsan/tools/vst3_host/sarvo_vst3_host" paramsets "$root/build-tsan/SarvoPro.vst3/Contents/x86_64-linux/SarvoPro.so"
    step_begin "tsan concurrent hosts"
    for job in "${concurrent[@]}"; do
      log="${job#*:}"
      if wait "${job%%:*}"; then tail -3 "$log"; else tail -60 "$log"; exit 1; fi
    done
    ;;
  --fuzz|--fuzz-build)
    secs=${2:-20}
    step "fuzz configure" env CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSARVO_FUZZ=ON -DSARVO_TESTS=ON -DSARVO_BENCH=OFF -DSARVO_PCH=ON >/dev/null
    step "fuzz build" cmake --build "$root/build-fuzz" -j "$jobs" --target sarvo_fuzzers
    [ "$mode" = --fuzz ] || exit 0
    shopt -s nullglob
    # Any sanitizer report ends the run and fails CI.
    export ASAN_OPTIONS=halt_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    # One fuzzer a core, all of them at once, each for the full time. libFuzzer runs every
    # input of the corpus folders before it mutates any, so the seeds still run whole; the
    # time counts from the fuzzer's start, as it did when they ran one after another.
    fuzz_one() {
      local f="$1" name corpus seeds
      name=$(basename "$f")
      corpus="$root/build-fuzz/corpus/$name"
      mkdir -p "$corpus"
      seeds="$root/tests/fuzz/seeds/${name#fuzz_}"
      [ -d "$seeds" ] || seeds=""
      "$f" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 "$corpus" $seeds >"$corpus.log" 2>&1
    }
    fuzz_all() {
      local -A running=()
      local f pid status=0 failed=()
      for f in "$root"/build-fuzz/tests/fuzz/fuzz_*; do
        [ -x "$f" ] || continue
        while [ ${#running[@]} -ge "$jobs" ]; do fuzz_reap; done
        fuzz_one "$f" &
        running[$!]=$(basename "$f")
      done
      while [ ${#running[@]} -gt 0 ]; do fuzz_reap; done
      for f in "${failed[@]}"; do
        echo "FAIL: $f (log: $root/build-fuzz/corpus/$f.log)"
        tail -50 "$root/build-fuzz/corpus/$f.log"
      done
      return $status
    }
    # Waits for one fuzzer of fuzz_all's and tells how it ended, with its count of runs.
    fuzz_reap() {
      local rc=0
      wait -n -p pid "${!running[@]}" || rc=$?
      local name=${running[$pid]} log="$root/build-fuzz/corpus/${running[$pid]}.log"
      unset "running[$pid]"
      if [ $rc -eq 0 ]; then
        echo "fuzzed $name for ${secs}s: $(grep -o '^Done [0-9]* runs in [0-9]* second(s)' "$log" || tail -1 "$log")"
      else
        echo "fuzzing $name failed ($rc)"
        failed+=("$name")
        status=1
      fi
    }
    step "fuzzing ($secs s a fuzzer)" fuzz_all
    ;;
  --x86|--x86-build)
    x86="$root/build-x86"
    # Release, and only what the runs below use: the editor's own test binaries stay on x86-64
    # (README), the bundles hold the editor all the same. No benchmarks, no fuzzers. Nothing
    # here runs the editor, so its libraries compile at -O1, in about half the time.
    step "x86 configure" cmake -S "$root" -B "$x86" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-linux-gnu.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DSARVO_WERROR="$werror" -DSARVO_BENCH=OFF -DSARVO_FUZZ=OFF -DSARVO_EDITOR_OPTIMISATION=-O1 >/dev/null
    step "x86 build" cmake --build "$x86" -j "$jobs" --target test_ObjectLibrary test_platform test_DovuvUzuzuzuFrame \
      test_simd test_modules test_presets test_AM_SoundSets test_wavetable test_AM_Files test_AM_CLAP test_AM_VST3 \
      test_sdk_clap test_sdk_vst3 SarvoPro_clap SarvoPro_vst3 sarvo_clap_host
    [ "$mode" = --x86 ] || exit 0
    ctest_step "x86 tests" "$x86" -j "$jobs" --output-on-failure \
      -R '^test_(ObjectLibrary|platform|DovuvUzuzuzuFrame|simd|modules|presets|AM_SoundSets|wavetable|AM_Files|AM_CLAP|AM_VST3|sdk_clap|sdk_vst3)(_shard[0-9]+|_layout_.*)?$'
    step_begin "x86 bundles and render"
    # The 32-bit bundles export their entry points (the version script's names, less the AAX
    # ones) and nothing else, and hold no AAX symbol at all, local ones included (the Release
    # tree keeps its symbol tables).
    x86_exports() {
      local lib="$1" map="$2" allowed name status=0
      shift 2
      file -L "$lib" | grep -q 'ELF 32-bit LSB shared object, Intel 80386' || { file -L "$lib"; return 1; }
      allowed=$(grep -oE '^\s+[A-Za-z_][A-Za-z0-9_]*;' "$map" | tr -d ' \t;' | grep -v '^ACF')
      for name in $(nm -D --defined-only "$lib" | awk '{ print $NF }'); do
        grep -qx "$name" <<<"$allowed" || { echo "$lib exports $name"; status=1; }
      done
      for name in "$@"; do
        nm -D --defined-only "$lib" | awk '{ print $NF }' | grep -qx "$name" || { echo "$lib lacks $name"; status=1; }
      done
      if nm -P "$lib" | awk '{ print $1 }' | grep -m 5 -E 'AAX|^ACF[A-Z]'; then echo "$lib holds AAX symbols"; status=1; fi
      return $status
    }
    x86_exports "$x86/SarvoPro.clap" "$root/AM_CLAP/bundle/exports.map" clap_entry
    x86_exports "$x86/SarvoPro.vst3/Contents/i386-linux/SarvoPro.so" "$root/AM_VST3/bundle/exports.map" \
      GetPluginFactory ModuleEntry ModuleExit
    # The reference render comes from the x86-64 release tree (the release step's, or built here).
    [ -f "$root/build/build.ninja" ] ||
      cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSARVO_WERROR="$werror" >/dev/null
    cmake --build "$root/build" -j "$jobs" --target SarvoPro_clap sarvo_clap_host >/dev/null
    mkdir -p "$x86/demo"
    "$root/build/tools/clap_host/sarvo_clap_host" render "$root/build/SarvoPro.clap" "$x86/demo/x86_64.wav" 3 2>"$x86/demo/x86_64.log"
    "$x86/tools/clap_host/sarvo_clap_host" render "$x86/SarvoPro.clap" "$x86/demo/i386.wav" 3 2>"$x86/demo/i386.log"
    "$x86/tools/clap_host/sarvo_clap_host" check "$x86/SarvoPro.clap" 2>"$x86/demo/check.log"
    "$x86/tools/clap_host/sarvo_clap_host" compare "$x86/demo/i386.wav" "$x86/demo/x86_64.wav" --max-db -80
    ;;
  *)
    # Line tables are all the debug information a test tree is read through (backtraces,
    # failure reports): at -g1 its libraries compile in a fifth less time than at -g.
    step "release configure" cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSARVO_WERROR="$werror" \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
    step "release build" cmake --build "$root/build" -j "$jobs"
    ctest_step "release tests" "$root/build" -j "$jobs" --output-on-failure
    ;;
esac

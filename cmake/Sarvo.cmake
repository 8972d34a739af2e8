# Build helpers shared by every subsystem folder.
#
# Each subsystem folder holds one library target whose sources are the .cpp files
# of that folder (and of the sub-folders it names), so adding a file needs no edit
# here. Tests mirror the tree: tests/<folder>/*.cpp becomes one GoogleTest binary.

set(SARVO_WARNINGS -Wall -Wextra)

if(SARVO_WERROR)
  list(APPEND SARVO_WARNINGS -Werror)
endif()

# x86-64 and 32-bit x86 (cmake/i686-linux-gnu.cmake) share the SSE2 baseline and the
# register paths the processor picks at run time (AVX2, AVX-512), so both compile them.
# The AAX entry points and the AAX bridge exist for x86-64 only.
set(SARVO_X86_64 OFF)
set(SARVO_X86 OFF)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(SARVO_X86_64 ON)
  set(SARVO_X86 ON)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86)$")
  set(SARVO_X86 ON)
endif()

# Link-time and profile-guided optimisation are off on purpose. Measured through the plug-in
# (16 voices, AVX2): GCC's LTO took the default voice 1 % down and the heaviest 7 % up, and a
# training run's profile took the default 5 % down and left the heaviest as it was, for a
# second build and a profile to keep in step with the sources. GCC's LTO objects also need the
# BFD or gold linker: lld (below) links them into a plug-in without the engine in it.
#
# Release builds: -O3 (the voice kernels gain 15-25 % over -O2). The flag follows the
# configuration's own -O2 on the command line, so it wins. The sanitizer and fuzz trees keep
# their configuration's level: there the instrumentation sets the pace, not the kernels.
if(NOT SARVO_SANITIZE AND NOT SARVO_FUZZ AND NOT SARVO_TSAN)
  add_compile_options($<$<CONFIG:Release,RelWithDebInfo>:-O3>)
  # GCC 12 at -O3 reports overlapping copies inside libstdc++'s own string code (GCC bug
  # 105329), which no source of ours can avoid.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options($<$<CONFIG:Release,RelWithDebInfo>:-Wno-restrict>)
  endif()
endif()

# The units built for a wider instruction set (…Avx2.cpp, …Avx512.cpp) must inline what they
# call from shared headers: a copy they emitted of an inline function or a template instance
# is one the linker may keep for the whole program, and an SSE2 caller would then run AVX
# instructions. Unoptimised builds emit such copies, so these units are optimised in every
# configuration (the wide_symbols test reads the libraries' symbols).
set(SARVO_WIDE_UNIT_OPTIONS "$<$<NOT:$<CONFIG:Release,RelWithDebInfo>>:-O2>")
if(SARVO_FUZZ)
  set(SARVO_WIDE_UNIT_OPTIONS -O2)
endif()

# Nothing here reads errno after a math function or the floating-point exception flags.
# Without saying so, every math call counts as a write to errno (so square roots keep a
# library call behind them and calls are neither merged nor moved), and float branches
# cannot become selects. Neither flag changes a result.
add_compile_options(-fno-math-errno -fno-trapping-math)

if(SARVO_TSAN)
  add_compile_options(-fsanitize=thread)
  add_link_options(-fsanitize=thread)
endif()

if(SARVO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(SARVO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "SARVO_FUZZ needs clang (configure with CXX=clang++ CC=clang)")
  endif()
  # Undefined behaviour stops the fuzzer like a crash does, so it cannot pass unnoticed.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  # -O1, as the sanitizers' and libFuzzer's authors advise: the instrumentation sets the
  # fuzzers' pace, and the tree (the whole product, built beside the rest of CI) compiles in
  # about a fifth less time than at the configuration's -O2. The wide instruction-set units
  # keep -O2 (SARVO_WIDE_UNIT_OPTIONS above).
  add_compile_options(-O1)
  add_link_options(-fsanitize=address,undefined)
endif()

# lld, where installed (scripts/packages.txt), links the release tree's 77 binaries in 42 %
# of the BFD linker's CPU time; a machine without it links as before.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld SARVO_HAVE_LLD)
if(SARVO_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Each library sees only its own headers and those of the libraries it builds on. Its
# headers are linked into an include folder of its own in the build tree, under their
# paths in the source tree, and that folder travels to the targets that link it. A header
# of a library a target does not link is therefore not found, and a wrong include fails
# to build instead of passing quietly. Sub-folders that are libraries of their own (as
# AM_View/Controls) are not part of their parent's headers; the SDK stand-ins take their
# whole tree.
function(_sarvo_header_folder name)
  cmake_parse_arguments(A "" "" "DIRS" ${ARGN})
  file(RELATIVE_PATH own ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(farm ${PROJECT_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${farm})
  set(headers)
  if(own MATCHES "^sdk/")
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.hpp)
  else()
    foreach(d IN ITEMS "." ${A_DIRS})
      file(GLOB more CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
           ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.hpp)
      list(APPEND headers ${more})
    endforeach()
  endif()
  file(MAKE_DIRECTORY ${farm})
  foreach(h IN LISTS headers)
    cmake_path(NORMAL_PATH h)
    cmake_path(GET h PARENT_PATH dir)
    file(MAKE_DIRECTORY ${farm}/${dir})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${h} ${farm}/${h} SYMBOLIC)
  endforeach()
  set(${name}_FARM ${farm} PARENT_SCOPE)
endfunction()

# sarvo_optimise_for_sanitizer_tests(TARGET): the signal-processing libraries, whose tests
# render seconds of sound, are optimised (-O1, as AddressSanitizer's authors advise) in the
# sanitizer tree too, where the rest stays unoptimised (Debug). Unoptimised, each operation
# of the register wrappers (Simd.h) is a call of its own with its frame instrumented, and
# their tests took three times the CPU time they take optimised; the instrumentation and the
# assertions stay the same.
function(sarvo_optimise_for_sanitizer_tests target)
  if(SARVO_SANITIZE)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O1>)
  endif()
endfunction()

# Precompiled headers: the standard and third-party headers that most units of a target
# read are parsed once a target instead of once a unit. Only headers outside this
# repository go in, so a missing include of one of our own headers still fails to build
# (in every tree: the release tree precompiles nothing, see below). A unit with compile options of its own (the wide
# instruction-set units, the library sources a test binary compiles itself) cannot take its
# target's header and keeps reading the headers itself. Off unless SARVO_PCH=ON.
set(SARVO_PCH_STD <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstring>
    <deque> <filesystem> <functional> <map> <memory> <mutex> <optional> <set> <string>
    <string_view> <thread> <unordered_map> <utility> <variant> <vector>)
# What the object library hands every target that links it.
set(SARVO_PCH_OBJECT_LIBRARY <fmt/format.h> <boost/any.hpp>)
set(SARVO_PCH_TESTS <gtest/gtest.h> <gmock/gmock.h>)

# Units of the target that carry compile options or flags of their own stay out of its
# precompiled header; run at the end of the folder, once every such property is set.
function(_sarvo_pch_skip_own_options target)
  get_target_property(srcs ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  foreach(f IN LISTS srcs)
    cmake_path(ABSOLUTE_PATH f BASE_DIRECTORY ${dir} NORMALIZE)
    get_source_file_property(options ${f} COMPILE_OPTIONS)
    get_source_file_property(flags ${f} COMPILE_FLAGS)
    get_source_file_property(defs ${f} COMPILE_DEFINITIONS)
    if(options OR flags OR defs)
      set_property(SOURCE ${f} PROPERTY SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()

# A library of fewer units than this parses its headers itself: the header costs more than
# it saves.
set(SARVO_PCH_MIN_UNITS 4)

# GCC (12 here) does not keep a header's diagnostic pragmas in a precompiled header, and
# libstdc++'s char_traits.h turns three warnings off that way around its copies: precompiled,
# an optimised "..." + std::string reports a false stringop-overflow or array-bounds
# (AM_STD_String.cpp, AM_Sqlite.cpp, AM_Registry.cpp, a batch of test_AM_View_Software and more; the
# same units compile clean without). Where warnings are errors (the release and 32-bit trees)
# nothing is therefore precompiled, so every warning holds there as it did. Where warnings
# are not errors (the sanitizer trees), the units that take a precompiled header turn off
# the same three warnings libstdc++ turns off, so that their logs hold no false reports.
# Clang keeps the pragmas, so the clang fuzz tree precompiles without turning anything off.
# CI's ASan, TSan and fuzz trees take SARVO_PCH=ON (scripts/test.sh): the ASan tree's
# compile time drops by a sixth with it.
set(SARVO_PCH_ON ${SARVO_PCH})
set(SARVO_PCH_OPTIONS)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  if(SARVO_WERROR)
    set(SARVO_PCH_ON OFF)
  else()
    set(SARVO_PCH_OPTIONS -Wno-stringop-overflow -Wno-stringop-overread -Wno-array-bounds)
  endif()
endif()

# sarvo_precompile_headers(TARGET header ...): TARGET's units start from one parse of the
# headers (the standard ones of SARVO_PCH_STD first).
function(sarvo_precompile_headers target)
  if(NOT SARVO_PCH_ON)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${SARVO_PCH_STD} ${ARGN})
  target_compile_options(${target} PRIVATE ${SARVO_PCH_OPTIONS})
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _sarvo_pch_skip_own_options ${target})")
endfunction()

# A library's files compile a few at a time as one translation unit, as a test binary's do
# (below), so the headers they share are read once a batch: the editor's, the preset
# library's and the file libraries' units spend most of their time in the same standard,
# fmt and Boost headers. The sound engine's libraries compile file by file: their hot loops'
# inlining and code placement stay as they were measured. A batch's files share one
# anonymous namespace: a file whose file-local names are also another file's stays out of
# the batches (UNITY_SKIP, names below the library's folder), and a file with compile
# options of its own never joins one.
# Batching hides a missing include of a batched file behind the file before it in its batch
# (as it does in the test binaries): SARVO_LIBRARY_UNITY_BATCH=0 builds file by file, where
# such an include fails. CI builds every tree in batches, for its time.
set(SARVO_LIBRARY_UNITY_BATCH 8 CACHE STRING "Files a library's unity batch holds (0: no batches)")
set(SARVO_SEPARATE_UNITS modules DovuvUzuzuzuFrame)

# _sarvo_unity_batches(TARGET BATCH [file ...]): TARGET compiles in unity batches of BATCH
# files but for the files named (below its folder). A batch includes its files as headers,
# so gcc would warn of a named type with a member of a file-local type (subobject-linkage):
# each batch is still one file of the target's own, so that warning is off.
function(_sarvo_unity_batches target batch)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  foreach(f IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${f})
      message(FATAL_ERROR "${target}: ${f}, kept out of the unity batches, is not in ${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
    set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/${f} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# _sarvo_by_file_name(VAR): the files of VAR ordered by file name, not by folder.
function(_sarvo_by_file_name var)
  set(keyed)
  foreach(f IN LISTS ${var})
    get_filename_component(base ${f} NAME)
    list(APPEND keyed "${base}|${f}")
  endforeach()
  list(SORT keyed)
  list(TRANSFORM keyed REPLACE "^[^|]*\\|" "")
  set(${var} ${keyed} PARENT_SCOPE)
endfunction()

# sarvo_add_library(NAME [DIRS sub ...] [DEPS target ...] [PRIVATE_DEPS target ...] [SHARED]
#                   [BY_FILE_NAME] [UNITY_SKIP file ...])
# Sources: every .cpp directly in the current folder and in each DIRS sub-folder; with
# BY_FILE_NAME in the order of their file names, so that a file moved to another sub-folder
# keeps its place in the unity batches (and its batch the same neighbours).
function(sarvo_add_library name)
  cmake_parse_arguments(A "SHARED;BY_FILE_NAME" "" "DIRS;DEPS;PRIVATE_DEPS;UNITY_SKIP" ${ARGN})
  _sarvo_header_folder(${name} DIRS ${A_DIRS})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(d IN LISTS A_DIRS)
    file(GLOB more CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${more})
  endforeach()
  if(A_BY_FILE_NAME)
    _sarvo_by_file_name(srcs)
  endif()
  if(NOT srcs)
    # A subsystem whose first sources have not arrived yet: headers only.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${${name}_FARM})
    target_link_libraries(${name} INTERFACE ${A_DEPS} Threads::Threads)
    return()
  endif()
  if(A_SHARED)
    add_library(${name} SHARED ${srcs})
  else()
    add_library(${name} STATIC ${srcs})
  endif()
  target_include_directories(${name} PUBLIC ${${name}_FARM})
  target_compile_options(${name} PRIVATE ${SARVO_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_DEPS} Threads::Threads PRIVATE ${A_PRIVATE_DEPS})
  # Only symbols marked for export leave the plug-in libraries, so calls inside them bind
  # directly instead of through the procedure linkage table.
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  list(LENGTH srcs count)
  if(SARVO_LIBRARY_UNITY_BATCH GREATER 0 AND NOT name IN_LIST SARVO_SEPARATE_UNITS AND
     count GREATER SARVO_LIBRARY_UNITY_BATCH)
    _sarvo_unity_batches(${name} ${SARVO_LIBRARY_UNITY_BATCH} ${A_UNITY_SKIP})
  endif()
  if(count GREATER_EQUAL SARVO_PCH_MIN_UNITS)
    if(name STREQUAL "ObjectLibrary" OR "ObjectLibrary" IN_LIST A_DEPS)
      sarvo_precompile_headers(${name} ${SARVO_PCH_OBJECT_LIBRARY})
    else()
      sarvo_precompile_headers(${name})
    endif()
  endif()
endfunction()

# Test code needs neither the release build's optimisation nor its full debug info: at
# -O1 -g1 (line tables, for sanitizer reports and backtraces) the release tree's test
# sources take 43 % less compile time. A test target takes these flags for all its files,
# so that its files can share unity batches (a file with options of its own never joins
# one); library sources that a test binary compiles itself take their library's flags back
# (and so stay out of the batches), so the code under test is built as it ships.
if(SARVO_SANITIZE OR SARVO_FUZZ OR SARVO_TSAN)
  set(_sarvo_library_optimisation -O2)
else()
  set(_sarvo_library_optimisation -O3)
endif()
# The sanitizer and fuzz trees are read through their reports and backtraces only (no
# debugger steps through them), which need line tables and no more: -g1 for every file (the
# AddressSanitizer tree's compile time drops by a tenth with it).
if(SARVO_SANITIZE OR SARVO_TSAN OR SARVO_FUZZ)
  set(_sarvo_library_debug -g1)
  add_compile_options($<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
else()
  set(_sarvo_library_debug -g)
endif()
function(sarvo_test_sources target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-O1> $<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
  set(library)
  foreach(f IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH f BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${f})
    if(NOT rel MATCHES "^tests/")
      list(APPEND library ${f})
    endif()
  endforeach()
  if(library)
    # The last -O and -g on the command line win.
    set_property(SOURCE ${library} APPEND PROPERTY COMPILE_OPTIONS
                 $<$<CONFIG:Release>:-O3> $<$<CONFIG:RelWithDebInfo>:${_sarvo_library_optimisation}>
                 $<$<CONFIG:Debug,RelWithDebInfo>:${_sarvo_library_debug}>)
  endif()
endfunction()

# Unity batches of a test binary: its files compile a few at a time as one translation
# unit, so the headers they share (GoogleTest's above all) are read and instantiated once a
# batch. Eight a batch keeps the cores busy on the larger binaries. The files of a batch
# share one anonymous namespace: file-local helpers of test files need names of their own,
# or the file stays out of the batches (UNITY_SKIP of sarvo_add_test_dir). A clash need not
# fail to build: a file-local global named as a helper that another file of the batch takes
# through a using-directive hides that helper from it (two logs named gLog did), so such
# globals take names of their own file. A test file included by a batch counts as a header
# to gcc, so its fixtures in the anonymous namespace with their TEST_F classes outside it
# would warn (subobject-linkage; _sarvo_unity_batches turns that warning off).
set(SARVO_TEST_UNITY_BATCH 8)

# sarvo_add_test_dir(NAME [DIRS sub ... [BY_FILE_NAME]] [SHARDS n [COST c]] [LIBS target ...] [SOURCES extra ...] [UNITY_SKIP file ...])
# One GoogleTest binary from every .cpp of the current tests folder and of each DIRS
# sub-folder, compiled in unity batches but for the UNITY_SKIP files (paths below the
# folder; BY_FILE_NAME as for sarvo_add_library). With SHARDS, CTest
# runs the binary as n tests NAME_shard0 ... at once, each a process of its own with every
# n-th case (GoogleTest's sharding), so a long binary does not hold up the end of a run.
# CTest starts shards before other tests, and among shards those of the highest COST
# first (default 1000; a binary with one case far longer than the rest says more, so
# that case starts at once). Each process starts its own X server where it needs one. A
# shard by hand: GTEST_TOTAL_SHARDS=n GTEST_SHARD_INDEX=i ./NAME (ctest -V shows both).
function(sarvo_add_test_dir name)
  cmake_parse_arguments(A "BY_FILE_NAME" "SHARDS;COST" "DIRS;LIBS;SOURCES;UNITY_SKIP" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(d IN LISTS A_DIRS)
    file(GLOB more CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${more})
  endforeach()
  if(A_BY_FILE_NAME)
    _sarvo_by_file_name(srcs)
  endif()
  if(NOT srcs)
    return()
  endif()
  if(SARVO_TSAN AND DEFINED SARVO_TSAN_SOURCES_${name})
    # The ThreadSanitizer run takes only its threaded cases out of this binary: its tree
    # compiles only the files that hold them (tests/CMakeLists.txt names them) and the
    # folder's helpers, the files that define no case.
    foreach(f IN LISTS SARVO_TSAN_SOURCES_${name})
      if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${f})
        message(FATAL_ERROR "${name}: ${f}, named for the ThreadSanitizer run, is not in ${CMAKE_CURRENT_SOURCE_DIR}")
      endif()
    endforeach()
    set(kept)
    foreach(f IN LISTS srcs)
      file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${f})
      file(STRINGS ${f} cases REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\(")
      if(rel IN_LIST SARVO_TSAN_SOURCES_${name} OR NOT cases)
        list(APPEND kept ${f})
      endif()
    endforeach()
    set(srcs ${kept})
  endif()
  add_executable(${name} ${srcs} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${SARVO_WARNINGS})
  sarvo_test_sources(${name} ${srcs} ${A_SOURCES})
  _sarvo_unity_batches(${name} ${SARVO_TEST_UNITY_BATCH} ${A_UNITY_SKIP})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  # A binary of one unity batch parses its headers once anyway.
  list(LENGTH srcs count)
  if(count GREATER SARVO_TEST_UNITY_BATCH)
    sarvo_precompile_headers(${name} ${SARVO_PCH_OBJECT_LIBRARY} ${SARVO_PCH_TESTS})
  endif()
  target_compile_definitions(${name} PRIVATE SARVO_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  if(NOT A_SHARDS OR A_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} TIMEOUT 1200)
    return()
  endif()
  if(NOT A_COST)
    set(A_COST 1000)
  endif()
  math(EXPR last "${A_SHARDS} - 1")
  foreach(i RANGE ${last})
    add_test(NAME ${name}_shard${i} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name}_shard${i} PROPERTIES WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} TIMEOUT 1200
                         ENVIRONMENT "GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${i}" COST ${A_COST})
  endforeach()
endfunction()

# sarvo_add_fuzzer(NAME SOURCE LIBS ...): a libFuzzer target, only in fuzz builds.
function(sarvo_add_fuzzer name source)
  if(NOT SARVO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE ${SARVO_WARNINGS} -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  set_property(GLOBAL APPEND PROPERTY SARVO_FUZZERS ${name})
endfunction()

# sarvo_add_benchmark(NAME SOURCES ... LIBS ...): built, never run by CTest.
function(sarvo_add_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${SARVO_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# A built bundle finds its data folder beside its library, as an installed one does:
# each build completes "<folder>/SarvoPro.data" (font, skin scripts, images, locales)
# before the bundle links, so hosts and our test host load the product skin from the
# build tree.
function(sarvo_data_folder_beside target folder)
  find_file(SARVO_VERA_FONT Vera.ttf PATHS /usr/share/fonts/truetype/ttf-bitstream-vera NO_DEFAULT_PATH)
  add_custom_target(${target}_data
    COMMAND ${CMAKE_COMMAND} "-DDATA_FOLDER=${folder}/SarvoPro.data" "-DVERA_FONT=${SARVO_VERA_FONT}"
            "-DSCRIPTS=${PROJECT_SOURCE_DIR}/resources/Scripts" -P ${PROJECT_SOURCE_DIR}/cmake/install_data_folder.cmake
    COMMENT "Completing the data folder beside ${target}"
    VERBATIM)
  add_dependencies(${target} ${target}_data)
endfunction()

# `cmake --build DIR --target install_<format>` and `cmake --install DIR --component <format>`
# install the built plug-in for the user who runs them (cmake/install_plugin.cmake: HOME is
# read then, not when the build was configured).
# VST3_PRESETS names the folder of the factory presets' VST3 preset files (vst3 only).
function(sarvo_install_plugin format target plugin)
  cmake_parse_arguments(A "" "VST3_PRESETS" "" ${ARGN})
  find_file(SARVO_VERA_FONT Vera.ttf PATHS /usr/share/fonts/truetype/ttf-bitstream-vera NO_DEFAULT_PATH)
  set(args "-DFORMAT=${format}" "-DPLUGIN=${plugin}" "-DVERA_FONT=${SARVO_VERA_FONT}"
           "-DSCRIPTS=${PROJECT_SOURCE_DIR}/resources/Scripts"
           "-DDATA_SCRIPT=${PROJECT_SOURCE_DIR}/cmake/install_data_folder.cmake" "-DSTRIP=${CMAKE_STRIP}")
  if(A_VST3_PRESETS)
    list(APPEND args "-DVST3_PRESETS=${A_VST3_PRESETS}")
  endif()
  add_custom_target(install_${format}
    COMMAND ${CMAKE_COMMAND} ${args} -P ${PROJECT_SOURCE_DIR}/cmake/install_plugin.cmake
    DEPENDS ${target}
    VERBATIM)
  list(JOIN args "\" \"" quoted)
  install(CODE "execute_process(COMMAND \"${CMAKE_COMMAND}\" \"${quoted}\" -P \"${PROJECT_SOURCE_DIR}/cmake/install_plugin.cmake\"
                                RESULT_VARIABLE installed)
                if(NOT installed EQUAL 0)
                  message(FATAL_ERROR \"installing SarvoPro.${format} failed\")
                endif()"
          COMPONENT ${format} EXCLUDE_FROM_ALL)
endfunction()

# Helpers that keep the build's shape fixed: an area is a folder with a
# CMakeLists.txt that calls one of these; nothing else needs to change.

# Precompiled headers (GCC only, off by default). The standard library and
# GoogleTest are compiled once into a header that every target with the same
# compiler flags reuses; a target whose flags differ (Qt brings -fPIC and its
# defines) compiles its own, since GCC ignores a header built with other
# flags, and warns. Off because they did not pay here: code generation, not
# parsing, dominates our translation units, and mapping a 100 MB header into
# each compiler costs about what it saves in parsing.
# The leak checker's options for the tests of the address build: leaks from
# inside third-party libraries are suppressed by library name. Its tracking
# of dynamic thread-local blocks guesses their bounds from the bytes in front
# of them and, for a block that the allocator placed 16 bytes into a page
# (that of the LuaJIT library, now and then), scans a made-up range and
# dies; those blocks are allocated by the dynamic linker and scanned as such
# anyway, so the tracking is off.
set(TAVREN_LSAN_OPTIONS
    "suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan_suppressions.txt:intercept_tls_get_addr=0")
# The thread checker's: races inside third-party libraries that it cannot
# follow are suppressed by library name.
set(TAVREN_TSAN_OPTIONS "suppressions=${PROJECT_SOURCE_DIR}/tests/support/tsan_suppressions.txt")
# The environment of the programs that tests start under a sanitizer (the
# test programs have the options built in, see tests/support), and the
# factor its time limits grow by: the checkers slow a program down, the
# thread checker most.
if(TAVREN_SANITIZE STREQUAL "address")
  set(TAVREN_SANITIZER_ENVIRONMENT "LSAN_OPTIONS=${TAVREN_LSAN_OPTIONS}")
  set(TAVREN_TIMEOUT_SCALE 3)
elseif(TAVREN_SANITIZE STREQUAL "thread")
  set(TAVREN_SANITIZER_ENVIRONMENT "TSAN_OPTIONS=${TAVREN_TSAN_OPTIONS}")
  set(TAVREN_TIMEOUT_SCALE 5)
else()
  set(TAVREN_SANITIZER_ENVIRONMENT "")
  set(TAVREN_TIMEOUT_SCALE 1)
endif()

option(TAVREN_PCH "Use precompiled headers (GCC)" OFF)
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(TAVREN_PCH OFF)
endif()
set(TAVREN_PCH_STD
  <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdlib> <cstring>
  <deque> <exception> <filesystem> <fstream> <functional> <limits> <map> <memory> <mutex>
  <optional> <sstream> <stdexcept> <string> <string_view> <thread> <unordered_map>
  <utility> <vector>)

# tavren_pch_owner(<target> HEADERS <headers>... [LIBS <targets>...])
# An object library that only builds the precompiled header the targets of
# tavren_use_pch(... REUSE <target>) share; LIBS give it their flags.
function(tavren_pch_owner target)
  cmake_parse_arguments(ARG "" "" "HEADERS;LIBS" ${ARGN})
  if(NOT TAVREN_PCH)
    return()
  endif()
  set(anchor ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
  file(CONFIGURE OUTPUT ${anchor} CONTENT "// Only builds the target's precompiled header.\n")
  add_library(${target} OBJECT ${anchor})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  target_precompile_headers(${target} PRIVATE ${ARG_HEADERS})
endfunction()

# tavren_use_pch(<target> REUSE <owner> | HEADERS <headers>...)
# Gives the target the owner's precompiled header, or its own of HEADERS.
function(tavren_use_pch target)
  cmake_parse_arguments(ARG "" "REUSE" "HEADERS" ${ARGN})
  if(NOT TAVREN_PCH)
    return()
  endif()
  if(ARG_REUSE)
    target_precompile_headers(${target} REUSE_FROM ${ARG_REUSE})
  else()
    target_precompile_headers(${target} PRIVATE ${ARG_HEADERS})
  endif()
endfunction()

# tavren_library(<name> [DEPS <targets>...] [PUBLIC_DEPS <targets>...]
#                [PCH <headers>... | NO_PCH])
# Builds tv_<name> from every .cpp in the calling folder. It shares the
# standard precompiled header, or compiles its own of the standard headers
# and PCH where its flags differ; NO_PCH where it has too few sources to
# repay one.
function(tavren_library name)
  cmake_parse_arguments(ARG "NO_PCH" "" "DEPS;PUBLIC_DEPS;PCH" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(tv_${name} STATIC ${sources})
  target_include_directories(tv_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(tv_${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
  if(ARG_PCH)
    tavren_use_pch(tv_${name} HEADERS ${TAVREN_PCH_STD} ${ARG_PCH})
  elseif(NOT ARG_NO_PCH)
    tavren_use_pch(tv_${name} REUSE tv_pch_std)
  endif()
  set_property(GLOBAL APPEND PROPERTY TAVREN_LIBRARIES tv_${name})
endfunction()

# tavren_tests(<area> [LIBS <targets>...] [NO_PCH] [BOTH_PATHS])
# Builds test_<area> from every .cpp in tests/<area>/ and registers each test
# case in CTest with the label <area>, and the whole program as whole.<area>
# (labels <area> and whole). NO_PCH where the area's own flags
# (Qt's) would not match the shared precompiled header. BOTH_PATHS registers
# the cases a second time on the GPU render path ("gpu-path." before their
# names, label gpu-path only): on a machine without a GPU the first run
# takes the CPU path.
function(tavren_tests area)
  cmake_parse_arguments(ARG "NO_PCH;BOTH_PATHS" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  get_property(fixtures GLOBAL PROPERTY TAVREN_TEST_FIXTURES)
  if(fixtures)
    list(REMOVE_ITEM sources ${fixtures})
  endif()
  add_executable(test_${area} ${sources})
  target_include_directories(test_${area} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(test_${area} PRIVATE ${ARG_LIBS} tv_test_main GTest::gmock)
  # The shipped data files, for tests that build a temporary installation.
  target_compile_definitions(test_${area} PRIVATE TAVREN_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
  if(NOT ARG_NO_PCH)
    tavren_use_pch(test_${area} REUSE tv_pch_test)
  endif()
  math(EXPR timeout "120 * ${TAVREN_TIMEOUT_SCALE}")
  set(properties LABELS ${area} TIMEOUT ${timeout})
  if(TAVREN_SANITIZE)
    # The sanitizer's options, built into the program: the test discovery
    # splits a list value into stray words, so the environment can carry
    # only one entry, the render path of the copies below. Under the
    # address checker it also keeps the Vulkan driver loaded.
    target_link_libraries(test_${area} PRIVATE tv_sanitizer_setup)
  endif()
  gtest_discover_tests(test_${area} PROPERTIES ${properties} DISCOVERY_TIMEOUT 60)
  # The whole program once more, in one process and in a shuffled order
  # (its seed printed): what a test leaves behind shows in those after it.
  # Started before the single tests (COST), as the longest of its area.
  math(EXPR whole_timeout "900 * ${TAVREN_TIMEOUT_SCALE}")
  add_test(NAME whole.${area} COMMAND test_${area} --gtest_brief=1 --gtest_shuffle)
  set_tests_properties(whole.${area} PROPERTIES LABELS "${area};whole" TIMEOUT ${whole_timeout} COST 1000)
  if(ARG_BOTH_PATHS)
    # One label and one environment entry, for the same reason.
    set(gpu_properties LABELS gpu-path TIMEOUT ${timeout} ENVIRONMENT TAVREN_RENDER_PATH=gpu)
    gtest_discover_tests(test_${area} TEST_PREFIX "gpu-path." PROPERTIES ${gpu_properties} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# tavren_test_fixture(<target> SOURCES <sources>... [LIBS <targets>...])
# Builds fixtures that the tests of several areas use once, as a library;
# tavren_tests leaves their sources out of their own area's program, which
# links the library like the others.
function(tavren_test_fixture target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  add_library(${target} STATIC ${ARG_SOURCES})
  foreach(path ${ARG_SOURCES})
    get_filename_component(folder ${path} DIRECTORY)
    target_include_directories(${target} PUBLIC ${folder})
  endforeach()
  target_link_libraries(${target} PUBLIC ${ARG_LIBS} tv_testsupport GTest::gmock)
  target_compile_definitions(${target} PRIVATE TAVREN_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
  tavren_use_pch(${target} REUSE tv_pch_test)
  set_property(GLOBAL APPEND PROPERTY TAVREN_TEST_FIXTURES ${ARG_SOURCES})
endfunction()

# tavren_bench(<name> [LIBS <targets>...]) builds bench_<name> from bench/<name>.cpp.
function(tavren_bench name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(bench_${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
  target_link_libraries(bench_${name} PRIVATE ${ARG_LIBS} tv_bench_main)
  tavren_use_pch(bench_${name} REUSE tv_pch_std)
  set_property(GLOBAL APPEND PROPERTY TAVREN_BENCHES bench_${name})
endfunction()

# Adds every direct sub-folder of the calling folder that has a CMakeLists.txt.
function(tavren_add_subfolders)
  file(GLOB entries LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(entry ${entries})
    if(IS_DIRECTORY ${entry} AND EXISTS ${entry}/CMakeLists.txt)
      add_subdirectory(${entry})
    endif()
  endforeach()
endfunction()

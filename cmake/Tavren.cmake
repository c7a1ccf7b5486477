# Helpers that keep the build's shape fixed: an area is a folder with a
# CMakeLists.txt that calls one of these; nothing else needs to change.

# tavren_library(<name> [DEPS <targets>...] [PUBLIC_DEPS <targets>...])
# Builds tv_<name> from every .cpp in the calling folder.
function(tavren_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PUBLIC_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(tv_${name} STATIC ${sources})
  target_include_directories(tv_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(tv_${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY TAVREN_LIBRARIES tv_${name})
endfunction()

# tavren_tests(<area> [LIBS <targets>...])
# Builds test_<area> from every .cpp in tests/<area>/ and registers each test
# case in CTest with the label <area>.
function(tavren_tests area)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(test_${area} ${sources})
  target_include_directories(test_${area} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(test_${area} PRIVATE ${ARG_LIBS} tv_testsupport GTest::gtest_main GTest::gmock)
  # The shipped data files, for tests that build a temporary installation.
  target_compile_definitions(test_${area} PRIVATE TAVREN_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
  set(properties LABELS ${area} TIMEOUT 120)
  if(TAVREN_SANITIZE STREQUAL "address")
    # The Vulkan driver's own leaks are not ours to report.
    target_link_libraries(test_${area} PRIVATE tv_sanitizer_setup)
    list(APPEND properties ENVIRONMENT
         "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan_suppressions.txt")
  endif()
  gtest_discover_tests(test_${area} PROPERTIES ${properties} DISCOVERY_TIMEOUT 60)
endfunction()

# tavren_bench(<name> [LIBS <targets>...]) builds bench_<name> from bench/<name>.cpp.
function(tavren_bench name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(bench_${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
  target_link_libraries(bench_${name} PRIVATE ${ARG_LIBS} benchmark::benchmark_main)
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

# Each source folder is one library made of every .cpp file it holds, so a new
# file joins the build without touching CMake. A folder without sources yet is
# an interface library, so dependants can already name it. RECURSE takes the
# .cpp files of its subfolders too (the Toolbox's managers, the dispatcher).
function(mazzle_folder_library name)
  cmake_parse_arguments(ARG "RECURSE" "" "DEPENDS;FOLDERS" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  elseif(ARG_FOLDERS)
    set(sources)
    foreach(folder ${ARG_FOLDERS})
      file(GLOB folder_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
      list(APPEND sources ${folder_sources})
    endforeach()
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
  endif()
endfunction()

# One test executable per tests/ folder: every .cpp file in it, linked with
# GoogleTest, the shared test kit and the libraries named. QT tests get a main
# that makes the QApplication first (tests/kit/qt/); RECURSE takes the tests of
# subfolders into the same executable, mirroring a RECURSE library.
function(mazzle_folder_tests name)
  cmake_parse_arguments(ARG "QT;RECURSE" "" "DEPENDS" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  if(ARG_QT)
    set(test_main mazzle_qt_test_main)
  else()
    set(test_main GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE mazzle_test_kit GTest::gtest ${test_main} GTest::gmock ${ARG_DEPENDS})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# One benchmark executable per bench/ folder, named mazzle_<folder>_bench: the
# one name by which scripts/bench finds and runs every benchmark. SMOKE adds a
# test that runs it once briefly (CI), writing CSV, the report whose header
# must hold every benchmark's counters: to standard output as asked by the
# environment (BENCHMARK_FORMAT) and to a file as asked by flags, the two ways
# a user asks for it; the figures come from a Release build.
# Every main runs its benchmarks through mazzle_run_benchmarks (bench_main.h).
function(mazzle_benchmark)
  cmake_parse_arguments(ARG "SMOKE" "" "SOURCES;DEPENDS" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(name mazzle_${folder}_bench)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE mazzle_bench_main ${ARG_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY MAZZLE_BENCHMARKS ${name})
  if(ARG_SMOKE)
    add_test(NAME ${name}_smoke COMMAND ${name} --benchmark_min_time=0.01
                                       --benchmark_out=${CMAKE_CURRENT_BINARY_DIR}/${name}_smoke.csv
                                       --benchmark_out_format=csv)
    set_tests_properties(${name}_smoke PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;BENCHMARK_FORMAT=csv")
  endif()
endfunction()

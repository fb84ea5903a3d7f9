# Shared build rules: warnings, sanitizers, tests, fuzzers and benchmarks.

# Warnings are errors in our own code.
function(tarn_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-unused-parameter)
endfunction()

# A fuzz build is a sanitizer build: one compile of the libraries serves the tests and the
# fuzz targets (see tarn_library for libFuzzer's coverage).
if(TARN_FUZZ)
  set(TARN_SANITIZE ON)
endif()
if(TARN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Every target sees the source root, so includes read "platform/registry/registry.h".
include_directories(${PROJECT_SOURCE_DIR})

# Qt's meta-object compiler runs for a target only when one of its sources, or the header
# beside a source, declares a meta-object (Q_OBJECT, Q_GADGET, Q_NAMESPACE): the automatic
# step costs a process per target even when it finds nothing, and most targets have none.
function(tarn_automoc_when_needed target)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    get_filename_component(path ${source} ABSOLUTE)
    get_filename_component(dir ${path} DIRECTORY)
    get_filename_component(base ${path} NAME_WLE)
    foreach(file IN ITEMS ${path} ${dir}/${base}.h ${dir}/${base}_p.h)
      if(EXISTS ${file})
        file(STRINGS ${file} found REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
        if(found)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()

# tarn_library(name SOURCES ... [LIBS ...])
function(tarn_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  tarn_warnings(${name})
  tarn_automoc_when_needed(${name})
  if(TARN_FUZZ)
    # Coverage for libFuzzer in the code the fuzz targets reach. Programs that do not link
    # libFuzzer (the tests) find the sanitizer runtime's empty coverage hooks.
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# tarn_add_tests(name SOURCES ... [LIBS ...] [WIDGETS] [PROCESS_PER_TEST])
# A GoogleTest program whose main starts Qt on the offscreen platform with a private
# configuration, data and runtime folder per test process (see platform/testsupport).
# ctest runs the whole program as one test, so a run starts one process per program rather
# than one per test case (with sanitizers and Qt, starting a process costs more than most
# tests do); --gtest_brief keeps the output to the failures. PROCESS_PER_TEST declares that
# the program's tests need a fresh process each (they share a per-process store or data
# folder): ctest then lists and runs every test case on its own.
function(tarn_add_tests name)
  if(NOT TARN_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "WIDGETS;PROCESS_PER_TEST" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  if(A_WIDGETS)
    target_link_libraries(${name} PRIVATE tarn_testmain_widgets)
  else()
    target_link_libraries(${name} PRIVATE tarn_testmain)
  endif()
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock)
  tarn_warnings(${name})
  tarn_automoc_when_needed(${name})
  # In a Debug build the test code itself is not optimised: the code it tests keeps the
  # build's own flags, and test sources (whose test macros expand to much code) compile
  # in a fraction of the time.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-O0>)
  if(A_PROCESS_PER_TEST)
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 900)
  endif()
endfunction()

# tarn_add_fuzzer(name SOURCES ... [LIBS ...] [CORPUS dir] [MAX_LEN bytes])
# Built only with TARN_FUZZ (clang, libFuzzer). scripts/test.sh runs each one on its
# seed corpus for a bounded time.
function(tarn_add_fuzzer name)
  cmake_parse_arguments(A "" "CORPUS;MAX_LEN" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  tarn_warnings(${name})
  if(NOT A_CORPUS)
    set(A_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  endif()
  # name=corpus, and =max_len for text formats whose inputs need long lines.
  if(A_MAX_LEN)
    set_property(GLOBAL APPEND PROPERTY TARN_FUZZERS "${name}=${A_CORPUS}=${A_MAX_LEN}")
  else()
    set_property(GLOBAL APPEND PROPERTY TARN_FUZZERS "${name}=${A_CORPUS}")
  endif()
  if(NOT TARGET fuzzers)
    add_custom_target(fuzzers)
  endif()
  add_dependencies(fuzzers ${name})
endfunction()

# tarn_add_bench(name SOURCES ... [LIBS ...])
function(tarn_add_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark)
  tarn_warnings(${name})
endfunction()

# Adds every direct sub-folder of the current folder that has a CMakeLists.txt, so
# shared folders such as bench/ and fuzz/ need no central list.
function(tarn_add_child_folders)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

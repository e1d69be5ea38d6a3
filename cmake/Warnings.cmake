# Our own targets build warning-free; third-party headers are included as system headers.
function(stage_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wsign-conversion -Werror)
  # GCC 12 at -O2 reports overlaps inside libstdc++ for `"text" + std::string` that cannot
  # happen (GCC bug 105651); the diagnostic says nothing about our code there.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
    # For arm64 it also finds a write past the digit buffer of date's parser (date.h, `read` of an int), which
    # holds every digit of an unsigned; the x86-64 compiler does not report it.
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
      target_compile_options(${target} PRIVATE -Wno-stringop-overflow)
    endif()
  endif()
endfunction()

if(STAGE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Collects the sources of one folder (recursively) into a static library.
function(stage_library target folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  if(NOT sources)
    # A layer that has no code yet still links.
    set(sources ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${sources} "")
  endif()
  add_library(${target} STATIC ${sources})
  stage_public_headers(${target} ${folder})
  stage_warnings(${target})
endfunction()

# A cross build's tests run under the emulator, many times slower than natively: their time
# limits, and those of the programs they start, stretch by this factor.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(STAGE_TEST_TIME_SCALE 20)
else()
  set(STAGE_TEST_TIME_SCALE 1)
endif()

# A library shows its users only its own folder, by the folder's path from the repository root
# (`#include "Engine/Core/Runtime.h"`): the include root is a folder of the build holding a link to
# it alone, so a header of a layer the target does not link is not found.
function(stage_public_headers target folder)
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${folder})
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${relative} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${folder} ${root}/${relative} SYMBOLIC)
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
endfunction()

# One GoogleTest executable per test folder.
function(stage_test target folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  stage_warnings(${target})
  # Tests sit above every layer and share helpers across their folders.
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    STAGE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    STAGE_BINARY_DIR="${PROJECT_BINARY_DIR}"
    STAGE_TEST_TIME_SCALE=${STAGE_TEST_TIME_SCALE}
    STAGE_TEST_EMULATOR="${CMAKE_CROSSCOMPILING_EMULATOR}")
  include(GoogleTest)
  math(EXPR discovery "60 * ${STAGE_TEST_TIME_SCALE}")
  math(EXPR timeout "300 * ${STAGE_TEST_TIME_SCALE}")
  gtest_discover_tests(${target} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} DISCOVERY_TIMEOUT ${discovery}
    PROPERTIES TIMEOUT ${timeout})
endfunction()

# Every object carries the fuzzer's coverage hooks; only the fuzz targets link libFuzzer's main.
# The sanitizer's function-type check misfires on coroutine resumption, so it is left out.
if(STAGE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "STAGE_FUZZ needs clang (the fuzz preset sets it)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function
    -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

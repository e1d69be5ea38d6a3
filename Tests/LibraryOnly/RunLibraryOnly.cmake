# cmake -DSOURCE=... -DWORK=... -DGENERATOR=... [-DTOOLCHAIN=-DCMAKE_TOOLCHAIN_FILE=...]
#       [-DCCACHE=... -DCCACHE_DIR=...] -P RunLibraryOnly.cmake
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${out}\n${err}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
# The desktop programs and benchmarks without the tests configure too.
run("configuring without the tests" ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/no-tests -G ${GENERATOR} ${TOOLCHAIN}
  -DDOROZAR_BUILD_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
set(build ${WORK}/build)
# A lookup of any of these fails the configure; pkg-config finds nothing (CMake's own modules
# for OpenSSL and curl ask it first when there is one, and go on without it).
set(unavailable -DPKG_CONFIG_EXECUTABLE=false)
foreach(package GTest benchmark JNI Java Python3)
  list(APPEND unavailable -DCMAKE_DISABLE_FIND_PACKAGE_${package}=ON)
endforeach()
set(launcher)
if(CCACHE)
  set(ENV{CCACHE_DIR} ${CCACHE_DIR})
  set(launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${CCACHE} -DCMAKE_C_COMPILER_LAUNCHER=${CCACHE})
endif()
# Unoptimised: what is checked is that it configures, compiles and links, not its speed.
run("configuring the library alone" ${CMAKE_COMMAND} -S ${SOURCE} -B ${build} -G ${GENERATOR} ${TOOLCHAIN} ${launcher}
  -DCMAKE_BUILD_TYPE= -DDOROZAR_BUILD_TESTS=OFF -DDOROZAR_BUILD_BENCH=OFF -DDOROZAR_BUILD_TOOLS=OFF
  -DDOROZAR_BUILD_JNI=OFF ${unavailable})
run("building the library" ${CMAKE_COMMAND} --build ${build} --target dorozar_stage --parallel 2)
run("installing it" ${CMAKE_COMMAND} --install ${build} --prefix ${WORK}/prefix)
file(GLOB_RECURSE libraries ${WORK}/prefix/*/libdorozarstage.so)
file(GLOB java ${WORK}/prefix/share/dorozarstage/java)
if(NOT libraries OR java)
  message(FATAL_ERROR "the library-only package is not the library without its Java classes")
endif()

# What the stage itself links. Looked up by file rather than through pkg-config, so a build of the
# library alone needs neither pkg-config nor anything the tests, benchmarks, tools or JNI use.
find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(CURL REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(glm REQUIRED)
find_package(TinyGLTF REQUIRED)
find_package(PNG REQUIRED)

# stage_find_library(TARGET HEADER header [SUFFIX dir] LIBRARY name [STATIC]): an imported target
# for a library found by its header and its file.
function(stage_find_library target)
  cmake_parse_arguments(L "STATIC" "HEADER;SUFFIX;LIBRARY" "" ${ARGN})
  string(TOUPPER ${L_LIBRARY} id)
  find_path(${id}_INCLUDE_DIR ${L_HEADER} PATH_SUFFIXES ${L_SUFFIX} REQUIRED)
  if(L_STATIC)
    set(names ${CMAKE_STATIC_LIBRARY_PREFIX}${L_LIBRARY}${CMAKE_STATIC_LIBRARY_SUFFIX})
  else()
    set(names ${L_LIBRARY})
  endif()
  find_library(${id}_LIBRARY NAMES ${names} REQUIRED)
  add_library(${target} UNKNOWN IMPORTED)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${${id}_LIBRARY})
  # With a suffix this is that folder: Debian's imgui and stb headers are included from it.
  target_include_directories(${target} SYSTEM INTERFACE ${${id}_INCLUDE_DIR})
endfunction()

stage_find_library(GL::EGL HEADER EGL/egl.h LIBRARY EGL)
stage_find_library(GL::GLES HEADER GLES3/gl3.h LIBRARY GLESv2)
# Debian ships Dear ImGui only as a static archive; stb as a library beside its headers.
stage_find_library(stb::stb HEADER stb_image.h SUFFIX stb LIBRARY stb)
stage_find_library(imgui::imgui HEADER imgui.h SUFFIX imgui LIBRARY imgui STATIC)
target_link_libraries(imgui::imgui INTERFACE stb::stb m)
# PNG and JPEG pictures are decoded with these; stb reads the other formats.
stage_find_library(turbojpeg::turbojpeg HEADER turbojpeg.h LIBRARY turbojpeg)

# What only the tests, benchmarks, tools and the JNI part need.
if(DOROZAR_BUILD_TOOLS OR DOROZAR_BUILD_TESTS)
  find_package(PkgConfig REQUIRED)
endif()
if(DOROZAR_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(DOROZAR_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
if(DOROZAR_BUILD_JNI)
  # The headless JDK has no AWT; only the JVM part is needed.
  if(NOT DEFINED JAVA_HOME AND NOT DEFINED ENV{JAVA_HOME} AND EXISTS /usr/lib/jvm/java-17-openjdk-amd64)
    set(JAVA_HOME /usr/lib/jvm/java-17-openjdk-amd64)
  endif()
  find_package(JNI REQUIRED COMPONENTS JVM)
endif()

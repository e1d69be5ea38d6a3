# cmake -DBUILD=... -DCONFIG=... -DHOST_SOURCE=... -DWORK=... -DAVATAR=... -DC_COMPILER=... -DREADME=...
#       [-DHOST_OPTIONS=a|b] [-DEMULATOR=...] -P RunInstalledHost.cmake
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${out}\n${err}")
  endif()
  set(output "${out}${err}" PARENT_SCOPE)
endfunction()
string(REPLACE "|" ";" HOST_OPTIONS "${HOST_OPTIONS}")
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")

file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)
set(config_option)
if(CONFIG)
  set(config_option --config ${CONFIG})
endif()
run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD} ${config_option} --prefix ${prefix})

# What the package holds, by where a host looks for it.
file(GLOB_RECURSE installed RELATIVE ${prefix} ${prefix}/*)
foreach(wanted "include/dorozarstage/StageApi.h" "lib[^/]*/libdorozarstage\\.so$"
               "lib[^/]*/cmake/DorozarStage/DorozarStageConfig\\.cmake$"
               "lib[^/]*/cmake/DorozarStage/DorozarStageConfigVersion\\.cmake$"
               "lib[^/]*/pkgconfig/dorozarstage\\.pc$" "share/dorozarstage/Assets/Scenes/Stage\\.json$"
               "share/dorozarstage/java/.*/DorozarStage\\.java$" "share/dorozarstage/java/.*/OmbraBridgeObject\\.java$")
  set(matches ${installed})
  list(FILTER matches INCLUDE REGEX "^${wanted}")
  if(NOT matches)
    message(FATAL_ERROR "the package lacks ${wanted}; it holds:\n${installed}")
  endif()
endforeach()
list(FILTER installed INCLUDE REGEX "Demo/|\\.a$")
if(installed)
  message(FATAL_ERROR "the package holds what a host has no use for: ${installed}")
endif()

# The host's own build, seeing only the prefix.
run("configuring the host" ${CMAKE_COMMAND} -S ${HOST_SOURCE} -B ${WORK}/build -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${C_COMPILER} ${HOST_OPTIONS})
run("building the host" ${CMAKE_COMMAND} --build ${WORK}/build)
run("the host" ${EMULATOR} ${WORK}/build/host ${prefix}/share/dorozarstage/Assets ${AVATAR})
message(STATUS "${output}")

# The pkg-config file gives the same header and library to a build without CMake.
find_program(PKG_CONFIG pkg-config)
if(PKG_CONFIG AND NOT EMULATOR)
  file(GLOB_RECURSE pc ${prefix}/*/dorozarstage.pc)
  get_filename_component(pc_dir "${pc}" DIRECTORY)
  set(ENV{PKG_CONFIG_PATH} ${pc_dir})
  run("pkg-config" ${PKG_CONFIG} --cflags --libs dorozarstage)
  separate_arguments(flags UNIX_COMMAND "${output}")
  run("building the host with pkg-config's flags" ${C_COMPILER} ${HOST_SOURCE}/host.c ${flags} -lEGL -lGLESv2
    -o ${WORK}/host-pkg-config)
endif()

# The README's minimal host quotes this program and its build: every quoted line (but the
# elisions) is in them.
file(READ ${README} readme)
string(FIND "${readme}" "### A minimal host" at)
string(SUBSTRING "${readme}" ${at} -1 readme)
function(check_quote language file)
  string(FIND "${readme}" "```${language}\n" at)
  string(LENGTH "```${language}\n" fence)
  math(EXPR at "${at} + ${fence}")
  string(SUBSTRING "${readme}" ${at} -1 quoted)
  string(FIND "${quoted}" "```" end)
  string(SUBSTRING "${quoted}" 0 ${end} quoted)
  file(READ ${file} source)
  string(REPLACE ";" "<semicolon>" quoted "${quoted}")
  string(REPLACE "\n" ";" quoted "${quoted}")
  foreach(line IN LISTS quoted)
    string(REPLACE "<semicolon>" ";" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "\\.\\.\\.")
      continue()
    endif()
    string(FIND "${source}" "${line}" found)
    if(found EQUAL -1)
      message(FATAL_ERROR "the README quotes a line that ${file} does not have: ${line}")
    endif()
  endforeach()
endfunction()
check_quote(c ${HOST_SOURCE}/host.c)
check_quote(cmake ${HOST_SOURCE}/CMakeLists.txt)

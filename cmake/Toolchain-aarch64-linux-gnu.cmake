# Cross build for arm64 with Debian's cross compiler against the multiarch :arm64 packages
# (Tools/install-packages arm64). Programs built here run on this machine through user-mode
# emulation; the arm64 loader and libraries sit in the system's multiarch folders.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Headers and libraries of the target come from the multiarch folders of this system, tools
# from the build machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

find_program(STAGE_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${STAGE_QEMU_AARCH64} CACHE STRING "Runs this build's programs here")

# The JVM the JNI tests load is the arm64 one; javac stays the build machine's.
set(JAVA_HOME /usr/lib/jvm/java-17-openjdk-arm64)
set(Java_JAVAC_EXECUTABLE /usr/lib/jvm/java-17-openjdk-amd64/bin/javac CACHE FILEPATH "")
set(Java_JAVA_EXECUTABLE /usr/lib/jvm/java-17-openjdk-amd64/bin/java CACHE FILEPATH "")

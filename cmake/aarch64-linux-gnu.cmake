# Cross-builds for 64-bit Arm Linux (a Raspberry Pi with a 64-bit OS) with Debian's
# aarch64-linux-gnu compilers, against the libraries of an arm64 sysroot given as
# -DCORVANEL_SYSROOT=DIR (scripts/arm64-check makes one). The test programs run under
# qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CORVANEL_SYSROOT "" CACHE PATH "arm64 sysroot holding the libraries to build against")
if(NOT IS_DIRECTORY "${CORVANEL_SYSROOT}/usr/include")
  message(FATAL_ERROR "CORVANEL_SYSROOT must name an arm64 sysroot (got '${CORVANEL_SYSROOT}')")
endif()
# try_compile projects run this file again and need the sysroot too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CORVANEL_SYSROOT)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_SYSROOT "${CORVANEL_SYSROOT}")
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Headers, libraries and packages come from the sysroot only; programs from this machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR}
    "${CORVANEL_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${CORVANEL_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${CORVANEL_SYSROOT}")

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L "${CORVANEL_SYSROOT}")

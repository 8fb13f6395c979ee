# What the toolchains of the desktop game cross-built for Linux on another
# processor share (linux-arm64-toolchain.cmake, linux-armhf-toolchain.cmake
# set triplet, processor, qemu and qemu_cpu, and include this). It is the
# desktop part (desktop.cmake) as it is: Debian's cross compilers, and SDL
# found through the cross pkg-config of that architecture.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${processor})
set(CMAKE_C_COMPILER ${triplet}-gcc)
set(CMAKE_CXX_COMPILER ${triplet}-g++)
set(PKG_CONFIG_EXECUTABLE /usr/bin/${triplet}-pkg-config CACHE FILEPATH
    "pkg-config for ${triplet}")
# The foreign architecture's libraries are Debian's multiarch packages,
# under /usr/lib/${triplet}, where the cross compilers look by themselves.
# SDL's -dev packages cannot be installed beside the build machine's own
# (they are not Multi-Arch: same), so scripts/arm.sh unpacks them into a
# folder of the build's own, KELVORA_ARM_SYSROOT, whose .pc files pkg-config
# reads first, with their paths put under that folder.
set(KELVORA_ARM_SYSROOT "" CACHE PATH
    "The folder into which SDL's -dev packages for ${triplet} are unpacked")
if(KELVORA_ARM_SYSROOT)
  set(ENV{PKG_CONFIG_PATH} ${KELVORA_ARM_SYSROOT}/usr/lib/${triplet}/pkgconfig)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${KELVORA_ARM_SYSROOT})
endif()
# The build's own programs (unit tests, tools) run under qemu-user, with
# the architecture's loader and libraries from multiarch, as the oldest
# processor the package claims (the suites run the package's game on the
# same, as this build's cache names it); nothing is asked of binfmt_misc.
find_program(KELVORA_QEMU ${qemu} REQUIRED)
set(KELVORA_QEMU_CPU ${qemu_cpu} CACHE STRING "The processor qemu runs ${triplet}'s programs as")
set(CMAKE_CROSSCOMPILING_EMULATOR ${KELVORA_QEMU} -cpu ${KELVORA_QEMU_CPU})

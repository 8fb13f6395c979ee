# The desktop game cross-built for Linux on 64-bit ARM (Debian's arm64: a
# Raspberry Pi 3 and later on a 64-bit system, ARM laptops and Chromebooks),
# its programs run under qemu-user.
set(triplet aarch64-linux-gnu)
set(processor aarch64)
set(qemu qemu-aarch64-static)
# The oldest processor the package claims: a Raspberry Pi 3's (ARMv8.0-A,
# no ARMv8.1 atomics).
set(qemu_cpu cortex-a53)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

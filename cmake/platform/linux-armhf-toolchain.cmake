# The desktop game cross-built for Linux on 32-bit ARM with hardware floating
# point (Debian's armhf: ARMv7, a Raspberry Pi 2 and later on a 32-bit
# system), its programs run under qemu-user.
set(triplet arm-linux-gnueabihf)
set(processor armv7l)
set(qemu qemu-arm-static)
# The oldest processor the package claims, Debian's armhf baseline: ARMv7-A
# with VFPv3 and no divide instructions (qemu's Cortex-A8 has NEON, as the
# chip has; that no NEON is asked for, the package test reads).
set(qemu_cpu cortex-a8)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

# Cross build for 64-bit ARM Linux (Raspberry Pi 3, 4 and 5 with a 64-bit
# system) with Debian's cross compilers: apt-get install g++-aarch64-linux-gnu
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# With qemu-aarch64 (Debian's qemu-user) the built programs and tests run on
# this machine too: CTest and the test discovery start them through it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Libraries and headers of the target only; programs of this machine.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(TRESK_QEMU_AARCH64 qemu-aarch64)
if(TRESK_QEMU_AARCH64)
  # -L: where the emulated programs find the target's dynamic loader.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TRESK_QEMU_AARCH64} -L /usr/aarch64-linux-gnu)
endif()

# The Debian package, made from the install rules by `cpack -G DEB` in a
# build folder (scripts/release makes it from the release build).

# The change log's newest entry is this version: a new version needs one.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^${PROJECT_NAME} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog starts with \"${newest}\", "
                      "not an entry for ${PROJECT_NAME} ${PROJECT_VERSION}")
endif()

# Debian's name for the processor the programs are built for, which a cross
# build's is not the building machine's.
set(TRESK_DEB_ARCHITECTURE_aarch64 arm64)
set(TRESK_DEB_ARCHITECTURE_arm64 arm64)
set(TRESK_DEB_ARCHITECTURE_x86_64 amd64)
set(TRESK_DEB_ARCHITECTURE_AMD64 amd64)
set(TRESK_DEB_ARCHITECTURE_armv7l armhf)
set(TRESK_DEB_ARCHITECTURE_i686 i386)
set(TRESK_DEB_ARCHITECTURE_riscv64 riscv64)
set(architecture ${TRESK_DEB_ARCHITECTURE_${CMAKE_SYSTEM_PROCESSOR}})
if(architecture)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${architecture})
endif()

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "The Tresk developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "strongroom door game for bulletin board systems")
set(CPACK_PACKAGE_DESCRIPTION
    "The Tresk is a door game that a bulletin board system runs for a caller.
The caller tries to open the Tresk, a great strongroom, by dialling three
numbers with a stethoscope's help before the alarm goes off, and rents,
fills and cracks safety deposit boxes beside it. Wins, failed attempts and
cracks are published in the board's news files.
.
The door, tresk40, reads the DOOR.SYS or DOOR32.SYS drop file the BBS
writes and talks to the caller on a serial port, a pseudo-terminal, an
inherited socket, a telnet socket or a TCP connection, in code page 437
with ANSI colour as a DOS door does, keeping the DOS game files as they
are. The sysop follows each call on a terminal, with status lines and
hot keys for chat, the shell, time and lock-out. The sysop utility,
tresked, maintains the boxes and the lock-out list, lists the calls in
progress and watches and steers any of them.
.
A sample node directory is in /usr/share/tresk/board.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tresk maintainers <maintainers@tresk.invalid>"
    CACHE STRING "The Debian package's Maintainer field")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# A package never carries debugging information, whatever the build type.
set(CPACK_STRIP_FILES ON)
# Static programs need no library; others name the packages of the ones
# they load (dpkg-shlibdeps reads the building machine's own).
if(NOT TRESK_RELEASE AND NOT CMAKE_CROSSCOMPILING)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)

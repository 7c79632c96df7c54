# The hardening flags Debian builds its own packages with (stack protector,
# _FORTIFY_SOURCE, format checks, full RELRO with immediate binding), asked of
# dpkg-buildflags so that they follow the distribution. Only for the build the
# package is made from: the sanitizers bring checks of their own, and
# _FORTIFY_SOURCE needs optimisation.
#
# Optimisation and debug info stay the build type's. The file prefix map is
# left out: it names the source folder, so every checkout would compile
# differently and no compiler cache could be shared between them.

option(QUAV_HARDENING "Build with the flags of DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags" OFF)
if(NOT QUAV_HARDENING)
  return()
endif()

find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  message(FATAL_ERROR "QUAV_HARDENING needs dpkg-buildflags (package dpkg-dev)")
endif()

function(quav_dpkg_buildflags name out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS} --get ${name}
    OUTPUT_VARIABLE flags
    OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-(g|O).*$|^-f(file|debug|macro)-prefix-map=")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

quav_dpkg_buildflags(CPPFLAGS preprocessor_flags)
quav_dpkg_buildflags(CXXFLAGS compiler_flags)
quav_dpkg_buildflags(LDFLAGS linker_flags)
add_compile_options(${preprocessor_flags} ${compiler_flags})
add_link_options(${linker_flags})
message(STATUS "Hardening: ${preprocessor_flags} ${compiler_flags} ${linker_flags}")

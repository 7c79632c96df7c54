# CLI11 is headers only: the host's copy serves the cross build, seen alone so
# that none of the host's C library headers come along.
include(${CMAKE_CURRENT_LIST_DIR}/host-headers.cmake)
quav_host_header_library(CLI11::CLI11 CLI)
set(CLI11_FOUND TRUE)

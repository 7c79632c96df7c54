# toml++ used as headers only in the cross build; the host's copy of the
# headers serves, seen alone.
include(${CMAKE_CURRENT_LIST_DIR}/host-headers.cmake)
quav_host_header_library(tomlplusplus::tomlplusplus toml++)
set_property(TARGET tomlplusplus::tomlplusplus APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS TOML_HEADER_ONLY=1)
set(tomlplusplus_FOUND TRUE)

# nlohmann-json is headers only: the host's copy serves the cross build, seen
# alone.
include(${CMAKE_CURRENT_LIST_DIR}/host-headers.cmake)
quav_host_header_library(nlohmann_json::nlohmann_json nlohmann)
set(nlohmann_json_FOUND TRUE)

# nlohmann/json for the Windows target. The library is header-only and Debian installs it in
# /usr/include, which must not become an include folder of the cross compiler (its headers are
# the Linux system's). A build-tree folder holding only a link to nlohmann/ stands in for it.
set(_json_include ${CMAKE_BINARY_DIR}/third_party/include)
if(NOT EXISTS /usr/include/nlohmann/json.hpp)
  message(FATAL_ERROR "nlohmann/json not found in /usr/include (Debian package nlohmann-json3-dev)")
endif()
file(MAKE_DIRECTORY ${_json_include})
file(CREATE_LINK /usr/include/nlohmann ${_json_include}/nlohmann SYMBOLIC)
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${_json_include})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

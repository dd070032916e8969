# The libraries that need no Qt, shared by the main build and the fuzz build.
# VELORIN_SOURCE_ROOT is the project's root folder.

# A library made of every source under the given folders (not descending into
# the folders listed after EXCLUDE). Sources are globbed so a new file needs no
# edit here.
function(velorin_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;RECURSE;EXCLUDE" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS "${VELORIN_SOURCE_ROOT}/src/${dir}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  foreach(dir IN LISTS ARG_RECURSE)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${VELORIN_SOURCE_ROOT}/src/${dir}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  if(NOT sources)
    # A module with no sources yet still links as an empty library.
    set(sources "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    file(WRITE "${sources}" "")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${VELORIN_SOURCE_ROOT}/src")
endfunction()

# velorin_core is the GUI-free client: one static library per module folder, so
# a module's tests build only what that module needs.
velorin_library(velorin_util DIRS util)
target_link_libraries(velorin_util PUBLIC tl::expected)

velorin_library(velorin_config DIRS config)
target_link_libraries(velorin_config PUBLIC velorin_util PRIVATE tomlplusplus::tomlplusplus)

velorin_library(velorin_protocol DIRS protocol)
target_link_libraries(velorin_protocol PUBLIC velorin_util velorin_config)


velorin_library(velorin_transport DIRS transport)
target_link_libraries(velorin_transport
  PUBLIC velorin_util velorin_config Threads::Threads
  PRIVATE OpenSSL::SSL OpenSSL::Crypto Boost::headers)

velorin_library(velorin_client RECURSE client)
target_link_libraries(velorin_client PUBLIC velorin_protocol velorin_transport velorin_config)

# The input line tells channels from people by the client's rule of names.
velorin_library(velorin_commands DIRS commands)
target_link_libraries(velorin_commands PUBLIC velorin_util velorin_client)

# The connection's life: connecting, registering, reading, reconnecting.
velorin_library(velorin_connection DIRS connection)
target_link_libraries(velorin_connection PUBLIC velorin_client velorin_config velorin_util Threads::Threads)

add_library(velorin_core INTERFACE)
target_link_libraries(velorin_core INTERFACE velorin_connection velorin_client velorin_commands velorin_transport velorin_protocol velorin_config velorin_util)

velorin_library(velorin_ui DIRS ui)
target_link_libraries(velorin_ui PUBLIC velorin_util tl::expected)

# The program's wiring (application.cpp, icon.cpp) draws on the views: it is
# the main build's velorin_program, beside main.cpp.
velorin_library(velorin_app DIRS bin/gui EXCLUDE "/main\\.cpp$" "/application\\.cpp$" "/icon\\.cpp$")
target_link_libraries(velorin_app PUBLIC velorin_core velorin_ui PRIVATE tomlplusplus::tomlplusplus)

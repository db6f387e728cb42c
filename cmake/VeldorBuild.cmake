# Shared build settings.

# Sanitizer variants of the Linux presets: every target, the deliverables included.
option(VELDOR_SANITIZE "build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(VELDOR_SANITIZE)
  # vptr checks need type information, which the libraries do not carry.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Options of the three deliverables and everything linked into them:
# no exceptions, no RTTI, nothing exported unless marked.
function(veldor_library_options target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra -fno-exceptions -fno-rtti -fvisibility=hidden
                                           -fvisibility-inlines-hidden)
  if(NOT WIN32)
    # Unique symbols would pin a library in memory past dlclose.
    target_compile_options(${target} PRIVATE -fno-gnu-unique)
  endif()
endfunction()

# A subsystem library from every .cpp of a folder (an interface library while the folder is empty).
function(veldor_subsystem name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX ".*_(linux|windows)\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    veldor_library_options(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
  endif()
endfunction()

# A folder whose listed files the update module shares (both widths; they use only the driver and
# the OS seams and never trace) and whose other files are plug-in code (32-bit only; they may
# trace): <name> holds the first, <name>_plugin the rest.
function(veldor_split_subsystem name)
  cmake_parse_arguments(S "" "" "SHARED;SHARED_DEPS;PLUGIN_DEPS" ${ARGN})
  list(TRANSFORM S_SHARED PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  add_library(${name} STATIC ${S_SHARED})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${S_SHARED_DEPS})
  veldor_library_options(${name})
  if(NOT VELDOR_32BIT)
    return()
  endif()
  file(GLOB plugin_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(REMOVE_ITEM plugin_sources ${S_SHARED})
  if(plugin_sources)
    add_library(${name}_plugin STATIC ${plugin_sources})
    target_include_directories(${name}_plugin PUBLIC ${CMAKE_SOURCE_DIR})
    veldor_library_options(${name}_plugin)
    target_link_libraries(${name}_plugin PUBLIC ${name} ${S_PLUGIN_DEPS})
  else()
    add_library(${name}_plugin INTERFACE)
    target_link_libraries(${name}_plugin INTERFACE ${name} ${S_PLUGIN_DEPS})
  endif()
endfunction()

# Header-only tool libraries from Debian's archive, reachable from every toolchain
# without putting the host's /usr/include on a cross compiler's path.
set(VELDOR_TOOL_INCLUDE ${CMAKE_BINARY_DIR}/tool-include)
foreach(dir CLI nlohmann)
  if(NOT EXISTS ${VELDOR_TOOL_INCLUDE}/${dir})
    if(NOT EXISTS /usr/include/${dir})
      message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/bootstrap.sh")
    endif()
    file(MAKE_DIRECTORY ${VELDOR_TOOL_INCLUDE})
    file(CREATE_LINK /usr/include/${dir} ${VELDOR_TOOL_INCLUDE}/${dir} SYMBOLIC)
  endif()
endforeach()
add_library(veldor_tool_headers INTERFACE)
target_include_directories(veldor_tool_headers SYSTEM INTERFACE ${VELDOR_TOOL_INCLUDE})

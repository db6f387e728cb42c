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

# A library of one layer. SOURCES are its files (relative to the calling folder); SEES names the
# source folders its code may include, and the library gets an include root holding only those
# (links in the build tree), so that an include of a folder it may not use fails to compile;
# LINKS are the libraries of the layers below that it uses. A layer may include a lower layer of
# the same folder (firmware/ and plugin/ hold two layers each); the include check
# (tests/layers) catches that.
function(veldor_layer name)
  cmake_parse_arguments(L "" "" "SOURCES;SEES;LINKS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  set(root ${CMAKE_BINARY_DIR}/include-roots/${name})
  foreach(folder ${L_SEES})
    if(NOT EXISTS ${root}/${folder})
      file(MAKE_DIRECTORY ${root})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${L_LINKS})
  veldor_library_options(${name})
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

# Shared build settings.

# Sanitizer variants of the Linux presets: every target, the deliverables included.
option(VELDOR_SANITIZE "build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(VELDOR_SANITIZE)
  # vptr checks need type information, which the libraries do not carry.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# The fuzz preset (clang): every library and program instrumented for libFuzzer's coverage and built
# under ASan and UBSan; the fuzz targets add the fuzzer's runtime at their link (fuzz/).
option(VELDOR_FUZZ "instrument everything for libFuzzer (clang)" OFF)
if(VELDOR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VELDOR_FUZZ needs clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# The warnings of every library and program of ours (not of the third-party code built beside
# them); errors in every preset.
option(VELDOR_WARNINGS_AS_ERRORS "treat warnings as errors" OFF)
add_library(veldor_warnings INTERFACE)
target_compile_options(veldor_warnings INTERFACE -Wall -Wextra $<$<BOOL:${VELDOR_WARNINGS_AS_ERRORS}>:-Werror>)

# What every target of ours is built with: C++20 without compiler extensions, and the warnings.
function(veldor_target_options target)
  set_target_properties(${target} PROPERTIES CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF)
  target_link_libraries(${target} PRIVATE veldor_warnings)
endfunction()

# Applies veldor_target_options to every target built from our sources (those of the folders
# below the source root; GoogleTest comes from outside it), wherever it was added.
function(veldor_apply_target_options dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      veldor_target_options(${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${subdir}" NORMALIZE inside)
    if(inside)
      veldor_apply_target_options(${subdir})
    endif()
  endforeach()
endfunction()

# Options of the three deliverables and everything linked into them:
# no exceptions, no RTTI, nothing exported unless marked.
function(veldor_library_options target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti -fvisibility=hidden -fvisibility-inlines-hidden)
  if(NOT WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Unique symbols would pin a library in memory past dlclose (GCC's; clang makes none).
    target_compile_options(${target} PRIVATE -fno-gnu-unique)
  endif()
endfunction()

# A library of one layer. SOURCES are its files (relative to the calling folder); SEES names the
# source folders its code may include, and the library gets an include root holding only those
# (links in the build tree), so that an include of a folder it may not use fails to compile;
# LINKS are the libraries of the layers below that it uses. A folder may be a subfolder of
# another's (items/bios/, layer 5, inside items/, layer 6); the include check (tests/layers)
# keeps the lower from including the upper.
function(veldor_layer name)
  cmake_parse_arguments(L "" "" "SOURCES;SEES;LINKS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  set(root ${CMAKE_BINARY_DIR}/include-roots/${name})
  foreach(folder ${L_SEES})
    if(NOT EXISTS ${root}/${folder})
      get_filename_component(parent ${root}/${folder} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${L_LINKS})
  veldor_library_options(${name})
endfunction()

# Header-only tool libraries from Debian's archive, found by the CMake configs Debian ships with
# them (host packages: a cross build looks for them outside its find root). Their include
# directory is the host's /usr/include, which a cross compiler must not search: a cross build
# sees only the two libraries' own folders, through links in the build tree.
find_package(CLI11 CONFIG REQUIRED NO_CMAKE_FIND_ROOT_PATH)
find_package(nlohmann_json CONFIG REQUIRED NO_CMAKE_FIND_ROOT_PATH)
add_library(veldor_tool_headers INTERFACE)
if(CMAKE_CROSSCOMPILING AND WIN32)
  set(VELDOR_TOOL_INCLUDE ${CMAKE_BINARY_DIR}/tool-include)
  foreach(package "CLI11::CLI11:CLI/CLI.hpp" "nlohmann_json::nlohmann_json:nlohmann/json.hpp")
    string(REGEX MATCH "^[^:]+::[^:]+" imported "${package}")
    string(REGEX REPLACE "^[^:]+::[^:]+:" "" header "${package}")
    string(REGEX MATCH "^[^/]+" folder "${header}")
    get_target_property(dirs ${imported} INTERFACE_INCLUDE_DIRECTORIES)
    set(found "")
    foreach(dir ${dirs})
      if(NOT found AND EXISTS ${dir}/${header})
        set(found ${dir}/${folder})
      endif()
    endforeach()
    if(NOT found)
      message(FATAL_ERROR "${imported} has no ${header}")
    endif()
    if(NOT EXISTS ${VELDOR_TOOL_INCLUDE}/${folder})
      file(MAKE_DIRECTORY ${VELDOR_TOOL_INCLUDE})
      file(CREATE_LINK ${found} ${VELDOR_TOOL_INCLUDE}/${folder} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(veldor_tool_headers SYSTEM INTERFACE ${VELDOR_TOOL_INCLUDE})
else()
  target_link_libraries(veldor_tool_headers INTERFACE CLI11::CLI11 nlohmann_json::nlohmann_json)
endif()

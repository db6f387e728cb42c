# tunectl serve: the web console. The HTTP library is the whole header-only httplib.h that
# scripts/bootstrap.sh unpacks from Debian's source package (one header for the Linux and the MinGW
# builds); the page's files are embedded into a generated source at build time.
set(VELDOR_HTTPLIB_DIR /usr/local/share/tunectl-third-party/cpp-httplib/0.11.4+ds-1+deb12u1
    CACHE PATH "folder holding httplib.h (scripts/bootstrap.sh puts it there)")
if(NOT EXISTS ${VELDOR_HTTPLIB_DIR}/httplib.h)
  message(FATAL_ERROR "${VELDOR_HTTPLIB_DIR}/httplib.h is missing: run scripts/bootstrap.sh")
endif()

set(VELDOR_WEB_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tunectl/web)
set(VELDOR_WEB_ASSETS ${CMAKE_CURRENT_BINARY_DIR}/web_assets.cpp)
file(GLOB_RECURSE VELDOR_WEB_FILES CONFIGURE_DEPENDS ${VELDOR_WEB_DIR}/*)
add_custom_command(OUTPUT ${VELDOR_WEB_ASSETS}
                   COMMAND ${CMAKE_COMMAND} -DWEB_DIR=${VELDOR_WEB_DIR} -DOUTPUT=${VELDOR_WEB_ASSETS}
                           -P ${CMAKE_SOURCE_DIR}/cmake/embed_web_assets.cmake
                   DEPENDS ${VELDOR_WEB_FILES} ${CMAKE_SOURCE_DIR}/cmake/embed_web_assets.cmake
                   COMMENT "Embedding the web console's files")

find_package(Threads REQUIRED)
add_library(veldor_tunectl_serve STATIC tunectl/serve_command.cpp tunectl/serve_firmware.cpp tunectl/serve_guard.cpp
                                        tunectl/serve_items.cpp tunectl/serve_routes.cpp
                                        tunectl/serve_token.cpp tunectl/serve_worker.cpp ${VELDOR_WEB_ASSETS})
target_include_directories(veldor_tunectl_serve SYSTEM PRIVATE ${VELDOR_HTTPLIB_DIR})
# Answers go out at once: headers and body are written apart, which Nagle would hold back for an ACK.
# The library listens with a queue of 5 connections by default; a page's pollers and streams, a
# script and its tools open more at once, and a full queue drops or resets them.
target_compile_definitions(veldor_tunectl_serve PRIVATE CPPHTTPLIB_TCP_NODELAY=true CPPHTTPLIB_LISTEN_BACKLOG=128)
target_link_libraries(veldor_tunectl_serve PUBLIC veldor_tunectl veldor_romflash Threads::Threads)
if(WIN32)
  target_compile_definitions(veldor_tunectl_serve PRIVATE _WIN32_WINNT=0x0A00)
  target_link_libraries(veldor_tunectl_serve PUBLIC ws2_32 bcrypt)
endif()
# serve loads the update module too.
add_dependencies(veldor_tunectl_serve ${VELDOR_UPDATE_MODULE})

# Writes OUTPUT, a C++ source with the table of host/tunectl/web_assets.h: every file under
# WEB_DIR, its path below it, its content type and its bytes, in path order. Run at build time:
# cmake -DWEB_DIR=... -DOUTPUT=... -P embed_web_assets.cmake
file(GLOB_RECURSE files RELATIVE ${WEB_DIR} ${WEB_DIR}/*)
list(SORT files)

# The content type of each file by its ending; a file of any other kind stops the build, so nothing
# is served with a type the browser would have to guess.
set(type_html "text/html; charset=utf-8")
set(type_js "text/javascript; charset=utf-8")
set(type_css "text/css; charset=utf-8")
set(type_svg "image/svg+xml")
set(type_png "image/png")
set(type_ico "image/x-icon")
set(type_json "application/json")
set(type_txt "text/plain; charset=utf-8")

set(rows "")
set(data "")
set(index 0)
string(REPEAT "[0-9a-f]" 32 line_of_hex)
foreach(name ${files})
  if(NOT name MATCHES "^[A-Za-z0-9_.-]+(/[A-Za-z0-9_.-]+)*$" OR name MATCHES "(^|/)\\.")
    message(FATAL_ERROR "embed_web_assets: ${name}: a served file's name is letters, digits, '.', '_' and '-', "
                        "not starting with '.'")
  endif()
  string(REGEX MATCH "[^.]+$" ending ${name})
  string(TOLOWER "${ending}" ending)
  if(NOT DEFINED type_${ending})
    message(FATAL_ERROR "embed_web_assets: ${name}: no content type for .${ending} files")
  endif()
  file(READ ${WEB_DIR}/${name} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  # Sixteen bytes a line.
  string(REGEX REPLACE "(${line_of_hex})" "\\1\n" lines "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," lines "${lines}")
  string(REPLACE "\n" "\n    " lines "${lines}")
  if(size EQUAL 0)
    set(lines "0")  # an array needs an element; the row's size stays 0
  endif()
  string(APPEND data "// ${name}\nconst uint8_t file${index}[] = {\n    ${lines}\n};\n\n")
  string(APPEND rows "    {\"/${name}\", \"${type_${ending}}\", std::span<const uint8_t>(file${index}, ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()
if(index EQUAL 0)
  message(FATAL_ERROR "embed_web_assets: ${WEB_DIR} holds no file")
endif()

set(text "// Generated from host/tunectl/web/ by cmake/embed_web_assets.cmake; do not edit.
#include \"host/tunectl/web_assets.h\"

namespace {

${data}const WebAsset assets[] = {
${rows}};

}  // namespace

std::span<const WebAsset> WebAssets() { return assets; }
")
# Written only when it changed, so an unchanged folder rebuilds nothing.
set(old "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()

# Writes OUTPUT, a C++ source with the table of web_assets.h: every file of SOURCE_DIR (no
# subfolders), its path, content type and bytes. Run at build time: cmake -DSOURCE_DIR=... -DOUTPUT=... -P
file(GLOB files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
list(SORT files)

# The content type of each file by its ending; a file of any other kind stops the build.
set(type_html "text/html; charset=utf-8")
set(type_js "text/javascript; charset=utf-8")
set(type_css "text/css; charset=utf-8")
set(type_svg "image/svg+xml")
set(type_png "image/png")
set(type_ico "image/x-icon")
set(type_json "application/json")

set(rows "")
set(data "")
set(index 0)
foreach(name ${files})
  if(IS_DIRECTORY ${SOURCE_DIR}/${name})
    message(FATAL_ERROR "embed_web_assets: ${name}: the web folder holds files only")
  endif()
  if(NOT name MATCHES "^[A-Za-z0-9_.-]+$")
    message(FATAL_ERROR "embed_web_assets: ${name}: a served file's name is letters, digits, '.', '_' and '-'")
  endif()
  string(REGEX MATCH "[^.]+$" ending ${name})
  string(TOLOWER "${ending}" ending)
  if(NOT DEFINED type_${ending})
    message(FATAL_ERROR "embed_web_assets: ${name}: no content type for .${ending} files")
  endif()
  file(READ ${SOURCE_DIR}/${name} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  # Each byte an escape of its own, in literals of 32 bytes a line.
  string(REPEAT "[0-9a-f]" 64 line_of_hex)
  string(REGEX REPLACE "(${line_of_hex})" "\\1\n" lines "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" lines "${lines}")
  string(REGEX REPLACE "\n$" "" lines "${lines}")
  string(REPLACE "\n" "\"\n    \"" lines "${lines}")
  set(lines "    \"${lines}\"\n")
  string(APPEND data "// ${name}\nconst char file${index}[] =\n${lines};\n\n")
  string(APPEND rows "    {\"/${name}\", \"${type_${ending}}\", std::string_view(file${index}, ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()
if(index EQUAL 0)
  message(FATAL_ERROR "embed_web_assets: ${SOURCE_DIR} holds no file")
endif()

set(text "// Generated from host/tunectl/web/ by cmake/embed_web_assets.cmake; do not edit.
#include \"host/tunectl/web_assets.h\"

#include <algorithm>

namespace {

${data}const WebAsset assets[] = {
${rows}};

}  // namespace

std::span<const WebAsset> WebAssets() { return assets; }

const WebAsset* FindWebAsset(std::string_view path) {
    if (path == \"/\") path = \"/index.html\";
    const auto found = std::lower_bound(std::begin(assets), std::end(assets), path,
                                        [](const WebAsset& a, std::string_view p) { return a.path < p; });
    return found != std::end(assets) && found->path == path ? &*found : nullptr;
}
")
# Written only when it changed, so an unchanged folder rebuilds nothing.
set(old "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()

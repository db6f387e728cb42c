// The web console's files, compiled into tunectl: every file of host/tunectl/web/,
// embedded at build time (cmake/embed_web_assets.cmake writes the table).
#pragma once
#include <span>
#include <string_view>

struct WebAsset {
    std::string_view path;         // where it is served: "/index.html", "/app.js", "/app.css"
    std::string_view contentType;  // "text/html; charset=utf-8"
    std::string_view bytes;        // the file's bytes, exactly
};

// Every embedded file, sorted by path.
std::span<const WebAsset> WebAssets();
// The file served at `path`; "/" is "/index.html". Null for any other path.
const WebAsset* FindWebAsset(std::string_view path);

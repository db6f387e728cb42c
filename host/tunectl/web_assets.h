// The web console's files, compiled into tunectl: each file of host/tunectl/web/
// with the path it is served at, its content type and its bytes. The table is
// generated at build time (cmake/embed_web_assets.cmake), so nothing is read
// from disk or fetched while serving.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

struct WebAsset {
    std::string_view path;         // "/index.html", "/app.js", "/static/..."
    std::string_view contentType;  // "text/html; charset=utf-8"
    std::span<const uint8_t> bytes;
};

// Every embedded file, in path order.
std::span<const WebAsset> WebAssets();

// The web console's files as tunectl serves them: every file of the web folder in the table with
// its exact bytes and the content type of its kind, and a page the strict CSP lets run.
#include "host/tunectl/web_assets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

const WebAsset* Find(std::string_view path) {
    for (const WebAsset& asset : WebAssets())
        if (asset.path == path) return &asset;
    return nullptr;
}

std::string Text(const WebAsset& asset) { return {asset.bytes.begin(), asset.bytes.end()}; }

std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(WebAssets, EveryFileOfTheFolderIsServedWithItsBytes) {
    std::set<std::string> on_disk;
    for (const auto& entry : fs::recursive_directory_iterator(WEB_DIR)) {
        if (!entry.is_regular_file()) continue;
        const std::string path = "/" + fs::relative(entry.path(), WEB_DIR).generic_string();
        on_disk.insert(path);
        const WebAsset* asset = Find(path);
        ASSERT_NE(asset, nullptr) << path;
        EXPECT_EQ(Text(*asset), FileBytes(entry.path())) << path;
    }
    std::set<std::string> in_table;
    std::string_view previous;
    for (const WebAsset& asset : WebAssets()) {
        in_table.insert(std::string(asset.path));
        EXPECT_LT(previous, asset.path) << "the table is in path order";
        previous = asset.path;
    }
    EXPECT_EQ(in_table, on_disk);
    EXPECT_TRUE(on_disk.count("/index.html") && on_disk.count("/app.js") && on_disk.count("/app.css"));
}

TEST(WebAssets, ContentTypeByKind) {
    const struct {
        const char* path;
        const char* type;
    } cases[] = {
        {"/index.html", "text/html; charset=utf-8"},
        {"/app.js", "text/javascript; charset=utf-8"},
        {"/app.css", "text/css; charset=utf-8"},
    };
    for (const auto& c : cases) {
        const WebAsset* asset = Find(c.path);
        ASSERT_NE(asset, nullptr) << c.path;
        EXPECT_EQ(asset->contentType, c.type) << c.path;
    }
}

// The server's Content-Security-Policy allows scripts and styles from its own files only, so the
// page must carry none inline: no script without src, no style element or attribute, no handler.
TEST(WebAssets, PageHoldsNoInlineScriptOrStyle) {
    const WebAsset* page = Find("/index.html");
    ASSERT_NE(page, nullptr);
    const std::string html = Text(*page);
    const std::regex script_tag(R"(<script\b[^>]*>)", std::regex::icase);
    int scripts = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), script_tag); it != std::sregex_iterator(); ++it) {
        ++scripts;
        EXPECT_NE(it->str().find("src=\"/"), std::string::npos) << it->str();
    }
    EXPECT_GT(scripts, 0);
    EXPECT_FALSE(std::regex_search(html, std::regex(R"(<script\b[^>]*>[^<\s])", std::regex::icase)));
    EXPECT_FALSE(std::regex_search(html, std::regex(R"(<style\b)", std::regex::icase)));
    EXPECT_FALSE(std::regex_search(html, std::regex(R"(\sstyle\s*=)", std::regex::icase)));
    EXPECT_FALSE(std::regex_search(html, std::regex(R"(\son[a-z]+\s*=)", std::regex::icase)));
    EXPECT_FALSE(std::regex_search(html, std::regex(R"((src|href)\s*=\s*"(https?:)?//)", std::regex::icase)))
        << "the page fetches nothing from elsewhere";
}

}  // namespace

// Where `tunectl serve` listens: --listen HOST:PORT read and judged. Only a
// loopback address unless --allow-remote is given.
#pragma once
#include <cstdint>
#include <string>

struct ListenAddress {
    std::string host = "127.0.0.1";
    uint16_t port = 0;  // 0: a free port
};

// False with the reason for a text that is no IPv4 address and port, or a non-loopback address
// without `allowRemote`.
bool ParseListenAddress(const std::string& text, bool allowRemote, ListenAddress& out, std::string& error);
bool IsLoopbackHost(const std::string& host);

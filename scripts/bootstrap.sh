#!/bin/sh
# Installs what the build and the tests need on a Debian 12 machine, once.
# Safe to run again: it installs only what is missing.
set -eu

# Build tools and libraries; the MinGW-w64 cross compilers and binutils (dlltool, objdump) for the
# Windows presets; Wine of both widths for their tests (wine32 needs the i386 architecture); openssl and
# python3 for the tools' measurement script (bench/tools_bench.py) and python3-matplotlib for the README's
# pictures (make pictures); Google Benchmark of both widths (the
# plug-in's benchmark is 32-bit); clang and libclang-rt-14-dev (libFuzzer and the sanitizer runtimes, the
# i386 ones included) with g++-multilib's 32-bit C++ library for the fuzz-i686 preset; a headless
# Chromium with its WebDriver and Selenium for the web console's browser tests and its benchmark.
packages="cmake ninja-build make g++ g++-multilib googletest libbenchmark-dev libbenchmark-dev:i386 libcli11-dev nlohmann-json3-dev \
binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix \
wine wine32:i386 wine64 clang libclang-rt-14-dev libxxhash-dev openssl python3 python3-matplotlib \
chromium chromium-driver python3-selenium"

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
  need_update=1
fi

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing="$missing $p"
  fi
done

if [ -n "$missing" ]; then
  echo "bootstrap: installing$missing"
  $sudo apt-get update -q
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
elif [ "${need_update:-0}" = 1 ]; then
  $sudo apt-get update -q
fi

# The web console's HTTP library: the whole header-only httplib.h from Debian's source package (the
# binary package ships a split header with a compiled library of the host's width, which no MinGW
# build can link). apt fetches and verifies the source from the archive; dpkg-source applies Debian's
# patches. The header is kept in one fixed folder that both the Linux and the MinGW builds include.
httplib_dir=/usr/local/share/tunectl-third-party/cpp-httplib
httplib_version=0.11.4+ds-1+deb12u1
if [ ! -f "$httplib_dir/$httplib_version/httplib.h" ]; then
  echo "bootstrap: fetching the source of cpp-httplib $httplib_version"
  for p in dpkg-dev xz-utils; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
      $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$p"
  done
  sources=/etc/apt/sources.list.d/debian-src.sources
  if [ ! -f "$sources" ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $sudo tee "$sources" >/dev/null
    $sudo apt-get update -q
  fi
  work=$(mktemp -d)
  (cd "$work" && apt-get source --download-only "cpp-httplib=$httplib_version" &&
    dpkg-source -x cpp-httplib_*.dsc httplib-src >/dev/null)
  $sudo mkdir -p "$httplib_dir/$httplib_version"
  $sudo cp "$work/httplib-src/httplib.h" "$work/httplib-src/LICENSE" "$httplib_dir/$httplib_version/"
  rm -rf "$work"
fi

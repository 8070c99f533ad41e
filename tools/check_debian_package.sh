#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package of a configured build tree with CPack and checks what it holds.
#
# Usage: tools/check_debian_package.sh BUILD_DIRECTORY
# Checks the control fields, that the tool and its gzipped manual page lie under /usr,
# that the page is the one in docs/, that the copyright file carries LICENSE's terms and
# the changelog's newest entry the package's version, that the packaged tool computes
# the example, and that lintian finds no error or warning that has no override.
set -euo pipefail

program=check_debian_package.sh
fail() {
  echo "$program: $*" >&2
  exit 1
}

[ $# -eq 1 ] || fail "usage: $program BUILD_DIRECTORY"
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
config=$build/CPackConfig.cmake
[ -f "$config" ] || fail "$config: no such file (configure the build first)"

output=$build/package
rm -rf "$output"
cpack -G DEB --config "$config" -B "$output" >"$output.log" 2>&1 ||
  { cat "$output.log" >&2; fail "cpack -G DEB failed"; }
shopt -s nullglob
packages=("$output"/*.deb)
[ ${#packages[@]} -eq 1 ] || fail "cpack made ${#packages[@]} .deb files in $output"
deb=${packages[0]}

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$config")
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = price-correlation ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not '$version'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
[ "$deb" = "$output/price-correlation_${version}_$(field Architecture).deb" ] ||
  fail "unexpected file name $deb"
# A cross build's package is for its target; a native one for this machine.
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
architecture=$(cache PRICE_CORRELATION_DEBIAN_ARCHITECTURE)
architecture=${architecture:-$(dpkg --print-architecture)}
[ "$(field Architecture)" = "$architecture" ] ||
  fail "Architecture is '$(field Architecture)', not '$architecture'"
# A cross build's tool runs under its emulator (qemu-user).
emulator=$(cache PRICE_CORRELATION_QEMU)

contents=$(dpkg-deb --contents "$deb" | awk '{ print $NF }')
doc=./usr/share/doc/price-correlation
for path in ./usr/bin/price_correlation ./usr/share/man/man1/price_correlation.1.gz \
  $doc/copyright $doc/changelog.gz; do
  grep -qxF "$path" <<<"$contents" || fail "$path is not in the package; it holds:
$contents"
done

unpacked=$output/unpacked
dpkg-deb --extract "$deb" "$unpacked"
tool=$unpacked/usr/bin/price_correlation
# A dynamically linked tool must name the libraries it needs; a static one needs none.
# (A static PIE looks dynamic to ldd; only a NEEDED entry means a shared library.)
if readelf -d "$tool" 2>/dev/null | grep -q '(NEEDED)'; then
  field Depends | grep -q 'libc6' || fail "the tool is dynamically linked but Depends is '$(field Depends)'"
fi
gzip -dc "$unpacked/usr/share/man/man1/price_correlation.1.gz" | cmp -s - "$root/docs/price_correlation.1" ||
  fail "the packaged manual page is not docs/price_correlation.1"

# The copyright file ends with LICENSE's terms, indented one space, with " ." for each
# empty line (DEP-5's form of a licence text).
sed -n '/^Permission/,$p' "$root/LICENSE" | sed 's/^$/./; s/^/ /' >"$output/license.expected"
sed -n '/^ Permission/,$p' "$unpacked/$doc/copyright" | cmp -s - "$output/license.expected" ||
  fail "the licence in $doc/copyright is not the text of LICENSE"
gzip -dc "$unpacked/$doc/changelog.gz" >"$output/changelog"
changelog_version=$(dpkg-parsechangelog -l "$output/changelog" -S Version)
[ "$changelog_version" = "$version" ] ||
  fail "the changelog's newest entry is for $changelog_version, the package is $version"

run=$output/example_run
mkdir -p "$run"
cp "$root/example/pricesperday.txt" "$run/"
(cd "$run" && ${emulator:+"$emulator"} "$tool") || fail "the packaged tool failed on the example"
for result in cross.txt distance.txt; do
  cmp -s "$run/$result" "$root/example/$result" || fail "the packaged tool wrote another $result"
done

# Debian's own checker: any error or warning without an override in the package fails.
command -v lintian >/dev/null || fail "lintian is not installed (Debian: apt-get install lintian)"
lintian --fail-on error,warning "$deb" >"$output/lintian.log" 2>&1 ||
  { cat "$output/lintian.log" >&2; fail "lintian found problems in $(basename "$deb")"; }
overridden=$(lintian --show-overrides "$deb" 2>/dev/null | grep -c '^O:' || true)

echo "$program: $(basename "$deb") holds the tool, its manual page, copyright and changelog;" \
  "Depends: $(field Depends); lintian: clean, $overridden tag(s) overridden"

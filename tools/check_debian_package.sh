#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the two Debian packages of a configured build tree with CPack and checks them.
#
# Usage: tools/check_debian_package.sh BUILD_DIRECTORY
# price-correlation: the control fields, that the tool and its gzipped manual page lie
# under /usr, that the page is the one in docs/, that a static tool's Built-Using names
# the installed sources it was linked with, and that the packaged tool computes the
# example. price-correlation-tools: its fields and dependencies, the four commands, their
# pages, helper and shared package as in the source tree, and that the packaged commands
# import example/prices.csv to the example's price file, names and dates, find the
# example's structure, write its report and draw its picture. Both:
# the copyright file carries LICENSE's terms, the changelog's newest entry the package's
# version, and lintian finds no error or warning that has no override.
# shellcheck source=tools/build_check_start.sh
source "$(dirname "${BASH_SOURCE[0]}")/build_check_start.sh" "$@"
config=$build/CPackConfig.cmake
[ -f "$config" ] || fail "$config: no such file (configure the build first)"

output=$build/package
rm -rf "$output"
cpack -G DEB --config "$config" -B "$output" >"$output.log" 2>&1 ||
  { cat "$output.log" >&2; fail "cpack -G DEB failed"; }
shopt -s nullglob
packages=("$output"/*.deb)
[ ${#packages[@]} -eq 2 ] || fail "cpack made ${#packages[@]} .deb files in $output, not 2"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$config")
tools_deb=$output/price-correlation-tools_${version}_all.deb
[ -f "$tools_deb" ] || fail "no $(basename "$tools_deb"); cpack made: ${packages[*]}"
deb=
for package in "${packages[@]}"; do
  [ "$package" = "$tools_deb" ] || deb=$package
done

field() { dpkg-deb --field "$deb" "$1"; }
tools_field() { dpkg-deb --field "$tools_deb" "$1"; }
[ "$(field Package)" = price-correlation ] || fail "Package is '$(field Package)'"
[ "$(tools_field Package)" = price-correlation-tools ] ||
  fail "the commands' Package is '$(tools_field Package)'"
for package in "$deb" "$tools_deb"; do
  [ "$(dpkg-deb --field "$package" Version)" = "$version" ] ||
    fail "$(basename "$package"): Version is not '$version'"
  [ -n "$(dpkg-deb --field "$package" Maintainer)" ] || fail "$(basename "$package"): no Maintainer"
  [ -n "$(dpkg-deb --field "$package" Description)" ] || fail "$(basename "$package"): no Description"
done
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
# The commands need Debian's Python with numpy and networkx, Graphviz and the tool
# itself, at this version; gnuplot only for pictures.
[ "$(tools_field Depends)" = "python3, python3-numpy, python3-networkx, graphviz, price-correlation (= $version)" ] ||
  fail "the commands' Depends is '$(tools_field Depends)'"
[ "$(tools_field Recommends)" = gnuplot-nox ] ||
  fail "the commands' Recommends is '$(tools_field Recommends)'"

# Every path the package must hold; prints what it holds when one is missing.
expect_contents() {
  local package=$1 contents
  shift
  contents=$(dpkg-deb --contents "$package" | awk '{ print $NF }')
  for path in "$@"; do
    grep -qxF "$path" <<<"$contents" || fail "$path is not in $(basename "$package"); it holds:
$contents"
  done
}
doc=./usr/share/doc/price-correlation
tools_doc=./usr/share/doc/price-correlation-tools
helpers=./usr/share/price-correlation
man=./usr/share/man/man1
expect_contents "$deb" ./usr/bin/price_correlation $man/price_correlation.1.gz \
  ./usr/bin/price_correlation_windows $man/price_correlation_windows.1.gz \
  $doc/copyright $doc/changelog.gz
commands=(price_correlation_import price_correlation_plot price_correlation_analyze
  price_correlation_report)
expect_contents "$tools_deb" "${commands[@]/#/./usr/bin/}" \
  $(printf "$man/%s.1.gz " "${commands[@]}") \
  $helpers/cluster_series.py $helpers/price_correlation_tools/__init__.py \
  $tools_doc/copyright $tools_doc/changelog.gz
# The tool and its engine alone in their package; nothing of the commands' in it, and
# the other way round.
if dpkg-deb --contents "$deb" | grep -v 'price_correlation_windows' |
  grep -q 'price_correlation_\|share/price-correlation/'; then
  fail "$(basename "$deb") holds files of the commands"
fi
if dpkg-deb --contents "$tools_deb" | grep -q 'bin/price_correlation$'; then
  fail "$(basename "$tools_deb") holds the tool"
fi

# Both packages unpacked into one tree, as a system that installed both has them.
unpacked=$output/unpacked
dpkg-deb --extract "$deb" "$unpacked"
dpkg-deb --extract "$tools_deb" "$unpacked"
tool=$unpacked/usr/bin/price_correlation
# A dynamically linked tool must name the libraries it needs; a static one needs none,
# and carries code of the C and C++ runtimes, whose sources Built-Using names.
# (A static PIE looks dynamic to ldd; only a NEEDED entry means a shared library.)
if readelf -d "$tool" 2>/dev/null | grep -q '(NEEDED)'; then
  field Depends | grep -q 'libc6' || fail "the tool is dynamically linked but Depends is '$(field Depends)'"
else
  built_using=$(field Built-Using)
  [ -n "$built_using" ] || fail "the tool is linked statically but its package has no Built-Using"
  # Each entry is "source (= version)" of a source package installed at that version.
  installed=$(dpkg-query --show --showformat '${source:Package} (= ${source:Version})\n' | sort -u)
  sources=$(sed 's/, /\n/g' <<<"$built_using")
  while read -r entry; do
    grep -qxF "$entry" <<<"$installed" ||
      fail "Built-Using names $entry, which is not what is installed"
  done <<<"$sources"
  # The C library the compiler links, and GCC's libraries (a cross compiler's come from
  # Debian's -cross packages of the target's architecture).
  libc_dev=libc6-dev
  [ "$architecture" = "$(dpkg --print-architecture)" ] || libc_dev=libc6-dev-$architecture-cross
  libc=$(dpkg-query --show --showformat '${source:Package} (= ${source:Version})' "$libc_dev")
  grep -qxF "$libc" <<<"$sources" || fail "Built-Using '$built_using' does not name $libc"
  grep -q '^gcc-[0-9]*\(-cross\)\? (= ' <<<"$sources" || fail "Built-Using '$built_using' names no gcc"
fi
for page in price_correlation price_correlation_windows "${commands[@]}"; do
  gzip -dc "$unpacked/usr/share/man/man1/$page.1.gz" | cmp -s - "$root/docs/$page.1" ||
    fail "the packaged manual page $page.1 is not docs/$page.1"
done
cmp -s "$unpacked/$helpers/cluster_series.py" "$root/commands/plot/cluster_series.py" ||
  fail "the packaged cluster_series.py is not commands/plot/cluster_series.py"
for command in "${commands[@]}"; do
  cmp -s "$unpacked/usr/bin/$command" "$root/commands/$command" ||
    fail "the packaged $command is not commands/$command"
done
# The shared package is the source tree's, file for file, without byte code.
diff -r -x __pycache__ "$unpacked/$helpers/price_correlation_tools" \
  "$root/commands/price_correlation_tools" >"$output/package.diff" ||
  { cat "$output/package.diff" >&2; fail "the packaged price_correlation_tools is not commands/price_correlation_tools"; }

# The copyright file ends with LICENSE's terms, indented one space, with " ." for each
# empty line (DEP-5's form of a licence text); both packages carry the same files.
sed -n '/^Permission/,$p' "$root/LICENSE" | sed 's/^$/./; s/^/ /' >"$output/license.expected"
for directory in $doc $tools_doc; do
  sed -n '/^ Permission/,$p' "$unpacked/$directory/copyright" | cmp -s - "$output/license.expected" ||
    fail "the licence in $directory/copyright is not the text of LICENSE"
  gzip -dc "$unpacked/$directory/changelog.gz" >"$output/changelog"
  changelog_version=$(dpkg-parsechangelog -l "$output/changelog" -S Version)
  [ "$changelog_version" = "$version" ] ||
    fail "the changelog's newest entry in $directory is for $changelog_version, the package is $version"
done

run=$output/example_run
mkdir -p "$run"
cp "$root/example/pricesperday.txt" "$run/"
(cd "$run" && ${emulator:+"$emulator"} "$tool") || fail "the packaged tool failed on the example"
for result in cross.txt distance.txt; do
  cmp -s "$run/$result" "$root/example/$result" || fail "the packaged tool wrote another $result"
done

# The packaged commands from the example's CSV: the same price file and names as the
# example's, and, where gnuplot is installed, the clustered picture of the run.
imported=$output/imported_run
mkdir -p "$imported"
python3 "$unpacked/usr/bin/price_correlation_import" --directory "$imported" \
  "$root/example/prices.csv" >"$output/import.log" 2>&1 ||
  { cat "$output/import.log" >&2; fail "the packaged importer failed on example/prices.csv"; }
for result in pricesperday.txt names.txt dates.txt; do
  cmp -s "$imported/$result" "$root/example/$result" ||
    fail "the packaged importer wrote another $result than example/$result"
done
(cd "$imported" && ${emulator:+"$emulator"} "$tool") || fail "the packaged tool failed on the imported prices"
"$unpacked/usr/bin/price_correlation_analyze" "$imported" >"$output/analyze.log" 2>&1 ||
  { cat "$output/analyze.log" >&2; fail "the packaged price_correlation_analyze failed"; }
for result in tree.txt ultrametric.txt pmfg.txt spectrum.txt order.txt; do
  cmp -s "$imported/$result" "$root/example/$result" ||
    fail "the packaged price_correlation_analyze wrote another $result than example/$result"
done
"$unpacked/usr/bin/price_correlation_report" "$imported" >"$output/report.log" 2>&1 &&
  [ -s "$imported/report.html" ] ||
  { cat "$output/report.log" >&2; fail "the packaged price_correlation_report failed"; }
picture=skipped
if command -v gnuplot >/dev/null; then
  "$unpacked/usr/bin/price_correlation_plot" --names "$imported/names.txt" --cluster \
    "$imported" "$imported/clustered.png" >/dev/null || fail "the packaged picture command failed"
  [ "$(head -c 8 "$imported/clustered.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    fail "the packaged picture command drew no PNG"
  picture=drawn
fi

# Debian's own checker: any error or warning without an override in a package fails.
command -v lintian >/dev/null || fail "lintian is not installed (Debian: apt-get install lintian)"
overridden=0
for package in "$deb" "$tools_deb"; do
  lintian --fail-on error,warning "$package" >"$output/lintian.log" 2>&1 ||
    { cat "$output/lintian.log" >&2; fail "lintian found problems in $(basename "$package")"; }
  count=$(lintian --show-overrides "$package" 2>/dev/null | grep -c '^O:' || true)
  overridden=$((overridden + count))
done

echo "$program: $(basename "$deb") holds the tool and its engine, their manual pages, copyright and changelog;" \
  "Depends: $(field Depends); Built-Using: $(field Built-Using);" \
  "$(basename "$tools_deb") holds the four commands, their pages and shared package" \
  "(picture: $picture); lintian: clean, $overridden tag(s) overridden"

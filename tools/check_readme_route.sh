#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the README's shell blocks as a reader would, exactly as written: every ```sh block
# from "Your own data" on, in order, each from the top of a fresh copy of the source
# tree, with a fresh home directory, after the build and with both Debian packages
# installed from the build's .deb files. A block that fails stops it, naming the
# block's first line in the README.
#
# Usage (as root, which installing the packages needs):
#   tools/check_readme_route.sh BUILD_DIRECTORY
# BUILD_DIRECTORY is a release build whose packages tools/check_debian_package.sh made
# (in BUILD_DIRECTORY/package). Packages installed here are removed again at the end;
# packages that were installed before are left as they were.
#
# Sections whose blocks build for other machines, write outside the tree or take many
# minutes are left out, each for a reason CI covers elsewhere (see `skipped` below).
# shellcheck source=tools/build_check_start.sh
source "$(dirname "${BASH_SOURCE[0]}")/build_check_start.sh" "$@"
[ "$(id -u)" -eq 0 ] || fail "installing the packages needs root; run it as root"
shopt -s nullglob
packages=("$build"/package/*.deb)
[ ${#packages[@]} -eq 2 ] ||
  fail "$build/package holds ${#packages[@]} .deb files, not 2 (run tools/check_debian_package.sh $1 first)"

# The sections left out, and why.
skipped=(
  "Windows"            # cross-builds with MinGW-w64 and runs under Wine: the windows preset
  "Other processors"   # cross-builds for nine architectures: the cross-* presets
  "Performance"        # benchmarks, minutes each: bench/
  "Installing"         # installs into /usr/local: tests/install does it in a scratch prefix
  "The Debian package" # builds and installs the packages: done here, before the blocks
  "Code style checks"  # a second full build with clang-tidy: CI's own step
  # Its CSV is third-party data the project does not ship: tests/docs runs the block
  # where the CSV lies beside the tree.
  "The market through time: eleven stocks since 1990"
)

work=$(mktemp -d)
installed=()
cleanup() {
  if [ ${#installed[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -q "${installed[@]}" >/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# A fresh copy of the committed tree, with the build where the README's commands find it.
git clone -q "$root" "$work/tree"
mkdir -p "$work/tree/build" "$work/home"
ln -s "$build" "$work/tree/build/release"

# The blocks: README line of each, then its lines, in files block-1.sh, block-2.sh, ...
awk -v out="$work" -v skipped="$(printf '%s\n' "${skipped[@]}")" '
  BEGIN { n = split(skipped, names, "\n"); for (k = 1; k <= n; k++) skip["## " names[k]] = 1 }
  /^## / { section = $0; if (section == "## Your own data") started = 1 }
  /^```/ {
    if (inside) { inside = 0; if (file) close(file); file = ""; next }
    inside = 1
    if (started && $0 == "```sh" && !(section in skip)) {
      count++; file = out "/block-" count ".sh"
      printf "%d\n", NR + 1 > (out "/line-" count)
      close(out "/line-" count)
    }
    next
  }
  inside && file { print > file }
' "$work/tree/README.md"
blocks=("$work"/block-*.sh)
[ ${#blocks[@]} -gt 0 ] || fail "README.md has no sh block from \"Your own data\" on"

for package in "${packages[@]}"; do
  name=$(dpkg-deb --field "$package" Package)
  dpkg -s "$name" >/dev/null 2>&1 || installed+=("$name")
done
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${packages[@]}" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "the packages did not install"; }

for ((k = 1; k <= ${#blocks[@]}; k++)); do
  line=$(cat "$work/line-$k")
  if ! (cd "$work/tree" && HOME=$work/home bash -euo pipefail "$work/block-$k.sh") \
    >"$work/output-$k" 2>&1; then
    cat "$work/output-$k" >&2
    fail "the block of README.md line $line failed, as written"
  fi
done
echo "$program: ${#blocks[@]} blocks of README.md ran as written"

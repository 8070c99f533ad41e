#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The README's Quick start as a new user on the next Debian meets it: a fresh minimal
# Debian 13 (trixie) root made by debootstrap, and the Quick start's commands, its
# apt-get line first, run in a clone of this repository inside it. The bundled
# example's results must come out as committed; where this machine's release build and
# ../shared/data's price files exist, the new root's tool must write their bytes too.
#
# Usage: tools/check_next_debian.sh WORK_DIRECTORY   (as root; needs debootstrap)
# The root is made in WORK_DIRECTORY/root, from the mirror apt already uses here.
# Everything mounted is unmounted on the way out, whatever fails.
set -euo pipefail

program=check_next_debian.sh
fail() {
  echo "$program: $*" >&2
  exit 1
}

[ $# -eq 1 ] || fail "usage: $program WORK_DIRECTORY"
[ "$(id -u)" -eq 0 ] || fail "debootstrap and chroot need root"
command -v debootstrap >/dev/null || fail "debootstrap is not installed (Debian: apt-get install debootstrap)"
source_tree=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mkdir -p "$1"
work=$(cd "$1" && pwd)
root=$work/root
suite=trixie

# The mirror apt uses here: the first URI of a deb822 source, else of a one-line source.
mirror=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
if [ -z "$mirror" ]; then
  mirror=$(sed -n 's/^deb \(\[[^]]*\] \)\?\([^ ]*\) .*/\2/p' /etc/apt/sources.list 2>/dev/null | head -n 1)
fi
mirror=${mirror:-http://deb.debian.org/debian}

mounted=()
unmount_all() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" || umount -l "${mounted[i]}" || true
  done
}
trap unmount_all EXIT

rm -rf "$root"
echo "$program: debootstrap $suite from $mirror"
debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
  { tail -n 20 "$work/debootstrap.log" >&2; fail "debootstrap failed (log: $work/debootstrap.log)"; }

# The tests write to /dev/full and read /proc; the root sees this machine's.
mount -t proc proc "$root/proc"
mounted+=("$root/proc")
mount --bind /dev "$root/dev"
mounted+=("$root/dev")
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true

in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}

# A clone of what is committed here, as a user would have it.
git clone -q "$source_tree" "$root/root/price_correlation"

# The Quick start's commands: the lines of its first sh block that are not comments, a
# line ended by a backslash joined to the next.
commands=$(awk '/^## Quick start/ { in_section = 1; next }
  in_section && /^## / { exit }
  in_section && /^```sh/ { in_block = 1; next }
  in_block && /^```/ { exit }
  in_block && /^#/ { next }
  in_block && /\\$/ { sub(/\\$/, ""); joined = joined $0; next }
  in_block && NF { print joined $0; joined = "" }' "$source_tree/README.md")
[ -n "$commands" ] || fail "found no commands in the README's Quick start"
step=0
while IFS= read -r command; do
  step=$((step + 1))
  echo "$program: in Debian $suite: $command"
  log=$work/command-$step.log
  start=$SECONDS
  in_root bash -c "cd /root/price_correlation && $command" >"$log" 2>&1 </dev/null ||
    { tail -n 40 "$log" >&2; fail "'$command' failed in Debian $suite (log: $log)"; }
  echo "$program: ... passed in $((SECONDS - start)) s"
done <<<"$commands"
in_root g++ --version | head -n 1
in_root cmake --version | head -n 1
git -C "$root/root/price_correlation" diff --exit-code --stat -- example/ ||
  fail "the bundled example's results in Debian $suite differ from the committed ones"

# The real price files, where they are beside this repository: the same bytes as this
# machine's release build writes.
host_tool=$source_tree/build/release/price_correlation
data=$source_tree/../shared/data
if [ -x "$host_tool" ] && [ -d "$data" ]; then
  for prices in "$data"/*/pricesperday.txt; do
    name=$(basename "$(dirname "$prices")")
    for where in host new; do
      mkdir -p "$work/$name-$where"
      cp "$prices" "$work/$name-$where/"
    done
    (cd "$work/$name-host" && "$host_tool")
    mkdir -p "$root/tmp/$name"
    cp "$prices" "$root/tmp/$name/"
    in_root bash -c "cd /tmp/$name && /root/price_correlation/build/release/price_correlation"
    for result in cross.txt distance.txt; do
      cmp "$work/$name-host/$result" "$root/tmp/$name/$result" ||
        fail "$name: $result in Debian $suite differs from this machine's"
    done
    echo "$program: $name: the same bytes in Debian $suite as here"
  done
fi
echo "$program: the Quick start passes in Debian $suite"

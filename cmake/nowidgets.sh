#!/bin/sh
# Fails when the static library $1 calls into one of the shared libraries that follow:
# keeps the widget-free base library off QtWidgets and QtGui even when a header is
# reached by its module path (<QtWidgets/QWidget>).
set -eu
lib=$1
shift
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
nm -u --format=just-symbols "$lib" | sort -u > "$tmp/used"
for so in "$@"; do
  nm -D --defined-only --format=just-symbols "$so" | sed "s/@.*//"
done | sort -u > "$tmp/defined"
found=$(comm -12 "$tmp/used" "$tmp/defined" | head -n 5)
if [ -n "$found" ]; then
  echo "error: $lib uses QtWidgets/QtGui:" >&2
  echo "$found" >&2
  exit 1
fi

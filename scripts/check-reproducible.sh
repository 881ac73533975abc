#!/usr/bin/env bash
# Builds the .deb twice from the same tree (scripts/build-deb.sh, about four
# minutes each at -j6) and compares the two byte for byte; when they differ it
# lists the files of the packages that differ.
set -euo pipefail
cd "$(dirname "$0")/.."
first=$(scripts/build-deb.sh | tail -n1)
keep=build/package-first.deb
cp "$first" "$keep"
second=$(scripts/build-deb.sh | tail -n1)
sha256sum "$keep" "$second"
if cmp -s "$keep" "$second"; then
  echo "reproducible: the two builds are identical"
  rm -f "$keep"
  exit 0
fi
dir=build/package-diff
rm -rf "$dir"
mkdir -p "$dir/a" "$dir/b"
dpkg-deb -R "$keep" "$dir/a"
dpkg-deb -R "$second" "$dir/b"
diff -rq "$dir/a" "$dir/b" || true
echo "not reproducible: $keep and $second differ (unpacked in $dir)" >&2
exit 1

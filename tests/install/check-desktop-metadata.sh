#!/bin/sh
# The menu entry passes desktop-file-validate and the AppStream metainfo
# appstreamcli validate (no network), as a distribution checks them; the
# metainfo names the menu entry as its launchable.
# usage: check-desktop-metadata.sh SOURCE_DIR
set -u
src=$1
desktop="$src/resources/ardel-servo.desktop"
metainfo="$src/resources/invalid.ardel.servo.metainfo.xml"
fail=0
for tool in desktop-file-validate appstreamcli; do
    command -v $tool >/dev/null || { echo "$tool is not installed (scripts/deps.sh installs it)"; exit 1; }
done
desktop-file-validate "$desktop" || { echo "$desktop: not valid"; fail=1; }
appstreamcli validate --no-net --explain "$metainfo" || { echo "$metainfo: not valid"; fail=1; }
grep -q '<launchable type="desktop-id">ardel-servo.desktop</launchable>' "$metainfo" 2>/dev/null ||
    { echo "$metainfo: does not launch ardel-servo.desktop"; fail=1; }
exit $fail

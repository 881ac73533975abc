#!/usr/bin/env bash
# Installs the .deb with apt-get into a clean Debian 12 root (debootstrap, kept
# in build/clean-root/base and copied afresh for each run), then runs its three
# programs there: each one's --help, ardelctl against ardel-drive-sim, and the
# window on the simulated drive under Xvfb, whose screenshot it saves.
#   scripts/check-deb.sh [FILE.deb]     (default: builds it with scripts/build-deb.sh)
# Needs root (debootstrap, chroot, mounts) and Debian's package mirror.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "check-deb.sh needs root (chroot and mounts)" >&2; exit 1; }
source scripts/deps.sh
ardel_install_missing ardel_deb_packages ardel_test_packages

deb=${1:-$(scripts/build-deb.sh | tail -n1)}
deb=$(realpath "$deb")
dir=$PWD/build/clean-root
base=$dir/base
root=$dir/root
mirror=http://deb.debian.org/debian

if [ ! -x "$base/usr/bin/apt-get" ]; then
  rm -rf "$base"
  debootstrap --variant=minbase bookworm "$base" "$mirror"
  cat >"$base/etc/apt/sources.list" <<SOURCES
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
SOURCES
fi

unmount_root() {
  local m
  for m in tmp/.X11-unix sys dev/pts dev proc; do
    mountpoint -q "$root/$m" && umount -l "$root/$m"
  done
  return 0
}
trap unmount_root EXIT
unmount_root
# Never delete through a mount that is still there.
if findmnt -rn -o TARGET | grep -q "^$root/"; then
  echo "something is still mounted under $root; not removing it" >&2
  exit 1
fi
rm -rf "$root"
cp -a "$base" "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount -t sysfs sys "$root/sys"
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

cp "$deb" "$root/tmp/"
in_root apt-get update -qq
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "/tmp/$(basename "$deb")" >/dev/null
in_root dpkg-query -W -f='${Package} ${Version} ${Status}\n' ardel-servo

for prog in ardel-servo ardelctl ardel-drive-sim; do
  in_root env QT_QPA_PLATFORM=offscreen "$prog" --help >/dev/null
  echo "$prog --help: exit 0"
done

in_root bash -c '
  ardel-drive-sim >/tmp/sim.out 2>&1 & sim=$!
  for _ in $(seq 50); do [ -s /tmp/sim.out ] && break; sleep 0.1; done
  ardelctl --port "$(head -n1 /tmp/sim.out)" read 0 1 2; status=$?
  kill $sim; wait $sim 2>/dev/null
  exit $status'
echo "ardelctl read against ardel-drive-sim: exit 0"

shot=$dir/window.png
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  root=$1 shot=$2
  cp "$XAUTHORITY" "$root/tmp/xauth"
  chroot "$root" env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 DISPLAY="$DISPLAY" \
    XAUTHORITY=/tmp/xauth XDG_RUNTIME_DIR=/run ardel-servo --demo >/dev/null 2>&1 & gui=$!
  sleep 6
  kill -0 $gui || { echo "ardel-servo ended before its screenshot" >&2; exit 1; }
  import -window root "$shot"
  kill $gui; wait $gui 2>/dev/null
  exit 0' check-deb "$root" "$shot"
echo "ardel-servo --demo under Xvfb: screenshot $shot"
in_root fc-match Arial

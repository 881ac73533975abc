#!/usr/bin/env bash
# The Debian packages each script needs, and a function that installs those
# missing. Sourced by ./run (programs only), ./test (everything) and
# scripts/build-deb.sh (programs and packaging).

# Building and running ardel-servo, ardelctl and ardel-drive-sim.
ardel_program_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libqcustomplot-dev
  libmodbus-dev nlohmann-json3-dev libcli11-dev help2man
  fonts-wqy-microhei fonts-liberation
)
# The tests, the benchmarks and the screenshots.
ardel_test_packages=(
  libqt6test6 libgtest-dev libgmock-dev libbenchmark-dev python3
  xvfb xauth x11-utils imagemagick xdotool libx11-dev poppler-utils
  clang-format clang-tidy
)
# Building and checking the .deb (check-deb.sh also uses the test packages: xvfb, imagemagick):
# debian/control's Build-Depends beyond the programs' (debhelper, rsvg-convert
# for the icons), and the checks of the menu entry, metainfo and manual pages.
ardel_deb_packages=(
  dpkg-dev build-essential debhelper librsvg2-bin file lintian debootstrap
  appstream desktop-file-utils man-db
)
ardel_packages=("${ardel_program_packages[@]}" "${ardel_test_packages[@]}" "${ardel_deb_packages[@]}")

# ardel_install_missing [LIST...]: installs what is missing of the named
# lists (default: ardel_packages, all of them).
ardel_install_missing() {
  local lists=("$@")
  [ ${#lists[@]} -eq 0 ] && lists=(ardel_packages)
  local missing=()
  local list p
  for list in "${lists[@]}"; do
    local -n wanted="$list"
    for p in "${wanted[@]}"; do
      dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    unset -n wanted
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, only
# those missing. Sourced by ./run and ./test.
ardel_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6test6 libqcustomplot-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libmodbus-dev nlohmann-json3-dev libcli11-dev help2man python3 dpkg-dev file
  xvfb xauth x11-utils imagemagick fonts-wqy-microhei fonts-liberation xdotool
)

ardel_install_missing() {
  local missing=()
  local p
  for p in "${ardel_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

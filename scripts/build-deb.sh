#!/usr/bin/env bash
# Builds the Debian package of ardel-servo, ardelctl and ardel-drive-sim into
# build/package/ and prints its path. Install it with: sudo apt-get install ./FILE.deb
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
ardel_install_missing

jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DARDEL_WITH_QT=ON -DARDEL_TESTS=OFF -DARDEL_BENCH=OFF -DARDEL_SANITIZE= >/dev/null
cmake --build build/package -j "$jobs"
(cd build/package && cpack -G DEB >/dev/null)
ls "$PWD"/build/package/*.deb

#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages that building, packaging and testing Corvane
# need and that this machine does not have yet. Does nothing when all are present.
# librsvg2-bin renders the icon's PNG sizes; dpkg-dev (dpkg-shlibdeps) and file let CPack
# read the package's dependencies off its libraries; the rest check the package.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libxcb1-dev libxcb-ewmh-dev
  libarchive-dev p7zip-full zip
  nettle-dev libdeflate-dev zlib1g-dev
  qt6-base-dev
  wine wine64
  libhivex-dev libhivex-bin libwin-hivex-perl
  librsvg2-bin
  dpkg-dev file desktop-file-utils man-db libxml2-utils shared-mime-info bash-completion
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

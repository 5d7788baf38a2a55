#!/usr/bin/env bash
# Installs what building, testing and running the editor needs on Debian.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev
  qt6-base-dev libgl-dev xdg-utils
  clang libclang-rt-14-dev
  xvfb xauth
  lame ffmpeg sox python3-mutagen libtag1-dev
  python3-pyatspi at-spi2-core dbus
  desktop-file-utils appstream librsvg2-bin dpkg-dev file
  libattr1-dev libacl1-dev attr acl strace exfatprogs exfat-fuse fuse3
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

#!/usr/bin/env bash
# Builds the Debian package dist/krterm_<version>_<arch>.deb with CPack.
#
#   package.sh             a Release tree of the programs alone, in build-package
#   package.sh BUILD_DIR   reuses that build directory (the test build, say):
#                          it is set to the /usr prefix and the packaged files
#                          built again, so only what the prefix changes compiles
#
# The programs look for their data in the prefix's share/krterm, so the tree
# is configured for /usr, where the package puts it.  KR_JOBS limits ninja's
# parallel jobs.  Installs what the packaging needs when it is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# dpkg-shlibdeps (dpkg-dev) and file compute the dependencies; strip is binutils.
packages=(dpkg-dev file binutils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

if [ $# -ge 1 ]; then
  dir=$(cd "$1" && pwd)
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
else
  dir=$root/build-package
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DKR_TESTS=OFF -DKR_BENCH=OFF >/dev/null
fi
ninja -C "$dir" -j "${KR_JOBS:-$(nproc)}" kr_package_files >/dev/null

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
deb=krterm_${version}_$(dpkg --print-architecture).deb
rm -f "$dir/cpack/$deb"
(cd "$dir" && cpack -G DEB -B "$dir/cpack" >/dev/null)
mkdir -p "$root/dist"
cp "$dir/cpack/$deb" "$root/dist/$deb"
echo "$root/dist/$deb"

#!/usr/bin/env bash
# Pictures of Corvane's windows: builds the program's picture taker, makes the sample
# Windows environment of the main job, and saves a PNG of every tab, wizard page and
# dialog as a user sees it (a client chosen, an archive chosen, a job finished, an error
# box, the About box, the file dialog) in English and German, at scale 1 and at scale 2,
# into scale-1/ and scale-2/ of the folder given (default: build/screenshots/pictures),
# under a virtual X display. Names say what each picture shows ("en-05-tab-restore-
# archive-chosen.png"). Everything else it makes lies in build/screenshots/; ~/.wine and
# ~/.config are never touched.
#
#   scripts/screenshots.sh [output folder]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
work="$root/build/screenshots"
out=${1:-"$work/pictures"}
case "$out" in /*) ;; *) out="$root/$out" ;; esac

# The virtual display is needed here only, not by the build or the tests.
if ! command -v xvfb-run >/dev/null; then
  echo "== Installing xvfb"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends xvfb xauth
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "${CORVANE_JOBS:-4}" --target corvane-screenshots corvane-sample-environment

bin="$root/build/bin"
rm -rf "$work"/sample-prefix* "$work/home" "$work/config" "$work/runtime"
mkdir -p "$work/home" "$work/config" "$work/runtime" "$out"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
export XDG_CACHE_HOME="$work/home/.cache"
unset WAYLAND_DISPLAY

for scale in 1 2; do
  # Each scale starts from a fresh sample and fresh settings, as a first start does.
  sample="$work/sample-prefix-$scale"
  rm -rf "$sample" "$work/config" "$work/runtime"
  mkdir -p "$work/config" "$work/runtime"
  chmod 700 "$work/runtime"
  echo "== Making the sample environment in $sample"
  "$bin/corvane-sample-environment" make "$sample" >/dev/null

  echo "== Taking the pictures at scale $scale into $out/scale-$scale"
  mkdir -p "$out/scale-$scale"
  WINEPREFIX="$sample" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale \
    xvfb-run --auto-servernum --server-args="-screen 0 1920x1200x24" \
    "$bin/corvane-screenshots" "$out/scale-$scale" </dev/null
done

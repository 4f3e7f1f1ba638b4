#!/usr/bin/env bash
# The main job on a fresh machine: builds Corvane, makes a sample Windows environment with
# e-mail clients and their data, backs up every client in it with "/b", restores each
# archive with "/r" into a second, empty environment, and compares what came back.
# Everything it makes lies in build/main-job/; ~/.wine and ~/.config are never touched.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target corvane corvane-sample-environment

bin="$root/build/bin"
work="$root/build/main-job"
rm -rf "$work"
mkdir -p "$work/home" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
# The runs see no desktop and no terminal questions, and keep their settings here.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
unset DISPLAY WAYLAND_DISPLAY

sample="$work/sample-prefix"
restored="$work/restored-prefix"
backups="$work/backups"
extracted="$work/extracted"

echo "== Making the sample environment in $sample"
keywords=()
while read -r kind keyword name; do
  [ "$kind" = client ] || continue
  keywords+=("$keyword")
  echo "   $name (keyword \"$keyword\")"
done < <("$bin/corvane-sample-environment" make "$sample")
list=$(IFS=,; echo "${keywords[*]}")

echo "== Backing up every client: corvane /b /c:$list /p:$backups"
WINEPREFIX="$sample" "$bin/corvane" /b "/c:$list" "/p:$backups" </dev/null
echo "   Archives in $backups:"
for archive in "$backups"/*.cvb; do
  echo "     $(basename "$archive") ($(stat -c %s "$archive") bytes)"
done

echo "== Restoring each archive into the empty environment $restored"
for archive in "$backups"/*.cvb; do
  echo "   corvane /r /f:$(basename "$archive") /p:$extracted"
  WINEPREFIX="$restored" "$bin/corvane" /r "/f:$archive" "/p:$extracted" </dev/null
done

echo "== Comparing the restored environment with the sample"
if "$bin/corvane-sample-environment" compare "$sample" "$restored"; then
  echo "== Done: everything came back. Sample: $sample; archives: $backups; restored: $restored"
else
  echo "== Differences found (listed above)."
  exit 1
fi

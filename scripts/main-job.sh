#!/usr/bin/env bash
# The main job on a fresh machine: builds Corvane, makes a sample Windows environment with
# e-mail clients and their data, backs up every client in it with "/b", restores each
# archive with "/r" into a second, empty environment, and compares what came back. Its
# second part does the same for a Windows installation on disk (a Windows XP "C:" folder
# whose user Bob keeps five clients in "Documents and Settings"): backed up with
# --windows, restored into a fresh Wine prefix of this machine's user, compared folder by
# folder with where each belongs there, and the disk checked to be as it was.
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

# Reads the sample tool's lines: the clients' keywords into "keywords", the user into "user".
read_sample() {
  keywords=()
  while read -r kind keyword name; do
    case "$kind" in
      user) user="$keyword"; echo "   user $user" ;;
      client) keywords+=("$keyword"); echo "   $name (keyword \"$keyword\")" ;;
    esac
  done
}

echo "== Making the sample environment in $sample"
read_sample < <("$bin/corvane-sample-environment" make "$sample")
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
  echo "== Everything came back. Sample: $sample; archives: $backups; restored: $restored"
else
  echo "== Differences found (listed above)."
  exit 1
fi

# The second part: a Windows disk moved into a Wine prefix. The prefix's Windows user is
# this machine's, not the disk's, and its folders are laid out as Wine lays them out: the
# restore puts each folder the archives name at the same place among that user's folders.
windows="$work/windows"
rescue="$work/rescue"
moved="$work/moved-prefix"
echo "== Making the sample Windows installation on disk in $windows"
read_sample < <("$bin/corvane-sample-environment" make-installation "$windows")
list=$(IFS=,; echo "${keywords[*]}")
fingerprint() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 sha1sum); }
before=$(fingerprint "$windows")

echo "== corvane --windows $windows --user $user backup --clients $list --to $rescue"
WINEPREFIX="$work/own-prefix" "$bin/corvane" --windows "$windows" --user "$user" \
  backup --clients "$list" --to "$rescue" </dev/null
[ "$(fingerprint "$windows")" = "$before" ] || { echo "== The backup changed the disk."; exit 1; }
echo "   The installation is unchanged."

echo "== Restoring each archive into the fresh Wine prefix $moved"
for archive in "$rescue"/*.cvb; do
  echo "   corvane restore --from $(basename "$archive") --to $work/moved-extracted"
  WINEPREFIX="$moved" "$bin/corvane" restore --from "$archive" \
    --to "$work/moved-extracted" </dev/null
done

echo "== Comparing the prefix with the installation"
if "$bin/corvane-sample-environment" compare "$windows" "$moved"; then
  echo "== Done: everything came back. Installation: $windows; archives: $rescue; prefix: $moved"
else
  echo "== Differences found (listed above)."
  exit 1
fi

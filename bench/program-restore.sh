#!/usr/bin/env bash
# Restore speed as the user gets it: the real program, timed as a whole process, against
# unzip of the same archive. The run makes a Thunderbird that keeps 10,000 messages as
# files of their own and three mailboxes of 80, 45 and 30 MiB (about 200 MB in all), backs it up with
# `corvane /b`, then restores the archive again and again with `corvane /r` into a fresh,
# empty environment and with `unzip` into a fresh folder, and prints the best time of each
# and how many times as fast the program is (the aim: at least 2.5).
#
#   bash bench/program-restore.sh [--runs N] [--build FOLDER] [work folder]
#
# --build names a build folder that holds bin/corvane and bin/corvane-scale-environment
# (default: build/, which must have been built). Everything the run makes goes into a new
# folder inside the work folder (default: $TMPDIR or /tmp), the program's home, settings
# and runtime folders too, and is removed at the end. CORVANE_BENCH_MESSAGES and
# CORVANE_BENCH_MAILBOXES (sizes in bytes, blank between) change the store.
set -euo pipefail
caller=$(pwd)
cd "$(dirname "$0")/.."
root=$(pwd)

runs=5
build=build
work=
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) shift; runs=$1 ;;
    --build) shift; build=$1 ;;
    -h | --help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) work=$1 ;;
  esac
  shift
done
case "$build" in /*) ;; *) build="$root/$build" ;; esac
bin="$build/bin"
for program in "$bin/corvane" "$bin/corvane-scale-environment"; do
  [ -x "$program" ] || { echo "== $program is missing: build it first" >&2; exit 1; }
done
for tool in unzip /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "== $tool is missing" >&2; exit 1; }
done

messages=${CORVANE_BENCH_MESSAGES:-10000}
# The three mailboxes of the store the restore figures were first taken on.
read -r -a mailboxes <<<"${CORVANE_BENCH_MAILBOXES:-83886080 47185920 31457280}"

parent=${work:-${TMPDIR:-/tmp}}
case "$parent" in /*) ;; *) parent="$caller/$parent" ;; esac
work=$(mktemp -d "$parent/corvane-restore-bench.XXXXXX")
trap 'rm -rf "${work:?}"' EXIT

home="$work/home"
mkdir -p "$home/home" "$home/config" "$home/runtime"
chmod 700 "$home/runtime"
# No desktop and no terminal questions; the settings stay in the run's folder.
export HOME="$home/home" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime"
export XDG_DATA_HOME="$home/home/.local/share" XDG_CACHE_HOME="$home/home/.cache"
unset DISPLAY WAYLAND_DISPLAY

echo "== Load before the run: $(cut -d ' ' -f 1-3 /proc/loadavg) on $(nproc) cores"
"$bin/corvane-scale-environment" many "$work/sample" "$messages" "${mailboxes[@]}" \
  >"$work/make.log"
echo "   $(sed -n 's/^made //p' "$work/make.log")"
WINEPREFIX="$work/sample" "$bin/corvane" /b /c:thunderbird "/p:$work/backups" \
  </dev/null >"$work/backup.log" 2>&1 || { cat "$work/backup.log" >&2; exit 1; }
archives=("$work/backups"/*.cvb)
archive=${archives[0]}
echo "   archive of $(stat -c %s "$archive") bytes"

# Seconds of one run of a command, its output in a log; fails with the log shown.
seconds_of() {
  local log=$1
  shift
  if ! /usr/bin/time -f '%e' -o "$log.time" "$@" </dev/null >"$log" 2>&1; then
    echo "== $* failed:" >&2
    cat "$log" >&2
    return 1
  fi
  cat "$log.time"
}

best_corvane=
best_unzip=
for ((run = 1; run <= runs; run++)); do
  # Each run starts from nothing, as a restore into a new environment does; the page
  # cache holds the archive for both programs alike.
  rm -rf "$work/restored" "$work/restore-folder" "$work/unzipped"
  t=$(seconds_of "$work/restore.log" env WINEPREFIX="$work/restored" "$bin/corvane" /r \
    "/f:$archive" "/p:$work/restore-folder")
  grep -q 'Restore successfully completed' "$work/restore.log" ||
    { echo "== the restore did not succeed:" >&2; cat "$work/restore.log" >&2; exit 1; }
  u=$(seconds_of "$work/unzip.log" unzip -q "$archive" -d "$work/unzipped")
  echo "   run $run: corvane /r $t s, unzip $u s"
  best_corvane=$(awk -v a="$t" -v b="$best_corvane" 'BEGIN { print (b == "" || a < b) ? a : b }')
  best_unzip=$(awk -v a="$u" -v b="$best_unzip" 'BEGIN { print (b == "" || a < b) ? a : b }')
done

# The restored store must be the one backed up: same files, same bytes.
folder=$(sed -n 's/^folder //p' "$work/make.log")
back="$work/restored/${folder#"$work/sample"/}"
# Folders that hold no file are not backed up, so files alone are compared.
file_list() {
  (cd "$1" && find . -type f -printf '%P\t%s\n' | LC_ALL=C sort &&
    find . -type f -print0 | xargs -0 -r -P 4 -n 500 sha256sum | LC_ALL=C sort -k 2)
}
if ! diff -q <(file_list "$folder") <(file_list "$back") >/dev/null; then
  echo "== the restored store differs from the original" >&2
  exit 1
fi

echo "== best of $runs: corvane /r $best_corvane s, unzip $best_unzip s"
awk -v c="$best_corvane" -v u="$best_unzip" \
  'BEGIN { printf "== corvane /r is %.2f times as fast as unzip (aim: 2.5)\n", u / c }'
echo "== Load after the run: $(cut -d ' ' -f 1-3 /proc/loadavg)"

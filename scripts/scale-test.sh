#!/usr/bin/env bash
# The scale run: backs up and restores, with the real program, a Thunderbird that keeps
# 100,000 messages as files of their own, and one that keeps a single mailbox larger than
# 4 GiB. Each restore goes straight into an empty environment; every file that comes back
# is compared with its original (size and SHA-256), the archive is checked with 7z (whole,
# and zip64 where the ZIP format needs it), and a table of figures is printed at the end.
#
#   bash scripts/scale-test.sh [--keep] [--case many|large] [work folder]
#
# The run works in a new folder "corvane-scale.XXXXXX" that it makes inside the work
# folder (default: $TMPDIR or /tmp): the environments, the archives and the program's home,
# settings and runtime folders go there, so nothing already in the work folder is touched,
# nor ~/.wine, ~/.config or the user's runtime folder. That folder is removed at the end
# unless --keep is given. CORVANE_SCALE_MESSAGES and CORVANE_SCALE_MAILBOX_BYTES change the
# two sizes. No test command runs this: it takes minutes and gigabytes.
set -euo pipefail
# A relative work folder is where the caller stands, not in the checkout the run builds in.
caller=$(pwd)
cd "$(dirname "$0")/.."
root=$(pwd)

keep=no
cases=(many large)
work=
while [ $# -gt 0 ]; do
  case "$1" in
    --keep) keep=yes ;;
    --case) shift; cases=("$1") ;;
    -h | --help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) work=$1 ;;
  esac
  shift
done
for name in "${cases[@]}"; do
  case "$name" in many | large) ;; *) echo "unknown case $name" >&2; exit 2 ;; esac
done

messages=${CORVANE_SCALE_MESSAGES:-100000}
# 4.3 GiB: past every 32-bit size field of the ZIP format.
mailbox_bytes=${CORVANE_SCALE_MAILBOX_BYTES:-4617089843}

# What each case needs on disk at its peak: the environment, the archive and the restored
# copy. Messages average about 6 KB here with their folders; the archive is never larger
# than what it holds. The cases run one after the other and each clears up before the next,
# unless they are kept.
need_many=$((messages * 6000 * 3))
need_large=$((mailbox_bytes * 3))
need=0
for name in "${cases[@]}"; do
  eval "case_need=\$need_$name"
  if [ "$keep" = yes ]; then
    need=$((need + case_need))
  elif [ "$case_need" -gt "$need" ]; then
    need=$case_need
  fi
done

# The run's own folder, inside the one given. Folders the run had to make to reach the
# work folder are removed too, as far as they are left empty.
parent=${work:-${TMPDIR:-/tmp}}
case "$parent" in /*) ;; *) parent="$caller/$parent" ;; esac
made_from=
if [ ! -d "$parent" ]; then
  made_from=$parent
  while [ ! -d "$(dirname "$made_from")" ]; do made_from=$(dirname "$made_from"); done
  mkdir -p "$parent"
  made_from=$(cd "$made_from" && pwd)
fi
parent=$(cd "$parent" && pwd)
work=$(mktemp -d "$parent/corvane-scale.XXXXXX")
cleanup() {
  if [ "$keep" = yes ]; then
    echo "== Kept the work files in $work"
    return
  fi
  rm -rf "${work:?}"
  if [ -n "$made_from" ]; then
    local folder=$parent
    while rmdir "$folder" 2>/dev/null && [ "$folder" != "$made_from" ]; do
      folder=$(dirname "$folder")
    done
  fi
}
trap cleanup EXIT

gib() { awk -v b="$1" 'BEGIN { printf "%.2f GiB", b / 1073741824 }'; }

free=$(($(df -P -B1 "$work" | awk 'NR == 2 { print $4 }')))
echo "== Free disk in $work: $(gib "$free"); the run needs about $(gib "$need")"
if [ "$free" -lt "$need" ]; then
  echo "== Too little free disk for the scale run: stopping before it starts." >&2
  echo "   Give a work folder on a larger disk, or smaller sizes through" >&2
  echo "   CORVANE_SCALE_MESSAGES and CORVANE_SCALE_MAILBOX_BYTES." >&2
  exit 1
fi
for tool in 7z /usr/bin/time sha256sum; do
  command -v "$tool" >/dev/null || { echo "== $tool is missing (bash scripts/install-deps.sh)" >&2; exit 1; }
done

echo "== Building the program and the scale environments in build-scale/ (Release)"
launchers=()
if command -v ccache >/dev/null; then
  launchers=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# -O2, the level the other builds are tested at: GCC 12 at -O3 gives false warnings
# (-Wrestrict) that the build, treating warnings as errors, would stop at.
cmake -S . -B build-scale -G Ninja -DCMAKE_BUILD_TYPE=Release \
  "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" \
  -DCORVANE_BENCH=OFF "${launchers[@]}" >/dev/null
cmake --build build-scale -j "$(nproc)" --target corvane corvane-scale-environment >/dev/null
bin="$root/build-scale/bin"

home="$work/home"
mkdir -p "$home/home" "$home/config" "$home/runtime"
chmod 700 "$home/runtime"
# The runs see no desktop and no terminal questions, and keep their settings here.
export HOME="$home/home" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime"
export XDG_DATA_HOME="$home/home/.local/share" XDG_CACHE_HOME="$home/home/.cache"
unset DISPLAY WAYLAND_DISPLAY

# Runs the program under /usr/bin/time; sets seconds and peak_kib.
timed_corvane() {
  local prefix=$1 log=$2
  shift 2
  if ! WINEPREFIX="$prefix" /usr/bin/time -f '%e %M' -o "$log.time" \
    "$bin/corvane" "$@" </dev/null >"$log" 2>&1; then
    echo "== corvane $* failed:" >&2
    cat "$log" "$log.time" >&2
    return 1
  fi
  read -r seconds peak_kib <"$log.time"
}

# Size and SHA-256 of every file below a folder, by relative path.
file_list() {
  (cd "$1" && find . -type f -printf '%P\t%s\n' | LC_ALL=C sort &&
    find . -type f -print0 | xargs -0 -r -P 2 -n 500 sha256sum | LC_ALL=C sort -k 2)
}

# True when the archive ends with a zip64 end-of-central-directory record: its locator
# lies right before the end record (the archive has no comment).
has_zip64_end() {
  [ "$(tail -c 42 "$1" | head -c 4 | od -An -tx1 | tr -d ' \n')" = 504b0607 ]
}

rows=()
failed=0
run_case() {
  local name=$1
  local dir="$work/$name"
  mkdir "$dir"
  local sample="$dir/sample-prefix" restored="$dir/restored-prefix" backups="$dir/backups"

  echo "== [$name] Making the environment in $sample"
  local started=$SECONDS made_line folder
  if [ "$name" = many ]; then
    "$bin/corvane-scale-environment" many "$sample" "$messages" >"$dir/make.log" || return 1
  else
    "$bin/corvane-scale-environment" large "$sample" "$mailbox_bytes" >"$dir/make.log" || return 1
  fi
  folder=$(sed -n 's/^folder //p' "$dir/make.log")
  made_line=$(sed -n 's/^made //p' "$dir/make.log")
  local files bytes
  files=$(find "$folder" -type f | wc -l)
  bytes=$(find "$folder" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%.0f\n", s }')
  echo "   $made_line in $((SECONDS - started)) s"

  echo "== [$name] corvane /b /c:thunderbird /p:$backups"
  timed_corvane "$sample" "$dir/backup.log" /b /c:thunderbird "/p:$backups" || return 1
  local backup_seconds=$seconds backup_peak=$peak_kib
  local archives=("$backups"/*)
  if [ "${#archives[@]}" -ne 1 ] || [[ "${archives[0]}" != *.cvb ]]; then
    echo "== [$name] expected one archive, found: ${archives[*]}" >&2
    return 1
  fi
  local archive=${archives[0]} archive_bytes
  archive_bytes=$(stat -c %s "$archive")
  echo "   $(basename "$archive"): $archive_bytes bytes in $backup_seconds s," \
    "peak memory $((backup_peak / 1024)) MiB"

  echo "== [$name] corvane /r into the empty environment $restored"
  timed_corvane "$restored" "$dir/restore.log" /r "/f:$archive" "/p:$dir/restore-folder" || return 1
  local restore_seconds=$seconds restore_peak=$peak_kib
  local disk
  disk=$(du -sb "$dir" | cut -f 1)
  echo "   done in $restore_seconds s, peak memory $((restore_peak / 1024)) MiB"

  echo "== [$name] Comparing every restored file with its original"
  # The same place in the restored environment, whose user is the same.
  local back="$restored/${folder#"$sample"/}"
  file_list "$folder" >"$dir/original.list" || return 1
  if [ -d "$back" ]; then file_list "$back" >"$dir/restored.list"; else : >"$dir/restored.list"; fi
  local result=ok
  if ! diff -q "$dir/original.list" "$dir/restored.list" >/dev/null; then
    echo "   differences (original <, restored >):" >&2
    diff "$dir/original.list" "$dir/restored.list" | head -20 >&2
    result=FAILED
  else
    echo "   all $files files came back with their sizes and hashes"
  fi

  echo "== [$name] Checking the archive with 7z"
  if ! 7z t "$archive" >"$dir/7z-test.log" 2>&1; then
    echo "   7z t failed:" >&2
    tail -20 "$dir/7z-test.log" >&2
    result=FAILED
  fi
  7z l -slt "$archive" >"$dir/7z-list.log"
  local entries
  entries=$(grep -c '^Path = ' "$dir/7z-list.log")
  entries=$((entries - 1))
  local zip64=no
  has_zip64_end "$archive" && zip64="end record"
  if [ "$name" = many ]; then
    # More than 65,535 entries do not fit the classic end record's count.
    if [ "$entries" -gt 65535 ] && [ "$zip64" = no ]; then
      echo "   $entries entries but no zip64 end record" >&2
      result=FAILED
    fi
  else
    # The mailbox's sizes do not fit 32 bits: 7z must read the true size from the zip64
    # field, and the entry must ask for a reader that knows zip64 (version 4.5).
    local listed
    listed=$(awk '/^Path = / { inside = /\/All Mail$/ } inside' "$dir/7z-list.log")
    if ! grep -qx "Size = $mailbox_bytes" <<<"$listed" || ! grep -qx 'Version = 45' <<<"$listed"; then
      echo "   the mailbox's entry does not carry its zip64 size:" >&2
      echo "$listed" >&2
      result=FAILED
    elif [ "$zip64" = no ]; then
      zip64="sizes"
    else
      zip64="sizes, $zip64"
    fi
  fi
  echo "   $entries entries, zip64: $zip64, 7z t: $(grep -q '^Everything is Ok' "$dir/7z-test.log" && echo ok || echo failed)"

  rows+=("$(printf '%-6s %8s %14s %14s %9s %9s %9s %9s %12s %-18s %s' "$name" "$files" "$bytes" \
    "$archive_bytes" "$backup_seconds" "$((backup_peak / 1024))" "$restore_seconds" \
    "$((restore_peak / 1024))" "$disk" "$zip64" "$result")")
  [ "$result" = ok ] || failed=1
  if [ "$keep" = no ]; then rm -rf "$dir"; fi
}

echo "== Load before the run: $(cut -d ' ' -f 1-3 /proc/loadavg) on $(nproc) cores"
for name in "${cases[@]}"; do
  run_case "$name" || { failed=1; rows+=("$name: stopped, see above"); }
done

echo
echo "== Figures (seconds are wall-clock; peak is the largest resident set; disk is what the"
echo "   case's folder held after the restore: environment, archive and restored copy)"
printf '%-6s %8s %14s %14s %9s %9s %9s %9s %12s %-18s %s\n' case files bytes archive \
  "backup s" "peak MiB" "restore s" "peak MiB" "disk bytes" zip64 result
for row in "${rows[@]}"; do echo "$row"; done
echo "== Load after the run: $(cut -d ' ' -f 1-3 /proc/loadavg) on $(nproc) cores"
exit "$failed"

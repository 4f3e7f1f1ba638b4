#!/usr/bin/env bash
# Makes the Debian package from a Release build and tries it as a user would: unpacks it
# into a fresh folder (as dpkg would install it, without touching this machine's
# system folders), runs the unpacked corvane and wendle, backs up and restores the
# sample environment from an unrelated current folder, and checks the desktop entries,
# the manual pages, the MIME type and the bash completion.
#
#   bash scripts/package-test.sh [release build folder] [sample environment program]
#
# The build folder defaults to build-release/ (configured by scripts/test.sh with
# -DCORVANE_TESTS=OFF); the sample environment program to the normal build's.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
release=$(realpath "${1:-build-release}")
sample_tool=$(realpath "${2:-build/bin/corvane-sample-environment}")

work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "package test: $*" >&2
  exit 1
}

echo "== Making the package"
(cd "$release" && cpack -G DEB >/dev/null)
deb=$(ls "$release"/corvane_*_amd64.deb)
echo "   $(basename "$deb")"
# The dependencies are read off the linked libraries by dpkg-shlibdeps: a package with
# Qt, libarchive and nettle among them was made that way.
depends=$(dpkg-deb -f "$deb" Depends)
echo "   Depends: $depends"
for library in libqt6widgets6 libarchive13 libnettle8 libdeflate0; do
  [[ $depends == *"$library"* ]] || fail "the package does not depend on $library"
done

echo "== Unpacking it into a fresh folder"
installed="$work/installed"
dpkg-deb -x "$deb" "$installed"
bin="$installed/usr/bin"
share="$installed/usr/share"
for program in corvane wendle; do
  if ldd "$bin/$program" | grep -q "not found"; then
    ldd "$bin/$program" >&2
    fail "$program misses a library"
  fi
done

echo "== Running the unpacked programs from an unrelated folder"
mkdir -p "$work/home" "$work/config" "$work/data" "$work/runtime" "$work/elsewhere"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  XDG_RUNTIME_DIR="$work/runtime"
unset DISPLAY WAYLAND_DISPLAY
cd "$work/elsewhere"
version=$("$bin/corvane" --version)
[[ $version == "corvane "* ]] || fail "corvane --version printed \"$version\""
echo "   $version; $("$bin/wendle" --version)"
"$bin/corvane" --help | grep -q "backup --clients" || fail "corvane --help lacks the long forms"
"$bin/wendle" --help | grep -q "corvane /auto" || fail "wendle --help says nothing of its job"

keywords=()
while read -r kind keyword _; do
  [ "$kind" = client ] && keywords+=("$keyword")
done < <("$sample_tool" make "$work/sample")
list=$(IFS=,; echo "${keywords[*]}")
echo "   corvane backup --clients $list --to backups"
WINEPREFIX="$work/sample" "$bin/corvane" backup --clients "$list" --to backups </dev/null
count=$(find backups -name '*.cvb' | wc -l)
[ "$count" -eq "${#keywords[@]}" ] || fail "$count archives for ${#keywords[@]} clients"
for archive in backups/*.cvb; do
  echo "   corvane /r \"/f:$archive\" /p:extracted"
  WINEPREFIX="$work/restored" "$bin/corvane" /r "/f:$archive" /p:extracted </dev/null
done
"$sample_tool" compare "$work/sample" "$work/restored" || fail "the restore differs from the sample"
# The program wrote nothing beside itself: its data folder is the package's.
[ -z "$(find "$installed" -newer "$deb" -type f)" ] || fail "the program wrote into its own folders"
cd "$root"

echo "== Checking the desktop entries, manual pages, MIME type and completion"
desktop-file-validate "$share"/applications/*.desktop
grep -q '^Exec=corvane /o %f$' "$share/applications/corvane-open.desktop" ||
  fail "the archive entry does not open the wizard"
for size in 16 32 48 256; do
  [ -s "$share/icons/hicolor/${size}x${size}/apps/corvane.png" ] || fail "no ${size}x${size} icon"
done
[ -s "$share/icons/hicolor/scalable/apps/corvane.svg" ] || fail "no scalable icon"
for page in corvane wendle; do
  warnings=$(man --warnings -l "$share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page.1: $warnings"
  man -l "$share/man/man1/$page.1.gz" 2>/dev/null | grep -q "$page" || fail "$page.1 shows nothing"
done
mkdir -p "$work/mime/packages"
cp "$share/mime/packages/corvane.xml" "$work/mime/packages/"
xmllint --noout "$work/mime/packages/corvane.xml"
XDG_DATA_DIRS="$work" update-mime-database "$work/mime"
grep -q '\*\.cvb' "$work/mime/globs2" || fail "the MIME database has no *.cvb"
[ -f "$work/mime/application/x-corvane-backup.xml" ] || fail "the MIME type was not made"
completions=$(bash -c '
  source /usr/share/bash-completion/bash_completion
  source "$1"
  COMP_WORDS=(corvane backup --clients eudora,thu); COMP_CWORD=3
  COMP_LINE="${COMP_WORDS[*]}"; COMP_POINT=${#COMP_LINE}
  _corvane
  printf "%s\n" "${COMPREPLY[@]}"
  COMP_WORDS=(corvane ""); COMP_CWORD=1; COMP_LINE="corvane "; COMP_POINT=8
  _corvane
  printf "%s\n" "${COMPREPLY[@]}"' bash "$share/bash-completion/completions/corvane" 2>/dev/null)
grep -qx "eudora,thunderbird" <<<"$completions" || fail "no completion of the client keywords"
grep -qx "restore" <<<"$completions" || fail "no completion of the commands"
echo "== Package test passed: $(basename "$deb")"

#!/usr/bin/env bash
# Makes a release: from a clean git tree whose version places agree
# (tests/version_test.py), writes into dist/VERSION/ every file that the
# release page offers, all built from the Debian source package that the
# source tarball is the orig of, and SHA256SUMS over them:
#   kelvora-VERSION.tar.gz                  the source (git archive of HEAD,
#                                           without debian/)
#   kelvora_VERSION.orig.tar.gz             the same bytes, as Debian names it
#   kelvora_VERSION-1.dsc, kelvora_VERSION-1.debian.tar.xz
#                                           the Debian source package (debian/)
#   kelvora_VERSION-1_{amd64,arm64,armhf}.deb
#                                           the Debian packages
#   kelvora-VERSION-windows-x86_64.zip, kelvora-VERSION-windows-x86_64-setup.exe
#                                           the Windows game and its installer
#   kelvora-VERSION-web.tar.gz              the web site, for a host to unpack
# The same commit gives the same files, byte for byte, from any clone at any
# path: the tarball's files carry the commit's time, every file built from
# it the top debian/changelog entry's date (SOURCE_DATE_EPOCH, as dpkg sets
# it), and the builds map their own folders out of what they write.
# dpkg's .buildinfo and .changes are left out: they record when and where a
# build ran, and a maintainer who uploads makes their own.
#   scripts/release.sh                the release, into dist/VERSION/
#   scripts/release.sh --source DIR   only the source tarball and the Debian
#                                     source package, of the tracked files as
#                                     they are (committed or not), into DIR:
#                                     the release's own where they are as
#                                     committed
# The builds go in build-release/ (their logs in build-release/logs/).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

refuse() {
  echo "release.sh: no release: $*" >&2
  exit 1
}

# tarball TREEISH OUT: the source tarball of TREEISH, every file under
# kelvora-VERSION/, stamped with the commit's time (a bare tree's: the time
# it is made); without debian/, which the Debian source package brings as
# its own part.
tarball() {
  local treeish=$1 out=$2
  git archive --format=tar --prefix="kelvora-$version/" "$treeish" -- . ':(exclude)debian' |
    gzip -n -9 >"$out.part"
  mv "$out.part" "$out"
}

# sources TREEISH OUT SCRATCH: into OUT, the source tarball of TREEISH, the
# same as the Debian source package's orig, and the rest of that package:
# the tarball's tree with TREEISH's debian/, as dpkg-source builds it.
sources() {
  local treeish=$1 out=$2 scratch=$3
  tarball "$treeish" "$out/kelvora-$version.tar.gz"
  cp "$out/kelvora-$version.tar.gz" "$out/kelvora_$version.orig.tar.gz"
  rm -rf "$scratch"
  mkdir -p "$scratch"
  cp "$out/kelvora_$version.orig.tar.gz" "$scratch/"
  tar -xzf "$out/kelvora-$version.tar.gz" -C "$scratch"
  git archive --format=tar "$treeish" debian | tar -x -C "$scratch/kelvora-$version"
  local log="$scratch/dpkg-source.log"
  if ! (cd "$scratch" && dpkg-source -b "kelvora-$version") >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    refuse "dpkg-source could not build the source package (log: $log)"
  fi
  local package_version
  package_version="$(dpkg-parsechangelog -l "$scratch/kelvora-$version/debian/changelog" -S Version)"
  for part in dsc debian.tar.xz; do
    cp "$scratch/kelvora_$package_version.$part" "$out/"
  done
}

git rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
  refuse "$root is not a git clone: a release is made from one"
# Every place that states the version agrees with project()'s, or says which
# does not: the tree's own version test.
checked="$(/usr/bin/python3 tests/version_test.py 2>&1)" || {
  echo "$checked" >&2
  refuse "the places that state the version disagree (above): make them agree and commit"
}
version="$(sed -n 's/^project(kelvora VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)"

if [ "${1:-}" = --source ]; then
  [ $# -eq 2 ] || { echo "usage: $0 [--source DIR]" >&2; exit 2; }
  mkdir -p "$2"
  out="$(cd "$2" && pwd)"
  # The tracked files as they are, as a tree made in an index of its own:
  # the clone's index stays untouched, free for another git at once.
  index="$out/.index"
  cp "$(git rev-parse --git-path index)" "$index"
  GIT_INDEX_FILE="$index" git add -u
  tree="$(GIT_INDEX_FILE="$index" git write-tree)"
  rm -f "$index"
  # The commit itself where they are as committed, stamped with its time.
  [ "$tree" != "$(git rev-parse 'HEAD^{tree}')" ] || tree=HEAD
  sources "$tree" "$out" "$out/.source"
  rm -rf "$out/.source"
  ls "$out"
  exit 0
fi
[ $# -eq 0 ] || { echo "usage: $0 [--source DIR]" >&2; exit 2; }

changed="$(git status --porcelain --untracked-files=normal)"
if [ -n "$changed" ]; then
  echo "$changed" >&2
  refuse "the tree has changes that are not committed (above): a release is made of a commit"
fi

package_version="$(dpkg-parsechangelog -S Version)"
[ "$package_version" = "$version-1" ] ||
  refuse "debian/changelog's top entry is $package_version, not $version-1"
# Every built file's time, whatever builds it.
SOURCE_DATE_EPOCH="$(dpkg-parsechangelog -S Timestamp)"
export SOURCE_DATE_EPOCH
started=$SECONDS
dist="$root/dist/$version"
work="$root/build-release"
logs="$work/logs"
rm -rf "$work" "$dist"
mkdir -p "$logs" "$dist"
# dist/ holds only what releases write.
[ -f "$root/dist/.gitignore" ] || echo '*' >"$root/dist/.gitignore"

echo "== Kelvora $version: the source tarball and the Debian source package"
sources HEAD "$dist" "$work/source"

# unpack FOLDER: the Debian source package unpacked, as a maintainer has it:
# the tarball's tree with debian/ in it.
unpack() {
  (cd "$work" && dpkg-source -x "$dist/kelvora_$package_version.dsc" "$1") >>"$logs/unpack.log" 2>&1
  echo "$work/$1"
}

# The builds, side by side, each from its own unpacked source package
# (start, finish).
source "$root/scripts/jobs.sh"
jobs=$(( $(nproc) > 7 ? 4 : 2 ))
# The unpacked sources are no git clone, though this clone holds them.
export GIT_CEILING_DIRECTORIES="$work"
echo "== the builds: amd64, ARM, Windows, web (logs in $logs)"
amd64="$(unpack amd64)"
start amd64 env -C "$amd64" DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc -b
other="$(unpack other)"
start arm env KELVORA_ARM_BUILD_DIR="$work/arm" bash "$other/scripts/arm.sh"
start windows env KELVORA_WIN_BUILD_DIR="$work/windows" bash "$other/scripts/windows.sh"
start web env KELVORA_WEB_BUILD_DIR="$work/web" bash "$other/scripts/web.sh" --build-only
finish || refuse "a build failed (above)"

cp "$work/kelvora_${package_version}_amd64.deb" "$dist/"
for arch in arm64 armhf; do
  cp "$work/arm/kelvora_${package_version}_$arch.deb" "$dist/"
done
cp "$work/windows/kelvora-$version-windows-x86_64.zip" \
  "$work/windows/kelvora-$version-windows-x86_64-setup.exe" "$dist/"
# The site as a host unpacks it, in a folder named after the release.
tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 \
  --numeric-owner --mode=u+rw,go+r,go-w --format=gnu -C "$work/web" \
  --transform="s|^site|kelvora-$version-web|" -c site | gzip -n -9 >"$dist/kelvora-$version-web.tar.gz"

(cd "$dist" && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%f\n' | LC_ALL=C sort |
  xargs sha256sum >SHA256SUMS)
echo "== released in $(( SECONDS - started )) s: $dist"
cat "$dist/SHA256SUMS"

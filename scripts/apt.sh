# The apt plumbing that scripts/deps.sh, arm.sh and windows.sh share:
# sourced, never run. It asks apt for what is missing, installs it as root
# (or through sudo for a user) without letting apt remove anything, and
# reads the source packages of this machine's own Debian archive.

# How this shell runs a command as root: as it is for root, through sudo
# for a user who has it; apt_root_ok is empty for a user who has neither.
if [ "$(id -u)" -eq 0 ]; then
  apt_root=() apt_root_ok=1
elif command -v sudo >/dev/null 2>&1; then
  apt_root=(sudo) apt_root_ok=1
else
  apt_root=() apt_root_ok=
fi
apt_python="$(dirname "${BASH_SOURCE[0]}")/apt_sources.py"

# apt_missing PACKAGE...: those of the packages (NAME or NAME:ARCH) that are
# not installed, one a line, each once.
apt_missing() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done | awk '!seen[$0]++'
}

# apt_install WHO PACKAGE...: installs the packages with what they depend
# on (not what they recommend), waiting for the package lock while another
# install holds it. Nothing is installed if apt would remove a package
# (bringing a foreign architecture's library to another version may ask
# that), and a user who cannot become root is told the command to run.
# WHO names who speaks in what it says.
apt_install() {
  local who=$1 plan
  shift
  [ $# -gt 0 ] || return 0
  if [ -z "$apt_root_ok" ]; then
    echo "$who: some Debian packages are missing; as root, run:" >&2
    echo "  apt-get install $*" >&2
    return 1
  fi
  echo "Installing: $*" >&2
  "${apt_root[@]}" apt-get -o DPkg::Lock::Timeout=300 update -qq
  plan="$(mktemp)"
  if ! apt-get -s -o DPkg::Lock::Timeout=300 install --no-install-recommends "$@" >"$plan" 2>&1
  then
    echo "$who: apt cannot install $*:" >&2
    tail -n 20 "$plan" >&2
    rm -f "$plan"
    return 1
  fi
  if grep -q '^Remv' "$plan"; then
    echo "$who: installing $* would remove packages, so nothing is installed:" >&2
    grep '^Remv' "$plan" >&2
    rm -f "$plan"
    return 1
  fi
  rm -f "$plan"
  "${apt_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 \
    install -y -qq --no-install-recommends "$@" >/dev/null
}

# apt_source_lists TARGET: this machine's Debian archive, as its apt
# configuration names it, for source packages: every "deb" entry, in the
# one-line or the deb822 form, becomes a "deb-src" entry of a list of our
# own in TARGET, so that the sources come from whatever mirror and release
# the machine uses, and its own lists stay untouched.
apt_source_lists() {
  local list parts settings
  settings="$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"
  eval "$settings"
  /usr/bin/python3 "$apt_python" deb-src "$1" "${list:-}" "${parts:-}"
}

# apt_source_options FOLDER: fills the array apt_src with the options that
# make apt-get and apt-cache read that archive's sources, whose lists FOLDER
# keeps (sources/, lists/).
apt_source_options() {
  apt_src=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$1/sources"
           -o "Dir::State::Lists=$1/lists")
}

# apt_source_update FOLDER: writes the lists' sources into FOLDER and
# updates them; offline, the lists of the last update still name the
# sources. Hold a lock on FOLDER around it.
apt_source_update() {
  local folder=$1
  rm -rf "$folder/sources"
  mkdir -p "$folder/sources" "$folder/lists/partial"
  apt_source_lists "$folder/sources" || return 1
  if ! apt-get "${apt_src[@]}" update -qq >"$folder/update.log" 2>&1; then
    if ls "$folder/lists/"*Sources* >/dev/null 2>&1; then
      echo "${0##*/}: the archive's lists could not be updated; using those of the last update" >&2
    else
      echo "${0##*/}: the archive's lists could not be fetched:" >&2
      tail -n 20 "$folder/update.log" >&2
      return 1
    fi
  fi
}

# apt_source_versions PACKAGE: the versions of the source package that the
# archive of apt_src lists, newest first, as dpkg orders them.
apt_source_versions() {
  apt-cache "${apt_src[@]}" showsrc "$1" | sed -n 's/^Version: //p' |
    /usr/bin/python3 "$apt_python" newest-first
}

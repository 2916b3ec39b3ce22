# Sourced by the scripts that make a thing once for every caller on the
# machine: the Windows dependency prefix (scripts/win32-deps), a wine prefix
# (scripts/wine-run) and the setup tests' template prefix
# (tests/windows/setup/in_fresh_prefix).
#
#   build_once MARK LOCK COMMAND [ARGS...]
#
# Look (MARK there: done), lock (flock on the file LOCK: a second caller
# waits here for the first), look again (the first may have made it
# meanwhile), build (COMMAND), mark (MARK made only when COMMAND succeeded,
# so a half-made thing is made again by the next caller). COMMAND runs in a
# subshell, under the caller's `set -e`, without the lock's descriptor, so a
# daemon it starts (wineserver) does not hold the lock on. Call it as a
# command of its own, not in a condition (where bash drops `set -e`); its
# status is COMMAND's.
build_once() {
  local mark="$1" lock="$2"
  shift 2
  [ -e "$mark" ] && return 0
  mkdir -p "$(dirname "$lock")"
  (
    flock 9
    [ -e "$mark" ] && exit 0
    "$@" 9>&-
    touch "$mark"
  ) 9>"$lock"
}

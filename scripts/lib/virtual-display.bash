# Sourced by the scripts that run the Windows program under wine on a
# display of their own: start_virtual_display starts Xvfb on a display
# number Xvfb picks itself (-displayfd: no number guessed here that a
# parallel script could take first), returns once the server is ready,
# exports DISPLAY and sets virtual_display_pid (the caller's exit trap ends it).
start_virtual_display() {
  local dir number=""
  dir="$(mktemp -d)"
  mkfifo "$dir/display"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$dir/display" >/dev/null 2>&1 &
  virtual_display_pid=$!
  # Xvfb writes the number once it accepts clients; an Xvfb that fails ends
  # and the read meets the end of the pipe instead.
  read -r number <"$dir/display" || true
  rm -rf "$dir"
  if [ -z "$number" ]; then
    echo "virtual-display: Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$number"
}

# Sourced by the scripts that run the Windows program under wine on a
# display of their own: start_virtual_display starts Xvfb on the first free
# display number from 90 on, exports DISPLAY and sets virtual_display_pid
# (the caller's exit trap ends it).
start_virtual_display() {
  local display=90
  while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
  Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  virtual_display_pid=$!
  export DISPLAY=":$display"
}

# Sourced by scripts/test and scripts/test-windows: whether this machine has
# what the Windows leg needs (wine64 and MinGW-w64; scripts/setup installs both).
windows_tools_installed() {
  [ -x /usr/lib/wine/wine64 ] && command -v x86_64-w64-mingw32-g++-posix >/dev/null
}

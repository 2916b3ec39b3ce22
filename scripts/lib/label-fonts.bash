# Sourced by the scripts that run the program: put_label_fonts FOLDER puts the
# label fonts into a Windows Fonts folder under their Windows names (Liberation
# Sans is metric-compatible with Arial), keeping files already there.
put_label_fonts() {
  local lib=/usr/share/fonts/truetype/liberation
  mkdir -p "$1"
  [ -f "$1/arialbd.ttf" ] || cp "$lib/LiberationSans-Bold.ttf" "$1/arialbd.ttf"
  [ -f "$1/arial.ttf" ] || cp "$lib/LiberationSans-Regular.ttf" "$1/arial.ttf"
}

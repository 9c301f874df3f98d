# Measures of screenshots shared by the desktop and the compositor checks:
# how much of a plain-coloured desktop the program's see-through windows let
# show. Sourced; every function takes a PNG and prints numbers.

# Pixels whose blue and red both exceed green by more than a quarter of the
# range: magenta, and magenta blended into an edge. Nothing the windows draw
# on purpose and nothing of the green desktop is like that.
magenta_pixels() {
  convert "$1" \( -clone 0 -channel R -separate +channel \) \( -clone 0 -channel B -separate +channel \) \
    -delete 0 -evaluate-sequence min \( "$1" -channel G -separate +channel \) \
    -compose minus_src -composite -threshold 25% -precision 15 -format '%[fx:round(mean*w*h)]' info:
}

# The colour matrix that takes the desktop colour $1 (#rrggbb), and that colour
# darkened by as much as half (the shadow some window managers, weston's X
# one, draw beneath a window), to mid grey, within 2.7 % of it, and every other
# colour (black, navy, yellow, magenta, the windows' own) farther away. The
# green channel's gain keeps black out: at a tenth, black came within 2.1 %.
desktop_matrix() {
  local hex=${1#\#}
  awk -v r=$((16#${hex:0:2})) -v g=$((16#${hex:2:2})) -v b=$((16#${hex:4:2})) 'BEGIN {
    centre = 0.725 * g / 255
    gain = 0.25
    printf "6x6: 1 %.4f 0 0 0 0.5  0 %.4f 0 0 0 %.4f  0 %.4f 1 0 0 0.5  0 0 0 1 0 0  0 0 0 0 1 0  0 0 0 0 0 1\n",
      -r / g, gain, 0.5 - gain * centre, -b / g
  }'
}

# Pixels of the desktop colour $2, plain or shadowed, in screenshot $1, or
# in its crop $3 (WxH+X+Y).
pixels_of() {
  local crop=()
  [ -n "${3:-}" ] && crop=(-crop "$3" +repage)
  convert "$1" "${crop[@]}" -alpha off -color-matrix "$(desktop_matrix "$2")" -precision 15 -fuzz 2.7% \
    -fill white -opaque gray50 -fill black +opaque white -format '%[fx:round(mean*w*h)]\n' info:
}

# Pixels of screenshot $1 (or of its crop $3) that are not the desktop's $2.
pixels_other_than() {
  local size w h desktop
  size=$(convert "$1" ${3:+-crop "$3" +repage} -format '%w %h' info:)
  read -r w h <<<"$size"
  desktop=$(pixels_of "$@")
  echo $((w * h - desktop))
}

# The bounding box (WxH+X+Y) of what screenshot $1 shows other than the plain
# desktop colour $2.
box_other_than() {
  local box
  box=$(convert "$1" -alpha off -bordercolor "$2" -border 1 -fuzz 2% -format '%@' info: 2>/dev/null)
  [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
  echo "${BASH_REMATCH[1]}x${BASH_REMATCH[2]}+$((BASH_REMATCH[3] - 1))+$((BASH_REMATCH[4] - 1))"
}

# The about window's rectangle (WxH+X+Y) on screenshot $1 at scale $2, found
# from its yellow rim, whose outer box lies 75 and 4 pixels (at scale 1) in
# from the window's left and top edges and measures 447 x 353. Fails when the
# yellow does not make exactly that box (a solid yellow window, or none).
about_window_rectangle() {
  local shot=$1 scale=$2 box w h x y
  box=$(convert "$shot" -fill black +opaque '#ffff00' -fill white -opaque '#ffff00' -format '%@' info: 2>/dev/null)
  [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
  w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]} x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]}
  [ $((w - 447 * scale)) -ge -2 ] && [ $((w - 447 * scale)) -le 2 ] || return 1
  [ $((h - 353 * scale)) -ge -2 ] && [ $((h - 353 * scale)) -le 2 ] || return 1
  echo "$((601 * scale))x$((361 * scale))+$((x - 75 * scale))+$((y - 4 * scale))"
}

# Whether $1 lies within $3 percent of $2.
within_percent() {
  local value=$1 reference=$2 percent=$3
  [ "$reference" -gt 0 ] || return 1
  local difference=$((value - reference))
  [ $((${difference#-} * 100)) -le $((reference * percent)) ]
}

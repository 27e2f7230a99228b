#!/usr/bin/env bash
# A whole session in the real window under Xvfb with openbox, driven only by
# real X input (xdotool), then the same actions through the script runner:
# what the window saved must be what the runner saves, pixel for pixel.
#
# Session 1: the saved colour on the swatch, a slider dragged and one paged,
# "背景白", a picture opened through the file dialog from a folder with a
# Japanese name, colour modes, brushes and widths from the menus, strokes with
# three brushes, "文字挿入" with Japanese text, a filter and a geometry filter,
# undo and redo by their keys, a BMP save (answered No once, then Yes) and a
# JPEG save at quality 80 under Japanese names, the window manager's close.
# The brush menu makes its pictures when it first opens, before the random
# colours of the mist: the runner, which has no menus, draws the same.
# Session 2: started again, the settings come back (colour, mode, brush,
# width) and a stroke drawn with them is saved.
#
# Mouse moves are warps, one X motion event each, so the window sees exactly
# the moves the runner is given. Exits 77 (skipped) only when no X server
# can be started.
#   tests/session_e2e.sh PROGRAM RUNNER
set -euo pipefail
prog=${1:?usage: session_e2e.sh PROGRAM RUNNER}
runner=${2:?usage: session_e2e.sh PROGRAM RUNNER}
W=1280
H=800

skip() { echo "SKIPPED: $*"; exit 77; }
fail() {
  echo "FAILED: $*" >&2
  [ -n "${E2E_DEBUG:-}" ] && import -window root /tmp/session_e2e_fail.png
  exit 1
}
. "$(dirname "$0")/../scripts/x-session.sh"
x_require skip fail openbox xdotool xwininfo xprop xmodmap import compare
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_FONT_DPI
x_session "$W" "$H" skip
# The Japanese characters typed get keys of their own before the program
# starts: xdotool would otherwise remap a key for each character while the
# program reads the keyboard, and characters get lost.
i=0
for c in $(echo "絵の箱元猫二回目日本語です" | grep -o .); do
  xmodmap -e "keycode $((232 + i)) = U$(printf '%04X' "'$c")"
  i=$((i + 1))
done

# Japanese names for the folder and the files.
box="$work/絵の箱"
mkdir -p "$box" "$work/app" "$work/run"
$convert -size 200x300 gradient:'#ff4000-#0040ff' -rotate -90 -type TrueColor "BMP3:$box/元の絵.bmp"
cp "$prog" "$work/app/pelumover"
# Saved: grey 100,100,100, width 5, mode 1, brush 5, a black background.
printf '100,100,100,5,1,5,,,0\r\n' >"$work/app/pic-ini.dat"
cp "$work/app/pic-ini.dat" "$work/run/pic-ini.dat"
script="$work/session.pms"
: >"$script"
r() { echo "$*" >>"$script"; }  # the same action for the runner

start() {
  x_start fail "$work/app" env XDG_CONFIG_HOME="$work/config" ./pelumover
  shot
  # The surface starts below the menu bar, where the column 68 pixels in
  # meets the swatch (960 twips in at 15 twips per pixel, 64 pixels), below
  # its one-pixel border.
  sy=$($convert "$work/shot.png" -crop "1x200+$((cx + 68))+$cy" +repage -depth 8 txt:- |
    awk -F'[,:]' -v want="$1" '$0 ~ want && !n++ { print $2 - 1 }')
  [ -n "${sy:-}" ] || fail "no swatch showing $1"
  vx=$cx
  vy=$((cy + sy))
}
shot() { import -window root "$work/shot.png"; }
pixel() {  # pixel X Y of the last screenshot as "r,g,b"
  $convert "$work/shot.png" -crop "1x1+$1+$2" -depth 8 txt:- | tail -1 | sed 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/'
}

# Menus: a click on the title, then on the item, placed from the popup's own
# window (x_menu_item: the items from its top, down each column).
titles=(35 97 153 215 276)  # メニュー 画像処理 色選択 描画筆選択 筆太さ, centred
popups() { xwininfo -root -tree | awk '/"pelumover": \("pelumover" "pelumover"\)/ { print $(NF-1) }' | sed 's/[x+]/ /g'; }
itemh=22
click_item() {  # click_item "W H X Y" INDEX
  set -- $1 $2
  xdotool mousemove $(($3 + ($1 < 100 ? $1 / 2 : 50))) $(($4 + itemh / 2 + itemh * $5)) sleep 0.15 click 1 sleep 0.3
}
pick() {  # pick MENU INDEX [SUBINDEX]: the item's place in its menu, from 0
  xdotool mousemove "${titles[$1]}" $((vy - 10)) sleep 0.15 click 1
  local p=
  for _ in $(seq 40); do p=$(popups | tail -1); [ -n "$p" ] && break; sleep 0.05; done
  [ -n "$p" ] || fail "menu $1 did not open"
  [ -n "${E2E_DEBUG:-}" ] && echo "pick $* in $p" >&2
  if [ $# -eq 2 ]; then
    read -r ix iy < <(x_menu_item "$p" "$1" "$2")
    xdotool mousemove "$ix" "$iy" sleep 0.15 click 1 sleep 0.3
    return
  fi
  set -- $p $2 $3
  xdotool mousemove $(($3 + $1 / 2)) $(($4 + itemh / 2 + itemh * $5)) sleep 0.5
  local sub=$(popups | sort -k3 -n | tail -1)
  [ "$sub" != "$p" ] || fail "submenu did not open"
  click_item "$sub" "$6"
}
# One warp of the pointer onto the surface, for the window and the runner.
to() { xdotool mousemove $((vx + $1)) $((vy + $2)) sleep 0.03; r "move $1 $2"; }
stroke() {  # stroke X0 Y0 DX DY N: down, N moves of (DX, DY), up
  local x=$1 y=$2
  to $x $y
  xdotool mousedown 1 sleep 0.05; r "down $x $y"
  for _ in $(seq "$5"); do
    x=$((x + $3)); y=$((y + $4))
    xdotool mousemove $((vx + x)) $((vy + y)) sleep 0.03; r "move $x $y"
  done
  xdotool mouseup 1 sleep 0.1; r "up $x $y"
}
# The file dialog: the name field has the keyboard; the whole path is typed.
# The Yes/No box: a window of the program other than the main one and the dialog.
boxes() { xdotool search --onlyvisible --class '^pelumover$' 2>/dev/null | grep -vx "$wid" || true; }
answer() {  # answer KEY: Return for Yes (the default button), Escape for No
  local b=
  for _ in $(seq 50); do b=$(boxes); [ -n "$b" ] && break; sleep 0.1; done
  [ -n "$b" ] || fail "no confirmation box"
  sleep 0.3
  [ -n "${E2E_DEBUG:-}" ] && import -window root "/tmp/e2e_box_$1.png"
  xdotool key "$1"
  for _ in $(seq 50); do [ -z "$(boxes)" ] && break; sleep 0.1; done
  sleep 0.3
}
dialog_path() {
  local d=
  for _ in $(seq 60); do d=$(x_dialogs); [ -n "$d" ] && break; sleep 0.1; done
  [ -n "$d" ] || fail "no file dialog"
  sleep 0.3
  x_accept_name fail "$1"
  sleep 0.4
}

start '#646464'
echo "--screen $W $H --client $cw $((ch - sy)) --tpp 15" >"$work/size"
[ $((cx - el)) -eq 0 ] && [ $((cy - et)) -eq 0 ] || fail "frame not at the screen's corner"

# Drag the red thumb 10 pixels right; page the green slider once.
xdotool mousemove $((vx + 37)) $((vy + 8)) sleep 0.1 mousedown 1 sleep 0.1 \
  mousemove $((vx + 42)) $((vy + 8)) sleep 0.1 mousemove $((vx + 47)) $((vy + 8)) sleep 0.1 mouseup 1 sleep 0.1
xdotool mousemove $((vx + 52)) $((vy + 24)) sleep 0.1 click 1 sleep 0.3
shot
IFS=, read -r red green blue < <(pixel $((vx + 68)) $((vy + 30)))
[ "$red" -gt 150 ] && [ "$green" -eq 105 ] && [ "$blue" -eq 100 ] || fail "swatch shows $red,$green,$blue"
r "slider 1 $red"
r "slider 2 105"

pick 0 7; r "menu clback"  # 背景白
[ -n "${E2E_DEBUG:-}" ] && { shot; cp "$work/shot.png" /tmp/e2e_after_clback.png; }
shot
[ "$(pixel $((vx + 600)) $((vy + 400)))" = "255,255,255" ] || fail "背景白 left $(pixel $((vx + 600)) $((vy + 400)))"

pick 0 0  # 画像開く
dialog_path "$box/元の絵.bmp"
r "dialog $box/元の絵.bmp"; r "menu bmpopen"
[ -n "${E2E_DEBUG:-}" ] && { shot; cp "$work/shot.png" /tmp/e2e_after_open.png; }

# Brush 0 at width 10 in mode 1.
pick 3 0; r "menu f0"
pick 4 7; r "menu fu10"
stroke 100 300 20 2 25
# Mist at width 20 with a random colour per stroke.
pick 2 1; r "menu i2"
pick 3 5; r "menu f5"
pick 4 9; r "menu fu20"
stroke 150 120 15 6 20
# Vertical stripes, back in mode 1.
pick 2 0; r "menu i1"
pick 3 13; r "menu f13"
stroke 700 200 -10 12 18

# Japanese text, printed where the mouse is next pressed.
pick 0 9; r "menu moji"
sleep 0.3
xdotool type --delay 40 "日本語の絵です"
r "type 日本語の絵です"
xdotool mousemove $((vx + 120)) $((vy + 44)) sleep 0.1 click 1 sleep 0.3; r "button"
to 420 520
xdotool mousedown 1 sleep 0.05 mouseup 1 sleep 0.2; r "down 420 520"; r "up 420 520"

pick 1 23; r "menu g24"  # 色反転, over the picture's extent
pick 1 29; r "menu g30"  # 左右反転
xdotool mousemove $((vx + 900)) $((vy + 600)) sleep 0.2; r "move 900 600"
xdotool key ctrl+z sleep 0.2 key ctrl+z sleep 0.2 key ctrl+y sleep 0.2 key ctrl+z sleep 0.2 key ctrl+shift+z sleep 0.3
r "undo"; r "undo"; r "redo"; r "undo"; r "redo"

pick 0 1  # bmp完全保存: No once, then the dialog again with the name, then Yes
dialog_path "$box/猫の絵.bmp"
answer Escape; r "dialog $work/run/猫の絵.bmp"; r "confirm no"
[ -e "$box/猫の絵.bmp" ] && fail "a No wrote the file"
dialog_path ""  # the name is filled in again: accepted as it stands
answer Return; r "dialog $work/run/猫の絵.bmp"; r "confirm yes"; r "menu bmpsave"
pick 0 4 4  # jpg保存, 80
dialog_path "$box/猫.jpg"
answer Return; r "dialog $work/run/猫.jpg"; r "confirm yes"; r "menu jpg80"
x_close fail
r "close"

# The same session through the runner, at the window's sizes.
run_script() {  # run_script SCRIPT LOG
  (cd "$work/run" && QT_QPA_PLATFORM=offscreen "$runner" $(cat "$work/size") --dir "$work/run" "$1") >"$2" 2>&1 ||
    fail "runner: $(tail -3 "$2")"
}
run_script "$script" "$work/runner1.log"

# Pixel for pixel: the BMPs count every pixel that differs; the JPEGs are
# written by the same encoder from the same pixels, so they match as well.
same() {  # same WINDOW_FILE RUNNER_FILE WHAT
  [ -s "$1" ] || fail "$3: the window wrote nothing to $1"
  [ -s "$2" ] || fail "$3: the runner wrote nothing"
  local n
  n=$(compare -metric AE "$1" "$2" null: 2>&1) || true
  [ "$n" = 0 ] || { cp "$1" /tmp/session_e2e_window.png 2>/dev/null; cp "$2" /tmp/session_e2e_runner.png 2>/dev/null
                    fail "$3: $n pixels differ from the runner's"; }
}
same "$box/猫の絵.bmp" "$work/run/猫の絵.bmp" "BMP save"
same "$box/猫.jpg" "$work/run/猫.jpg" "JPEG save"
[ "$(head -c 3 "$box/猫.jpg" | od -An -tx1 | tr -d ' ')" = ffd8ff ] || fail "猫.jpg is not a JPEG"
[ "$(head -c 2 "$box/猫の絵.bmp")" = BM ] || fail "猫の絵.bmp is not a BMP"
# The opened picture is in it, inverted by the filter and not flipped, as the
# undo and redo left it: its left edge was orange, its right edge blue.
IFS=, read -r lr lg lb < <($convert "$box/猫の絵.bmp" -crop 1x1+2+195 -depth 8 txt:- | tail -1 | sed 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/')
[ "$lr" -lt 60 ] && [ "$lb" -gt 190 ] || fail "the picture's left edge is $lr,$lg,$lb after the filters and undo"
cmp -s "$work/app/pic-ini.dat" "$work/run/pic-ini.dat" ||
  fail "settings: window $(od -c "$work/app/pic-ini.dat" | head -2), runner $(od -c "$work/run/pic-ini.dat" | head -2)"
[ ! -e "$work/config/pelumover/pic-ini.dat" ] || fail "a writable program folder still wrote to the configuration folder"

# Session 2: the settings come back; a stroke with them and a BMP save.
set -- $(tr -d '\r' <"$work/app/pic-ini.dat" | tr ',' ' ')
start "$(printf '#%02X%02X%02X' "$1" "$2" "$3")"
: >"$script"
stroke 300 650 25 -3 30
pick 0 1
dialog_path "$box/二回目.bmp"
answer Return; r "dialog $work/run/二回目.bmp"; r "confirm yes"; r "menu bmpsave"
x_close fail
r "close"
run_script "$script" "$work/runner2.log"
same "$box/二回目.bmp" "$work/run/二回目.bmp" "BMP save after the restart"
cmp -s "$work/app/pic-ini.dat" "$work/run/pic-ini.dat" || fail "settings after the restart differ from the runner's"
echo "session_e2e: passed (red $red; settings $(tr -d '\r' <"$work/app/pic-ini.dat"))"

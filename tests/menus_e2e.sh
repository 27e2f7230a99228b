#!/usr/bin/env bash
# The real program on a small screen (1024 x 600) with real X input: the
# brush and filter menus show every item at once, and the last item of each
# is chosen with one click, without scrolling. The file dialog fits the
# screen and starts where the last file was opened: in the next run too,
# whether that file was named on the command line or chosen in the dialog,
# and in the current folder once that folder is gone.
# Exits 77 (skipped) only when no X server can be started.
#   tests/menus_e2e.sh PROGRAM [SCREENSHOT_PREFIX]
set -euo pipefail
prog=${1:?usage: menus_e2e.sh PROGRAM [SCREENSHOT_PREFIX]}
keep=${2:-}
W=1024
H=600

. "$(dirname "$0")/../scripts/x-session.sh"
x_test "$W" "$H" "$prog"
export XDG_CONFIG_HOME="$work/config"
app_dir="$work/app"

shot() {  # shot NAME: the screen, kept as PREFIX-NAME.png when asked
  import -window root "$work/shot.png"
  [ -z "$keep" ] || cp "$work/shot.png" "$keep-$1.png"
}
pixel() {  # pixel X Y of the last screenshot as "r,g,b"
  $convert "$work/shot.png" -crop "1x1+$1+$2" -depth 8 txt:- | tail -1 | sed 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/'
}
# The pictures: solid ones, told apart by colour, and one black on its left
# half, white on its right.
picture() {  # picture FILE COLOUR
  mkdir -p "$(dirname "$1")"
  $convert -size 200x100 "xc:$2" -type TrueColor "BMP3:$1"
}
picture "$work/first/halves.bmp" white
$convert "$work/first/halves.bmp" -fill black -draw "rectangle 0,0 99,99" -type TrueColor "BMP3:$work/first/halves.bmp"
picture "$work/first/b.bmp" red
picture "$work/second/c.bmp" lime
picture "$app_dir/b.bmp" blue  # what a dialog started in the current folder opens instead
picture "$app_dir/c.bmp" blue
# A red to start with, mode 1, brush 0, width 10, a white background.
printf '220,40,40,10,1,0,,,16777215\r\n' >"$app_dir/pic-ini.dat"

# Where the picture shows: 80 pixels below the menu bar, left of the
# middle and right of it.
left() { pixel $((cx + 80)) $((cy + 19 + 80)); }
right() { pixel $((cx + 150)) $((cy + 19 + 80)); }

titles=(35 97 153 215 276)  # メニュー 画像処理 色選択 描画筆選択 筆太さ, centred
popup() { xwininfo -root -tree | awk '/"pelumover": \("pelumover" "pelumover"\)/ { print $(NF-1) }' | sed 's/[x+]/ /g' | tail -1; }
open_menu() {  # open_menu MENU: sets px py pw ph, the popup on the screen
  local p=
  xdotool mousemove "${titles[$1]}" $((cy + 9)) sleep 0.15 click 1
  for _ in $(seq 40); do p=$(popup); [ -n "$p" ] && break; sleep 0.05; done
  [ -n "$p" ] || fail "menu $1 did not open"
  read -r pw ph px py <<<"$p"
  sleep 0.4
}
# The whole menu lies on the screen.
on_screen() {
  [ "$px" -ge 0 ] && [ "$py" -ge 0 ] && [ $((px + pw)) -le $W ] && [ $((py + ph)) -le $H ] ||
    fail "menu $1 ${pw}x$ph at $px,$py runs off the ${W}x$H screen"
}
# The check boxes of the brush menu on the last screenshot: the x of the
# right edges of the boxes in the rightmost column, then the lowest box's
# bottom, from the boxes' grey outline.
last_box() {
  $convert "$work/shot.png" -crop "${pw}x$ph+$px+$py" +repage -depth 8 txt:- |
    awk -F'[,: ]+' '/#BCBCBC/ { n[$1]++; if ($2 > low[$1]) low[$1] = $2 }
      END { for (x in n) if (n[x] >= 40 && (best == "" || x + 0 > best + 0)) best = x; print best, low[best] }'
}
# Black in the box whose right edge and bottom are at X Y of the popup.
marked() {
  $convert "$work/shot.png" -crop "10x10+$((px + $1 - 11))+$((py + $2 - 11))" +repage -depth 8 txt:- | grep -c '#000000' || true
}

# The file dialog: the name field has the keyboard; a whole path or a bare
# name is typed.
open_in_dialog() {  # open_in_dialog NAME [SHOT]: "画像開く", NAME typed, Return
  open_menu 0
  xdotool mousemove $((px + pw / 2)) $((py + 11)) sleep 0.15 click 1
  local d=
  for _ in $(seq 60); do d=$(x_dialogs); [ -n "$d" ] && break; sleep 0.1; done
  [ -n "$d" ] || fail "no file dialog"
  sleep 0.8
  if [ -n "${2:-}" ]; then
    shot "$2"
    local dw dh dx dy
    read -r dx dy dw dh < <(xwininfo -id "$d" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
      /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
    [ "$dx" -ge 0 ] && [ "$dy" -ge 0 ] && [ $((dx + dw)) -le $W ] && [ $((dy + dh)) -le $H ] ||
      fail "the file dialog ${dw}x$dh at $dx,$dy runs off the screen"
  fi
  x_accept_name fail "$1"
  sleep 0.6
}
quit() {
  xdotool windowactivate --sync "$wid" 2>/dev/null || true
  xdotool key alt+F4
  x_end fail "Alt+F4"
}

# 1. A picture named on the command line; the last brush and the last filter.
x_start fail "$app_dir" ./pelumover "$work/first/halves.bmp"
sleep 0.5
open_menu 3
shot brushes
on_screen "描画筆選択"
read -r bx by < <(last_box)
[ -n "$bx" ] || fail "no check boxes found in the brush menu"
# "二重同心円", the last item, is at the bottom of the rightmost column.
xdotool mousemove $((px + bx + 30)) $((py + by - 6)) sleep 0.2 click 1 sleep 0.3
# The marks follow on the next move over the surface.
xdotool mousemove $((cx + 600)) $((cy + 300)) sleep 0.1 mousemove $((cx + 610)) $((cy + 310)) sleep 0.2
open_menu 3
shot brushes-again
[ "$(marked "$bx" "$by")" -gt 0 ] || fail "the last brush is not checked after choosing it"
read -r bx0 by0 < <($convert "$work/shot.png" -crop "40x40+$px+$py" +repage -depth 8 txt:- |
  awk -F'[,: ]+' '/#BCBCBC/ { if ($1 > x) x = $1; if ($2 > y) y = $2 } END { print x, y }')
[ "$(marked "$bx0" "$by0")" -eq 0 ] || fail "the first brush is still checked"
xdotool key Escape sleep 0.3

shot picture
[ "$(left)" = "0,0,0" ] && [ "$(right)" = "255,255,255" ] || fail "the picture did not open: $(left) $(right)"
open_menu 1
shot filters
on_screen "画像処理"
# "180度回転", the last item: the lowest text of the rightmost column, the
# captions within 30 pixels of the rightmost black.
read -r tx ty < <($convert "$work/shot.png" -crop "$((pw - 2))x$((ph - 2))+$((px + 1))+$((py + 1))" +repage \
  -depth 8 txt:- | awk -F'[,: ]+' '/#000000/ { bx[NR] = $1; by[NR] = $2; if ($1 > mx) mx = $1 }
    END { for (i in bx) if (bx[i] > mx - 30 && by[i] > y) { y = by[i]; x = bx[i] }; print x, y }')
[ -n "$tx" ] || fail "no items in the filter menu"
xdotool mousemove $((px + 1 + tx)) $((py + 1 + ty - 5)) sleep 0.2 click 1 sleep 0.8
shot rotated
[ "$(left)" = "255,255,255" ] && [ "$(right)" = "0,0,0" ] || fail "180度回転 did not turn the picture: $(left) $(right)"
quit
[ "$(cut -d, -f6 "$app_dir/pic-ini.dat")" = 45 ] || fail "brush 45 not saved: $(cat "$app_dir/pic-ini.dat")"

# 2. The dialog starts in the folder of the picture named last time: a bare
# name opens the one there, not the one in the current folder.
x_start fail "$app_dir" ./pelumover
open_in_dialog b.bmp dialog
shot opened-b
[ "$(right)" = "255,0,0" ] || fail "the dialog did not start in the folder of the last run's picture: $(right)"
open_in_dialog "$work/second/c.bmp"
quit

# 3. The folder of the file chosen last in the dialog.
x_start fail "$app_dir" ./pelumover
open_in_dialog c.bmp
shot opened-c
[ "$(right)" = "0,255,0" ] || fail "the dialog did not start in the folder chosen last run: $(right)"
quit

# 4. That folder gone: the current folder.
rm -r "$work/second"
x_start fail "$app_dir" ./pelumover
open_in_dialog c.bmp
shot opened-current
[ "$(right)" = "0,0,255" ] || fail "the dialog did not start in the current folder: $(right)"
quit
grep -q . "$XDG_CONFIG_HOME/pelumover/pelumover.conf" || fail "no pelumover.conf in the config folder"
echo "PASSED"

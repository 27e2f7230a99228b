#!/usr/bin/env bash
# Makes the README's pictures of the window in an X session of its own
# (Xvfb with openbox, 1280 x 800), driven by xdotool like a user:
#   docs/screenshot.png          a painted surface
#   docs/screenshot-menu.png     the brush menu open
#   docs/screenshot-filter.png   the painting after "ｾﾋﾟｱ化1"
# Needs the packages of scripts/bootstrap.sh and a build in build/:
#   docs/make-screenshots.sh [PROGRAM]
set -euo pipefail
docs=$(cd "$(dirname "$0")" && pwd)
prog=$(realpath "${1:-$docs/../build/pelumover}")
[ -x "$prog" ] || { echo "no program at $prog: build it first" >&2; exit 1; }
W=1280
H=800

not_started() { echo "$*" >&2; exit 1; }
. "$docs/../scripts/x-session.sh"
x_session "$W" "$H" not_started
# The pictures show the Japanese captions the README names, whatever the locale.
export LANG=C.UTF-8
unset LC_ALL LC_MESSAGES LANGUAGE

mkdir "$work/app"
cp "$prog" "$work/app/pelumover"
# A red to start with, mode 1, brush 0, width 10, a white background.
printf '220,40,40,10,1,0,,,16777215\r\n' >"$work/app/pic-ini.dat"
x_start not_started "$work/app" env XDG_CONFIG_HOME="$work/config" ./pelumover
vx=$cx
vy=$((cy + 19))  # below the menu bar

titles=(35 97 153 215 276)  # メニュー 画像処理 色選択 描画筆選択 筆太さ
popup() { xwininfo -root -tree | awk '/"pelumover": \("pelumover" "pelumover"\)/ { print $(NF-1) }' | sed 's/[x+]/ /g' | tail -1; }
open_menu() {
  for _ in 1 2 3; do
    xdotool mousemove "${titles[$1]}" $((vy - 10)) sleep 0.15 click 1
    for _ in $(seq 20); do [ -n "$(popup)" ] && return; sleep 0.05; done
  done
  echo "menu $1 did not open" >&2
  exit 1
}
pick() {  # pick MENU INDEX
  open_menu "$1"
  read -r ix iy < <(x_menu_item "$(popup)" "$1" "$2")
  xdotool mousemove "$ix" "$iy" sleep 0.15 click 1 sleep 0.3
}
wave() {  # wave X0 Y0 DX DY N AMPLITUDE
  local x=$1 y=$2
  xdotool mousemove $((vx + x)) $((vy + y)) sleep 0.03 mousedown 1
  for i in $(seq "$5"); do
    local w=$(awk -v i="$i" -v a="$6" 'BEGIN { printf "%d", a * sin(i / 5.0) }')
    xdotool mousemove $((vx + x + $3 * i)) $((vy + y + $4 * i + w)) sleep 0.01
  done
  xdotool mouseup 1 sleep 0.1
}
shoot() { import -window root "$docs/$1"; }

pick 2 3; pick 3 8; pick 4 12; wave 120 160 9 0 90 40      # ランダム, 虹, 30
pick 2 4; pick 3 9; pick 4 7; wave 160 330 8 1 100 50      # 連続1, 輪1, 10
pick 2 1; pick 3 23; pick 4 9; wave 220 560 7 -1 90 25     # 色変化, 星1, 20
pick 2 5; pick 3 5; pick 4 9; wave 820 170 3 5 80 15      # 連続2, 霧状1, 20
pick 2 0; pick 3 13; pick 4 5; wave 900 560 4 -1 60 10     # 単色, 縦縞, 6
pick 3 0; pick 4 3; wave 130 700 12 0 80 0                 # 通常, 4
xdotool mousemove $((vx + 1100)) $((vy + 700)) sleep 0.4
shoot screenshot.png
open_menu 3
read -r ix iy < <(x_menu_item "$(popup)" 3 7)
xdotool mousemove "$ix" "$iy" sleep 0.5
shoot screenshot-menu.png
xdotool key Escape sleep 0.3
pick 1 16  # ｾﾋﾟｱ化1
xdotool mousemove $((vx + 1100)) $((vy + 700)) sleep 0.5
shoot screenshot-filter.png
echo "wrote docs/screenshot.png, docs/screenshot-menu.png, docs/screenshot-filter.png"

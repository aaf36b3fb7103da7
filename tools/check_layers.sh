#!/bin/sh
# Checks that every #include between the source folders follows the one order of the layout
# (README, "Layout"): a folder includes only itself and the folders listed after it here.
#
#   app        -> everything below
#   scene      -> buypoints, busline, rooms, paperwork, core, host
#   buypoints  -> busline, rooms, paperwork, core, host
#   busline    -> core, host
#   rooms      -> core, host
#   paperwork  -> core, host
#   core       -> host
#   host       -> (nothing of the game)
#
# usage: tools/check_layers.sh [SOURCE_DIR]   (prints each include that breaks the order)
root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2

allowed() {
  case $1 in
    app) echo "app scene buypoints busline rooms paperwork core host" ;;
    scene) echo "scene buypoints busline rooms paperwork core host" ;;
    buypoints) echo "buypoints busline rooms paperwork core host" ;;
    busline) echo "busline core host" ;;
    rooms) echo "rooms core host" ;;
    paperwork) echo "paperwork core host" ;;
    core) echo "core host" ;;
    host) echo "host" ;;
  esac
}

bad=0
for dir in host core busline rooms paperwork buypoints scene app; do
  [ -d "$dir" ] || continue
  ok=$(allowed "$dir")
  # file:line:#include "folder/..."
  for hit in $(grep -rnoE '^#include "[a-z_]+/' "$dir" --include='*.h' --include='*.cpp' | tr -d ' '); do
    target=$(echo "$hit" | sed -E 's/.*#include"([a-z_]+)\/$/\1/')
    case " $ok " in
      *" $target "*) ;;
      *) echo "$(echo "$hit" | cut -d: -f1,2): $dir/ must not include $target/ (see tools/check_layers.sh)"; bad=1 ;;
    esac
  done
done
[ $bad -eq 0 ] && echo "folder order kept"
exit $bad

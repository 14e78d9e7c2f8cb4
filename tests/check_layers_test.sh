#!/usr/bin/env bash
# scripts/check-layers over small trees of one include each: the includes the
# layers allow pass, the others fail and are named.
#
#   tests/check_layers_test.sh PATH/TO/check-layers
set -uo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# FILE includes TARGET: expect pass (0) or fail (1).
expect() {
  local expected=$1 file=$2 target=$3
  local tree="$work/tree"
  rm -rf "$tree"
  mkdir -p "$tree/$(dirname "$file")"
  printf '#include <vector>\n#include "%s"\n' "$target" >"$tree/$file"
  local output status
  output=$(bash "$check" "$tree" 2>&1)
  status=$?
  if [ "$status" != "$expected" ]; then
    echo "FAIL: $file including $target gave status $status, expected $expected: $output"
    failures=$((failures + 1))
  elif [ "$expected" = 1 ] && ! grep -q "$file:2: " <<<"$output"; then
    echo "FAIL: $file including $target is not named: $output"
    failures=$((failures + 1))
  fi
}

expect 0 core/a.cpp platform/machine/display.h
expect 0 core/a.cpp platform/files/files.h
expect 1 core/a.cpp platform/sdl/sdl_display.h
expect 1 core/a.cpp platform/headless/headless_display.h
expect 1 core/a.cpp platform/os/play_dir.h
expect 1 core/a.cpp records/settings.h
expect 1 records/a.cpp presentation/palette.h
expect 1 replay/a.h platform/window/frame_diff.h
expect 0 app/a.cpp platform/os/play_dir.h
expect 1 app/a.cpp platform/headless/headless_display.h
expect 0 programs/a.cpp platform/sdl/sdl_display.h
expect 1 platform/machine/a.cpp platform/files/files.h
expect 1 platform/files/a.cpp core/game.h
expect 0 platform/sdl/a.cpp platform/window/sharp_scaler.h
expect 1 platform/headless/a.cpp platform/sdl/sdl_window.h
expect 0 platform/web/a.cpp platform/window/window_picture.h
expect 1 platform/web/a.cpp platform/sdl/sdl_keys.h
expect 1 app/a.cpp platform/web/web_display.h
expect 0 programs/a.cpp platform/web/web_display.h
expect 1 core/a.cpp platform/display.h
expect 0 tests/a.cpp platform/sdl/sdl_display.h

# No backend includes another, nor does the window's shared frame or anything
# below the programs name one; the backends reach the machine's contract and
# the windowed ones the shared frame.
backend_headers=(platform/headless/headless_display.h platform/sdl/sdl_display.h
                 platform/web/web_display.h)
for from in platform/headless platform/sdl platform/web; do
  for header in "${backend_headers[@]}"; do
    [ "${header%/*}" = "$from" ] && continue
    expect 1 "$from/a.cpp" "$header"
  done
  expect 0 "$from/a.cpp" platform/machine/display_backend.h
done
for from in platform/machine platform/window platform/os platform/files core presentation \
  records replay app; do
  for header in "${backend_headers[@]}"; do expect 1 "$from/a.cpp" "$header"; done
done
expect 0 programs/a.cpp platform/headless/headless_display.h
expect 0 platform/sdl/a.cpp platform/window/windowed_display.h
expect 0 platform/web/a.cpp platform/window/windowed_display.h
expect 1 platform/headless/a.cpp platform/window/windowed_display.h
expect 1 platform/machine/a.cpp platform/window/windowed_display.h
expect 1 core/a.cpp platform/window/windowed_display.h

if [ "$failures" -ne 0 ]; then
  echo "$failures of the layer checks went wrong"
  exit 1
fi
echo "every layer check as expected"

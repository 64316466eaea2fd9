#!/usr/bin/env bash
# The demo: installs what it needs, builds the launcher with a demo configuration whose patch
# server is on this machine, generates a small demo game, serves it with `tarnwick-patch serve`
# and starts the launcher on a fresh game folder. With a display the window opens for the
# player; without one the launcher runs under Xvfb until the game is ready, and a screenshot
# is saved.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/install-deps.sh

port=${DEMO_PORT:-8470}
site_url="http://127.0.0.1:$port"
demo=$root/build/demo
mkdir -p "$demo"
printf '{"serverName":"tarnwick-demo","serverTitle":"Quillmoor","siteUrl":"%s","patchUrl":"%s/patch","exeName":"Quillmoor.exe","legacyExeNames":["tarnwick.exe"]}\n' \
  "$site_url" "$site_url" >"$demo/config.json"

cmake -S . -B "$demo/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  -DLAUNCHER_CONFIG="$demo/config.json" >/dev/null
cmake --build "$demo/build" -j2 --target tarnwick-launcher tarnwick-patch

scripts/make-demo-game.sh "$demo/site" "$site_url"
game=$demo/game
rm -rf "$game"

"$demo/build/bin/tarnwick-patch" serve "$demo/site" --host 127.0.0.1 --port "$port" &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  curl -sf -o /dev/null "$site_url/patch/manifest.json" && break
  sleep 0.1
done

export VELD_CLIENT_DIR=$game
launcher=$demo/build/bin/tarnwick-launcher
if [[ -n ${DISPLAY:-} ]]; then
  echo "Launcher window open; game folder: $game"
  "$launcher"
  exit 0
fi

shot=$demo/launcher-screenshot.png
run_headless() {
  "$launcher" &
  local pid=$!
  # The update is done once the state file is written; then the page shows its ready state.
  until [[ -f $game/launcher/state.json ]]; do
    kill -0 "$pid" 2>/dev/null || { echo "the launcher ended early" >&2; exit 1; }
    sleep 0.2
  done
  sleep 6
  import -window root "$shot"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}
echo "No display: running the launcher under Xvfb until the game is ready..."
export -f run_headless
export launcher game shot
tests/test_support/with-xvfb.sh bash -c run_headless
echo "Screenshot: $shot"
echo "Game folder: $game"

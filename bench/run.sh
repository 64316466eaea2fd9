#!/usr/bin/env bash
# Engine benchmarks: ratios against standard tools measured in the same run.
#   hashing          hashFile vs `openssl dgst -sha256` over a 1 GiB file (target >= 0.95)
#   download         Patcher::download (hash + write) vs `curl -o`, both from a private nginx
#                    on loopback (target >= 1.0), with the download's peak RSS (target <= 16 MiB)
#   up-to-date run   Update over a 100,000-file manifest vs a stat walk plus the manifest's
#                    decoding (target <= 2.0)
# A ratio above 1 means the engine is faster, except for the update, where it is the engine's
# time over the baseline's. Run from anywhere; builds Release into build/bench.
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=$src/build/bench
files=${BENCH_FILES:-100000}
size=${BENCH_SIZE:-1G}  # smaller values (e.g. 64M) for a quick trial of the script

cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target engine_bench -j2 >/dev/null
bench=$build/bin/engine_bench

work=$(mktemp -d)
chmod 755 "$work"  # nginx's worker runs as an unprivileged user
nginx_pid=
cleanup() {
  [[ -n $nginx_pid ]] && kill "$nginx_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Seconds (with fractions) that a command takes.
seconds() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo "scale=3; ($end - $start) / 1000000000" | bc
}
ratio() { echo "scale=3; $1 / $2" | bc; }

www=$work/www
mkdir -p "$www/patch/files/core"
big=$www/patch/files/core/big.bin
head -c "$size" /dev/urandom >"$big"
digest=$(openssl dgst -sha256 -r "$big" | cut -d' ' -f1)  # also brings the file into the cache

echo "== hashing $size"
t_openssl=$(seconds openssl dgst -sha256 "$big")
t_ours=$(seconds "$bench" hash "$big")
echo "openssl dgst: ${t_openssl}s  hashFile: ${t_ours}s  ratio (openssl/ours): $(ratio "$t_openssl" "$t_ours")"

echo "== download $size from nginx on loopback"
port=$((20000 + RANDOM % 20000))
mkdir -p "$work/nginx/logs"
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes 1;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log;
events { worker_connections 64; }
http {
  access_log off;
  sendfile on;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$port;
    root $www;
  }
}
CONF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" &
nginx_pid=$!
for _ in $(seq 50); do curl -sf -o /dev/null "http://127.0.0.1:$port/patch/files/core/big.bin" -r 0-0 && break; sleep 0.1; done
url=http://127.0.0.1:$port/patch

t_curl=$(seconds curl -sf -o "$work/curl.bin" "$url/files/core/big.bin")
rm -f "$work/curl.bin"
mkdir -p "$work/dl"
/usr/bin/time -v -o "$work/time.txt" "$bench" download "$url" core big.bin "$digest" "$work/dl/big.bin" &
start=$(date +%s%N)
wait $!
end=$(date +%s%N)
t_dl=$(echo "scale=3; ($end - $start) / 1000000000" | bc)
rss_kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
echo "curl -o: ${t_curl}s  download: ${t_dl}s  ratio (curl/ours): $(ratio "$t_curl" "$t_dl")  peak RSS: $((rss_kb / 1024)) MiB (target <= 16)"
rm -rf "$work/dl" "$big"

echo "== up-to-date update over $files files"
"$bench" tree "$work/game" "$files" "$www/patch/manifest.json"
"$bench" update "$work/game" "$url" # first run: hashes every file and fills the cache
t_update=$(seconds "$bench" update "$work/game" "$url")
t_walk=$(seconds find "$work/game" -type f -printf '%s %T@\n')
t_parse=$(seconds "$bench" parse "$www/patch/manifest.json")
t_base=$(echo "$t_walk + $t_parse" | bc)
echo "update: ${t_update}s  stat walk: ${t_walk}s + manifest decode: ${t_parse}s  ratio (ours/baseline): $(ratio "$t_update" "$t_base") (target <= 2)"

#!/usr/bin/env bash
# Runs the HTTPS tests of platform_tests against a private nginx: a throwaway test CA signs a
# certificate for 127.0.0.1, nginx serves a temporary folder over TLS on a loopback port with
# its own configuration, pid and logs, and everything is removed at the end.
# Usage: nginx_https.sh PATH_TO_platform_tests. Exit 77 (skipped) when nginx or openssl is
# missing.
set -euo pipefail

tests_binary=$1
nginx_bin=$(command -v nginx || true)
[[ -x $nginx_bin ]] || nginx_bin=/usr/sbin/nginx
if [[ ! -x $nginx_bin ]] || ! command -v openssl >/dev/null; then
  echo "nginx or openssl not installed: skipped"
  exit 77
fi

work=$(mktemp -d)
cleanup() {
  if [[ -s $work/nginx.pid ]]; then
    kill "$(cat "$work/nginx.pid")" 2>/dev/null || true
    for _ in $(seq 50); do [[ -e $work/nginx.pid ]] || break; sleep 0.1; done
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The test CA and a server certificate it signs.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Quillmoor Test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout "$work/ca.key" -out "$work/ca.pem" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" \
  -keyout "$work/server.key" -out "$work/server.csr" 2>/dev/null
printf '%s\n' "basicConstraints=CA:FALSE" "extendedKeyUsage=serverAuth" \
  "subjectAltName=IP:127.0.0.1,DNS:localhost" > "$work/server.ext"
openssl x509 -req -days 2 -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" \
  -CAcreateserial -extfile "$work/server.ext" -out "$work/server.pem" 2>/dev/null

mkdir -p "$work/www"
printf 'quillmoor over tls\n' > "$work/www/hello.txt"
# nginx's workers may run as an unprivileged user: let them read the served folder.
chmod 755 "$work" "$work/www"
chmod 644 "$work/www/hello.txt"

started=
for _ in $(seq 20); do
  port=$((20000 + RANDOM % 40000))
  cat > "$work/nginx.conf" <<CONF
pid $work/nginx.pid;
error_log $work/error.log;
worker_processes 1;
events { worker_connections 64; }
http {
  access_log $work/access.log;
  client_body_temp_path $work/client_body;
  proxy_temp_path $work/proxy;
  fastcgi_temp_path $work/fastcgi;
  uwsgi_temp_path $work/uwsgi;
  scgi_temp_path $work/scgi;
  server {
    listen 127.0.0.1:$port ssl;
    ssl_certificate $work/server.pem;
    ssl_certificate_key $work/server.key;
    root $work/www;
  }
}
CONF
  if "$nginx_bin" -p "$work" -e "$work/error.log" -c "$work/nginx.conf" 2>>"$work/start.log"; then
    started=1
    break
  fi
done
if [[ -z $started ]]; then
  echo "nginx did not start:"
  cat "$work/start.log" "$work/error.log" 2>/dev/null || true
  exit 1
fi

output=$(QL_TEST_HTTPS_URL="https://127.0.0.1:$port" QL_TEST_HTTPS_CA="$work/ca.pem" \
  "$tests_binary" --gtest_filter='HttpsTest.*' 2>&1) || {
  echo "$output"
  exit 1
}
echo "$output"
if grep -q SKIPPED <<<"$output" || ! grep -q 'PASSED' <<<"$output"; then
  echo "the HTTPS tests did not run"
  exit 1
fi

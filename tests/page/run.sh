#!/usr/bin/env bash
# Browser tests of the launcher page: Debian's Chromium driven by playwright-core with a
# stand-in for the launcher's bridge. Never downloads a browser.
set -euo pipefail
cd "$(dirname "$0")"

export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
if [[ ! -f node_modules/playwright-core/package.json ]]; then
  npm ci --no-audit --no-fund
fi
if [[ ! -x /usr/bin/chromium ]]; then
  echo "page tests need Debian's Chromium: apt-get install -y chromium" >&2
  exit 1
fi

exec node --test --test-concurrency=1 page.test.mjs dialogs.test.mjs

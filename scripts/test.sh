#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the C++ suites through CTest
# (the end-to-end Node suites are registered there too), ending with CTest's summary and,
# where a Node case failed, that case's message.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
if [ -f tests/e2e/package.json ]; then
  (cd tests/e2e && npm ci --no-audit --no-fund --loglevel=error)
fi
./scripts/build.sh
jobs=$(nproc 2>/dev/null || echo 2)
cd build
status=0
ctest --output-on-failure -j "$jobs" || status=$?
if [ "$status" -ne 0 ] && [ -f Testing/Temporary/LastTest.log ]; then
  # The Node suites' failed cases once more, with their messages, where a log cut short in
  # the middle still shows them.
  echo "Failed cases of the Node suites:"
  grep -E -A30 '^ *not ok ' Testing/Temporary/LastTest.log | grep -v -E '^ *(duration_ms|\.\.\.|---)' | head -n 200 || true
fi
exit "$status"

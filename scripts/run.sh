#!/usr/bin/env bash
# Installs what is missing, builds, and runs tarvo with the given arguments
# (no arguments: the desktop app).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh >&2
exec ./build/app/tarvo "$@"

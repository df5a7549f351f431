#!/usr/bin/env bash
# Installs what is missing, builds the dev preset (ASan + UBSan) and runs every
# test under one Xvfb server, with SDL's dummy audio and a throw-away per-user
# folder. Extra arguments go to ctest (for example: -L gl, -R Pack).
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

cmake --preset dev
cmake --build --preset dev -j "$(nproc)"

export SDL_AUDIODRIVER=dummy
XDG_DATA_HOME="$(mktemp -d)"
export XDG_DATA_HOME
trap 'rm -rf "$XDG_DATA_HOME"' EXIT

set +e
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  ctest --preset dev -j "$(nproc)" "$@"
rc=$?
set -e
exit $rc

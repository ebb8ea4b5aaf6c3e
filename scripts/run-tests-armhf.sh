#!/usr/bin/env bash
# Cross-builds the device's 32-bit ARM build (no Qt programs or plug-ins) and runs its tests under
# qemu-arm. Run after scripts/install-deps.sh (which adds the armhf architecture and packages).
# Sanitizers are off here: the host build runs them; this build checks the device's ABI.
set -euo pipefail
cd "$(dirname "$0")/.."

# The areas of the ARM build. Add an engine module or a Qt-free library here to have it built and
# tested for the device.
armhf_areas=(
  platform/engine-core
  engine-modules
  platform/engine-2d
  interactive-ink
  tools
)

# Tests that start another program of the build: without binfmt_misc, qemu-arm cannot run an ARM
# program that an ARM test starts. They run on the host build.
armhf_skipped_tests='^HwConfigTool\.'

build=${QVR_ARMHF_BUILD_DIR:-build/armhf}
areas=$(IFS=';'; echo "${armhf_areas[*]}")
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g0" -DCMAKE_C_FLAGS_DEBUG="-O1 -g0" -DQVR_WERROR=ON -DQVR_AREAS="$areas" >/dev/null
cmake --build "$build" -j "$(nproc)"
export QEMU_LD_PREFIX=/
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure --timeout 600 -E "$armhf_skipped_tests"

#!/usr/bin/env bash
# Installs every Debian 12 package that the build and the tests need.
# Idempotent and quiet; run as root (or through sudo).
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git
  # tests and benchmarks; python3 runs the UNIPEN table generator's check
  python3 googletest libgtest-dev libgmock-dev libbenchmark-dev
  # engine core
  libicu-dev libzip-dev zlib1g-dev libxxhash-dev nettle-dev unzip zip libpugixml-dev nlohmann-json3-dev
  # Qt 5 for services and plug-ins
  qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite libqt5dbus5 libqt5sensors5-dev
  # reading-application stand-in and its plug-ins (sketch SVG, card pictures)
  libqt5svg5-dev
  # comics and audio-book plug-ins: archives, renderers, playback; their test fixtures
  libarchive-dev libmupdf-dev mupdf-tools antiword
  qtmultimedia5-dev libqt5multimedia5-plugins gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libmp3lame-dev libgsf-bin
  # libmupdf.a links these statically
  libmujs-dev libgumbo-dev libopenjp2-7-dev libjbig2dec0-dev libharfbuzz-dev libfreetype-dev
  # ZIM encyclopaedias
  libzim-dev
  # the web reader of the stand-in (Mobi and ZIM views)
  libqt5webkit5-dev
  dbus dbus-bin dbus-daemon
  # session services
  libcld2-dev libuchardet-dev fontconfig fonts-dejavu-core fonts-dejavu-extra
  # PDF service program: our PDF SDK layer over poppler, fixtures written with cairo, checked with qpdf
  libpoppler-qt5-dev libcairo2-dev qpdf
  # image-format plug-in
  libopencv-core-dev libopencv-imgproc-dev
  # device tools
  libudev-dev
  # Bluetooth service tests: gdbus as a bus client, runuser for the policy test
  libglib2.0-bin util-linux
  # locale-independence tests run under a locale with a decimal comma
  locales
  # fuzzing (scripts/fuzz.sh) and the load-speed benchmark's reference
  clang libclang-rt-14-dev rapidjson-dev
  # the device's 32-bit ARM build, its tests under qemu (scripts/run-tests-armhf.sh)
  g++-arm-linux-gnueabihf qemu-user
  libc6:armhf libstdc++6:armhf libicu-dev:armhf libzip-dev:armhf zlib1g-dev:armhf libxxhash-dev:armhf
  nettle-dev:armhf libpugixml-dev:armhf libgtest-dev:armhf libgmock-dev:armhf libudev-dev:armhf
)

SUDO=
[ "$(id -u)" -eq 0 ] || SUDO=sudo

ensure_test_locale() {
  locale -a 2>/dev/null | grep -qi '^de_DE.utf8$' && return 0
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 >/dev/null 2>&1 || true
}

# The :armhf packages need the architecture known to dpkg.
if ! dpkg --print-foreign-architectures | grep -qx armhf; then
  $SUDO dpkg --add-architecture armhf
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  ensure_test_locale
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
ensure_test_locale

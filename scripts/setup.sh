#!/usr/bin/env bash
# Installs the Debian packages Quillet needs to build, test and run, when any is missing.
set -euo pipefail
packages=(build-essential cmake pkg-config libwxgtk3.2-dev libssl-dev openssl zlib1g-dev libvorbisidec-dev
          libogg-dev libvorbis-dev portaudio19-dev libasound2-dev libjack-jackd2-dev libpng-dev libgtest-dev
          libgmock-dev googletest libbenchmark-dev xvfb xauth xdotool imagemagick fonts-dejavu-core x11-utils
          procps libx11-dev libxext-dev libxtst-dev libxcb1-dev
          clang libclang-rt-14-dev lld llvm)  # the test build: clang, its sanitizers and libFuzzer, its
                                              # linker, and llvm-symbolizer for names in their reports
# The widgets paint from cairo image surfaces, which the toolkit blits as they are; a text view draws
# straight into an X window of its own, made native through GDK.
packages+=(libcairo2-dev libgtk-3-dev)
# A window manager for the end-to-end tests that need one (it maps, places and activates windows).
packages+=(openbox)
packages+=("$@")  # extra packages a caller needs (bench/peers/run.sh asks for tintin++ and tmux)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

#!/usr/bin/env bash
# Installs the udev rule that lets the logged-in user open the instrument
# (resources/udev/60-velor41tft.rules) when the installed copy is missing or
# differs, then asks udev to reload its rules and re-check the instrument.
# Never fails because udev is not running or not there.
# VELOR_UDEV_RULES_DIR overrides the target folder (default /etc/udev/rules.d).
set -euo pipefail
cd "$(dirname "$0")/.."

rule=resources/udev/60-velor41tft.rules
dir=${VELOR_UDEV_RULES_DIR:-/etc/udev/rules.d}
target=$dir/$(basename "$rule")

[ -f "$rule" ] || { echo "install-udev-rule: $rule is missing" >&2; exit 1; }
if [ -z "${VELOR_UDEV_RULES_DIR:-}" ] && [ ! -d /etc/udev ]; then
  echo "install-udev-rule: no udev on this system; rule not installed" >&2
  exit 0
fi
if [ -f "$target" ] && cmp -s "$rule" "$target"; then
  exit 0
fi

run() {
  if [ -w "$dir" ] || { [ ! -e "$dir" ] && [ -w "$(dirname "$dir")" ]; } || [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    if [ -t 0 ]; then sudo "$@"; else sudo -n "$@"; fi
  else
    return 1
  fi
}

if ! run install -D -m 0644 "$rule" "$target"; then
  echo "install-udev-rule: could not install $target; the instrument may need root to be opened" >&2
  exit 0
fi
echo "install-udev-rule: installed $target"

if [ -z "${VELOR_UDEV_RULES_DIR:-}" ] && command -v udevadm >/dev/null 2>&1; then
  run udevadm control --reload-rules >/dev/null 2>&1 || true
  run udevadm trigger --subsystem-match=usb --attr-match=idProduct=0101 >/dev/null 2>&1 || true
fi
exit 0

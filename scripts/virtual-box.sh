# Sourced by the scripts that start KxLoader: the virtual box for a machine
# without a real one.  Needs bash.
#
#   real_box_configured        true when KXLIB_COM1..4, KXLIB_USB_DRIVER or
#                              KXLIB_USB_IDS is set
#   start_virtual_box BUILDDIR starts kxbox on a pseudo-terminal, points COM1 at
#                              it and chooses the simulated USB driver; the box
#                              stops when the script exits

real_box_configured() {
  local n name
  for n in 1 2 3 4; do
    name="KXLIB_COM$n"
    [[ -n "${!name:-}" ]] && return 0
  done
  [[ -n "${KXLIB_USB_DRIVER:-}" || -n "${KXLIB_USB_IDS:-}" ]]
}

stop_virtual_box() {
  if [[ -n "${KXBOX_PID:-}" ]]; then
    kill "$KXBOX_PID" 2>/dev/null || true
    wait "$KXBOX_PID" 2>/dev/null || true
    KXBOX_PID=""
  fi
}

start_virtual_box() {
  local kxbox="$1/bin/kxbox" path=""
  if [[ ! -x "$kxbox" ]]; then
    echo "The virtual box (kxbox) is not built in $1." >&2
    return 1
  fi
  # kxbox prints the pseudo-terminal's path on its first line.
  coproc KXBOX { exec "$kxbox"; }
  trap stop_virtual_box EXIT
  if ! read -r -t 10 path <&"${KXBOX[0]}" || [[ -z "$path" ]]; then
    echo "The virtual box did not start." >&2
    return 1
  fi
  export KXLIB_COM1="$path"
  export KXLIB_USB_DRIVER=sim
  echo "Virtual box on COM1 ($path); simulated USB devices."
}

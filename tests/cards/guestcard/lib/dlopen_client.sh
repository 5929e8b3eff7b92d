#!/bin/sh
# GuestCardDlopenFromC: issue a card with the card tool, then let the C client drive it.
# Arguments: client, library, card tool, folder of the simulated drivers.
set -e
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$3" --out "$dir/card.bin" --card-id C0001 --group 7 --password pw123 --balance 10
cd "$dir"
GUESTCARD_SIM_DIR="$dir" GUESTCARD_DRIVER_DIR="$4" GUESTCARD_UDL="$dir/none.udl" "$1" "$2"

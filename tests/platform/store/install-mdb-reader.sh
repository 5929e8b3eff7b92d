#!/usr/bin/env bash
# Installs the pinned npm package mdb-reader into the given folder, once. Only the npm registry
# is needed; an installed copy of the right version is used as it is.
set -euo pipefail
dir=$1
version=3.2.0
if [[ -f "$dir/node_modules/mdb-reader/package.json" ]] &&
   grep -q "\"version\": \"$version\"" "$dir/node_modules/mdb-reader/package.json"; then
  exit 0
fi
mkdir -p "$dir"
npm install --prefix "$dir" --no-audit --no-fund --no-save --loglevel=error "mdb-reader@$version"

#!/usr/bin/env bash
# Writes the installer's file lists for a staged installation STAGE: STAGE.files.nsh installs
# every file, STAGE.unfiles.nsh removes those files and then their folders, deepest first and
# only when empty, so the uninstaller takes away exactly what the installer brought.
set -euo pipefail
stage=$(cd "$1" && pwd)
win() { printf '%s' "$1" | sed 's|/|\\|g'; }
{
  echo "; Written by installer-lists.sh from $stage"
  (cd "$stage" && find . -type d | LC_ALL=C sort) | while read -r dir; do
    rel=${dir#.}
    rel=${rel#/}
    files=$(cd "$stage/$dir" && find . -maxdepth 1 -type f | LC_ALL=C sort)
    [ -n "$files" ] || continue
    echo "SetOutPath \"\$INSTDIR$([ -n "$rel" ] && echo "\\$(win "$rel")")\""
    while read -r f; do
      echo "File \"$stage/${dir#./}/${f#./}\""
    done <<<"$files"
  done
} >"$stage.files.nsh"
{
  echo "; Written by installer-lists.sh from $stage"
  (cd "$stage" && find . -type f | LC_ALL=C sort) | while read -r f; do
    echo "Delete \"\$INSTDIR\\$(win "${f#./}")\""
  done
  (cd "$stage" && find . -mindepth 1 -type d | LC_ALL=C sort -r) | while read -r d; do
    echo "RMDir \"\$INSTDIR\\$(win "${d#./}")\""
  done
} >"$stage.unfiles.nsh"

#!/usr/bin/env bash
# Runs a command where the system's Eigen (Debian's libeigen3-dev: headers and
# CMake package) cannot be found: a private mount namespace with an empty,
# read-only file system mounted over each of its directories. As root this is
# unshare --mount; otherwise a user namespace maps the caller to root for the
# mounts. With --report it first prints, for each of those directories, that it
# is hidden and now empty, or that it does not exist: a build log then shows
# that no Eigen of the system's was visible, whether the system had one or not.
# It fails, running nothing, where this user may not create a mount namespace;
# `without-system-eigen.sh true` tells. --check-log LOG exits 0 only if LOG
# holds, for every directory, that it was hidden and held 0 entries or that it
# was absent.
#
# VELMARIS_SYSTEM_ROOT (empty by default) is the root under which those
# directories are looked for: the tests point it at a folder of their own, with
# or without a fake Eigen in it.
#
# Usage: without-system-eigen.sh [--report] COMMAND [ARGUMENTS...]
#        without-system-eigen.sh --check-log LOG
set -euo pipefail

hidden=(/usr/include/eigen3 /usr/share/eigen3 /usr/local/include/eigen3 /usr/local/share/eigen3)
hidden=("${hidden[@]/#/${VELMARIS_SYSTEM_ROOT:-}}")

if [ "${1:-}" = --check-log ]; then
  for dir in "${hidden[@]}"; do
    grep -q -x -F -e "System Eigen hidden: $dir now holds 0 entries" -e "System Eigen absent: $dir does not exist" "$2" ||
      { echo "The system's Eigen was visible to the build: $dir is neither hidden and empty nor absent in $2" >&2
        exit 1; }
  done
  exit 0
fi

if [ "${1:-}" = --inside ]; then  # in the new namespace
  report=$2
  shift 2
  for dir in "${hidden[@]}"; do
    if [ -d "$dir" ]; then
      mount -t tmpfs -o ro,mode=755 velmaris-no-eigen "$dir"
      if [ "$report" = yes ]; then
        echo "System Eigen hidden: $dir now holds $(find "$dir" -mindepth 1 | wc -l) entries"
      fi
    elif [ "$report" = yes ]; then
      if [ -e "$dir" ]; then
        echo "System Eigen not hidden: $dir exists but is not a directory"
      else
        echo "System Eigen absent: $dir does not exist"
      fi
    fi
  done
  exec "$@"
fi

report=no
if [ "${1:-}" = --report ]; then
  report=yes
  shift
fi
self=$(readlink -f "$0")
for namespace in "unshare --mount" "unshare --map-root-user --mount"; do
  if $namespace true 2>/dev/null; then
    exec $namespace bash "$self" --inside "$report" "$@"
  fi
done
echo "Cannot hide the system Eigen: this user may not create a mount namespace" \
     "(unshare --mount as root, or unshare --map-root-user --mount)." >&2
exit 1

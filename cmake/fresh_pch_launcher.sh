#!/bin/sh
# Compiler launcher: a precompiled header is made again from nothing. Left in place, the old one
# is read by GCC through the `-include` the new one is made from, and the compile cache keys the
# new one on the old one's bytes, which differ at every build (GCC's headers are not
# reproducible): every compile that uses it would then miss the cache as well.
previous=""
for argument in "$@"; do
    if [ "$previous" = "-o" ]; then
        case "$argument" in *.gch) rm -f "$argument" ;; esac
    fi
    previous="$argument"
done
exec "$@"

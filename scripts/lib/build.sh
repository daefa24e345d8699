# Shared by scripts/test and scripts/run (sourced, not run): the compile cache, the number of
# compiles at once chosen from the memory this machine (or its container) lets us use, and what
# a build cost.

# A fresh clone reuses the compile cache of earlier checkouts on this machine.
tarvex_use_compile_cache() {
    export CCACHE_BASEDIR="$root"
    export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/tarvex-ccache}"
    export CCACHE_NOHASHDIR=1
    # Room for a whole sanitizer build and its fuzz objects with some history: the default 5 GB
    # evicts half a build.
    export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"
    # Compiles that use a precompiled header are cached only this sloppy (CMake's launcher sets
    # the same for builds started elsewhere).
    export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
}

# The memory the compiles may use, in kB: what the kernel calls available, or a container's own
# limit where that is lower.
tarvex_available_kb() {
    local available_kb limit_file limit
    available_kb=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo)
    for limit_file in /sys/fs/cgroup/memory.max /sys/fs/cgroup/memory/memory.limit_in_bytes; do
        if [[ -r "$limit_file" ]]; then
            limit=$(cat "$limit_file")
            if [[ "$limit" =~ ^[0-9]+$ ]] && ((limit / 1024 < available_kb)); then
                available_kb=$((limit / 1024))
            fi
        fi
    done
    echo "$available_kb"
}

# Sets `jobs` and `large_jobs` for PRESET: as many compiles as memory allows at the preset's
# largest ordinary compile, and of the largest ones (the targets marked TARVEX_LARGE_COMPILES)
# only as many as memory allows at their own peak once 2 GB are kept for the rest. The peaks (MB)
# are those of each preset's largest compiles, read with /usr/bin/time -v.
tarvex_choose_jobs() {
    local preset="$1" compile_mb large_mb available_kb cores
    case "$preset" in
    dev) compile_mb=3000 large_mb=4500 ;;
    release) compile_mb=2500 large_mb=4500 ;;
    *) echo "tarvex_choose_jobs: unknown preset $preset" >&2; return 1 ;;
    esac
    available_kb=$(tarvex_available_kb)
    local available_mb=$((available_kb / 1024))
    cores=$(nproc)
    jobs=$((available_mb / compile_mb))
    if ((jobs > cores)); then jobs=$cores; fi
    if ((jobs < 1)); then jobs=1; fi
    large_jobs=$(((available_mb - 2048) / large_mb))
    if ((large_jobs > jobs)); then large_jobs=$jobs; fi
    if ((large_jobs < 1)); then large_jobs=1; fi
    echo "building $preset with $jobs jobs, $large_jobs of them large compiles ($available_mb MB available)"
}

# Configures and builds PRESET (further arguments go to the build), timing it: the wall time
# and the processor time of every compile and link go to `build_wall_s` and `build_cpu_s`. A
# failed build ends the script (errexit).
tarvex_build() {
    local preset="$1"
    shift
    tarvex_choose_jobs "$preset"
    cmake --preset "$preset" -DTARVEX_LARGE_COMPILE_JOBS="$large_jobs" >/dev/null
    local times_file
    times_file=$(mktemp)
    # The shell's own `time` counts the processor time of every process the build waited for.
    local TIMEFORMAT='%R %U %S'
    { time cmake --build --preset "$preset" -j "$jobs" "$@" 2>&1; } 2>"$times_file"
    read -r build_wall_s build_user_s build_sys_s <"$times_file" || true
    rm -f "$times_file"
    build_cpu_s=$(awk -v u="$build_user_s" -v s="$build_sys_s" 'BEGIN {printf "%.0f", u + s}')
    build_wall_s=$(awk -v w="$build_wall_s" 'BEGIN {printf "%.0f", w}')
}

# One line on what a build cost, for the end of a run.
tarvex_build_cost() {
    local preset="$1"
    printf 'build (%s): %d min %02d s wall, %s processor-minutes (%d jobs)\n' "$preset" \
        $((build_wall_s / 60)) $((build_wall_s % 60)) \
        "$(awk -v s="$build_cpu_s" 'BEGIN {printf "%.1f", s / 60}')" "$jobs"
}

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

# Sets `jobs` and `large_jobs` for PRESET. Every compile may run at once up to the core count;
# of the large ones (the user interface's and what links it, cmake/Unity.cmake) only as many as
# memory allows beside the others at their median. The figures (MB) are each preset's measured
# peaks, in scripts/lib/compile-memory (scripts/compile-cost peaks PRESET prints them anew).
tarvex_choose_jobs() {
    local preset="$1" large_mb ordinary_mb available_kb cores
    read -r large_mb ordinary_mb < <(awk -v p="$preset" '$1 == p {print $2, $3}' \
        "$root/scripts/lib/compile-memory")
    if [[ -z "$large_mb" ]]; then
        echo "tarvex_choose_jobs: no figures for preset $preset" >&2
        return 1
    fi
    available_kb=$(tarvex_available_kb)
    # A tenth is kept for the linker, the test programs' discovery and the page cache.
    local available_mb=$((available_kb / 1024 * 9 / 10))
    cores=$(nproc)
    jobs=$((available_mb / ordinary_mb))
    if ((jobs > cores)); then jobs=$cores; fi
    if ((jobs < 1)); then jobs=1; fi
    large_jobs=$jobs
    while ((large_jobs > 1 && large_jobs * large_mb + (jobs - large_jobs) * ordinary_mb > available_mb)); do
        large_jobs=$((large_jobs - 1))
    done
    echo "building $preset with $jobs jobs, $large_jobs of them large compiles ($available_mb MB available)"
}

# Configures and builds PRESET (further arguments go to the build), timing it: the wall time
# and the processor time of every compile and link go to `build_wall_s` and `build_cpu_s`. A
# failed build ends the script (errexit).
tarvex_build() {
    local preset="$1"
    shift
    tarvex_choose_jobs "$preset"
    # Every compile records its cost (scripts/compile-cost table PRESET reads it).
    cmake --preset "$preset" -DTARVEX_LARGE_COMPILE_JOBS="$large_jobs" \
        -DTARVEX_COMPILE_COST_LOG="$root/build/$preset/compile-cost.log" >/dev/null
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

# Runs a command where no route leaves the machine: in a network namespace of its own with only
# loopback up, so a test that reaches outward fails instead of passing by luck. Where the machine
# allows no such namespace the command runs as it is, and says so.
tarvex_offline() {
    local setup='ip link set lo up && exec "$@"'
    if unshare --net sh -c 'ip link set lo up' >/dev/null 2>&1; then
        unshare --net sh -c "$setup" offline "$@"
    elif unshare --user --map-current-user --net sh -c 'ip link set lo up' >/dev/null 2>&1; then
        unshare --user --map-current-user --net sh -c "$setup" offline "$@"
    else
        echo "note: no private network namespace here; the tests run with this machine's network"
        "$@"
    fi
}

#!/bin/bash
# SFTP against peers on one local sshd: SftpSession's throughput against OpenSSH's sftp client and curl,
# then the window's folder-tree jobs against lftp's mirror over a slow link.
#
# Starts OpenSSH's sshd through tests/fixtures/sshd_server.py (unpacked from its package into
# $BUILD/test-servers, as scripts/test does; never installed as a service) on 127.0.0.1 and a free
# port with a temporary root and a key login.
#
# The big file: a 1 GiB file (sparse: the line carries every byte all the same), timed, alternating, as
# a download with bench_sftp_copy, `sftp -b` and `curl sftp://`, then the same uploads, RUNS times each
# (default 3). Every time covers the whole program, connect and login included. Prints the medians in
# MB/s. curl is left out when it lacks sftp. BIG_MIB sets the size (default 1024; 0 leaves it out).
#
# The tree of bench/latency.sh (100 files of 4 KiB in 4 folders, plus 2 files of 8 MiB), through a
# relay that holds every byte half a round trip in each direction (the delay lines of
# tests/fixtures/fault_relay.py, without its FTP reply rewriting, which would hold SSH's binary stream
# back at line ends), at round trips of 0 and 50 ms (RTTS overrides them), RUNS times each, alternating,
# each direction (download into an empty local folder, upload into an empty remote one), with:
#   - the window (bench/bench_jobs keep parallel=4 sftp=<user>), logging in with the key in $HOME/.ssh
#     and trusting the host key when asked; timed from the click until the job table is empty;
#   - lftp's "mirror --parallel=4" ("mirror -R" to upload) over sftp://, OpenSSH's ssh as its transport;
#     timed inside its session, after its login and a listing of the root.
# Each method's first copy at each round trip is checked with diff -r; a failed lftp run is taken again
# once. Prints a table of medians.
#
# PARTS chooses the parts ("big tree", the default; "tree" for quick runs). The last line:
#   sftp_download_vs_best=<best peer time / ours> sftp_upload_vs_best=<…> sftp_tree_50ms_vs_lftp4=<x>
# the first two 1.0 or more when at least as fast as the faster peer; the last lftp's median download
# time plus its median upload time over the window's same sum, at 50 ms. A part left out gives "n/a".
# BUILD chooses the build folder (default build/, configured Release when missing); SKIP_BUILD=1 times
# the programs as they are built. Installs lftp (with the other tools) when it is missing.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-3}
big_mib=${BIG_MIB:-1024}
read -ra parts <<<"${PARTS:-big tree}"
read -ra rtts <<<"${RTTS:-0 50}"
build="$(realpath -m "${BUILD:-$here/build}")"
bench=$build/bench/bench_sftp_copy
jobs=$build/bench/bench_jobs

log() { echo "$@" >&2; }
wanted() { [[ " ${parts[*]} " == *" $1 "* ]]; }
do_big=
wanted big && ((big_mib > 0)) && do_big=1
do_tree=
wanted tree && do_tree=1

work=$(mktemp -d /tmp/qelto-bench-sftp.XXXXXX)
server_pid=
relay_pid=
cleanup() {
    for pid in $relay_pid $server_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

QELTO_BUILD=$build
source "$here/scripts/common.sh"
qelto_install_missing time curl openssh-client libssh-dev ${do_tree:+lftp} >&2
qelto_unpack_test_server "$build/test-servers" openssh-server usr/sbin/sshd >&2
sshd=$build/test-servers/openssh-server/usr/sbin/sshd
if [[ ! -f $build/CMakeCache.txt ]]; then
    log "configuring $build (Release)"
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
targets=()
[[ -n $do_big ]] && targets+=(--target bench_sftp_copy)
[[ -n $do_tree ]] && targets+=(--target bench_jobs --target qelto_templates)
if [[ -z ${SKIP_BUILD:-} ]] && ((${#targets[@]})) &&
    ! cmake --build "$build" "${targets[@]}" -j2 >"$work/build.log" 2>&1; then
    { [[ -z $do_big || -x $bench ]] && [[ -z $do_tree || -x $jobs ]]; } || { cat "$work/build.log" >&2; exit 1; }
    log "warning: the build failed; timing the programs already built"
fi

# The user's key folder of the programs timed: $HOME/.ssh for the window, given to bench_sftp_copy.
ssh_dir=$work/home/.ssh
mkdir -p "$work/root" "$ssh_dir" "$work/local"
/usr/bin/python3 "$here/tests/fixtures/sshd_server.py" --root "$work/root" --sshd "$sshd" >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
for _ in $(seq 1 200); do
    grep -q '^LISTENING ' "$work/server.out" 2>/dev/null && break
    kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.err" >&2; exit 1; }
    sleep 0.05
done
field() { awk -v tag="$1" -v n="$2" '$1 == tag { print $n }' "$work/server.out"; }
port=$(field LISTENING 2)
user=$(field LOGIN 2)
key=$(field KEY 2)
[[ -n $port ]] || { log "sshd did not start"; cat "$work/server.err" >&2; exit 1; }
cp "$key" "$ssh_dir/id_ed25519"
cp "$key.pub" "$ssh_dir/id_ed25519.pub"
root=$(realpath "$work/root")

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

ratio_get=n/a ratio_put=n/a
if [[ -n $do_big ]]; then
    truncate -s "${big_mib}M" "$root/big"
    bytes=$((big_mib * 1024 * 1024))

    peers=(qelto sftp)
    if curl -V | grep -qw sftp; then
        peers+=(curl)
    else
        log "curl lacks sftp here: comparing with sftp only"
    fi
    ssh_options=(-i "$key" -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR -P "$port")

    # run PEER get|put: one transfer of the big file; the local copy is $work/local/big, the upload's
    # target $root/up.
    run() {
        local peer=$1 way=$2
        case $peer:$way in
        qelto:get) "$bench" get "$port" "$user" "$ssh_dir" "$root/big" "$work/local/big" >/dev/null ;;
        qelto:put) "$bench" put "$port" "$user" "$ssh_dir" "$root/up" "$work/local/big" >/dev/null ;;
        sftp:get) echo "get $root/big $work/local/big" | sftp -q -b - "${ssh_options[@]}" "$user@127.0.0.1" >/dev/null ;;
        sftp:put) echo "put $work/local/big $root/up" | sftp -q -b - "${ssh_options[@]}" "$user@127.0.0.1" >/dev/null ;;
        curl:get) curl -sS -k --key "$key" --pubkey "$key.pub" -u "$user:" -o "$work/local/big" "sftp://127.0.0.1:$port$root/big" ;;
        curl:put) curl -sS -k --key "$key" --pubkey "$key.pub" -u "$user:" -T "$work/local/big" "sftp://127.0.0.1:$port$root/up" ;;
        esac
    }

    # timed PEER get|put: the seconds of one run, checked for the whole file.
    timed() {
        local start end size
        start=$(date +%s.%N)
        run "$1" "$2"
        end=$(date +%s.%N)
        if [[ $2 == get ]]; then size=$(stat -c %s "$work/local/big"); else size=$(stat -c %s "$root/up"); fi
        [[ $size == "$bytes" ]] || { log "$1 $2 moved $size of $bytes bytes"; exit 1; }
        echo "$end - $start" | bc -l
    }

    declare -A seconds
    for way in get put; do
        # The upload's source is the downloaded copy: make it before the first upload.
        [[ $way == put && ! -f $work/local/big ]] && run qelto get
        for _ in $(seq 1 "$runs"); do
            for peer in "${peers[@]}"; do
                seconds[$peer:$way]+="$(timed "$peer" "$way") "
                [[ $way == put ]] && rm -f "$root/up"
            done
        done
    done
    cmp "$root/big" "$work/local/big" || { log "the downloaded file differs"; exit 1; }
    rm -f "$root/big" "$work/local/big"

    declare -A best
    for way in get put; do
        best[$way]=
        for peer in "${peers[@]}"; do
            m=$(tr ' ' '\n' <<<"${seconds[$peer:$way]}" | grep . | median)
            seconds[$peer:$way]=$m
            printf '%-6s %s  %6.2f s  %7.1f MB/s\n' "$peer" "$way" "$m" "$(echo "$bytes / $m / 1000000" | bc -l)"
            if [[ $peer != qelto ]] && { [[ -z ${best[$way]} ]] || (($(echo "$m < ${best[$way]}" | bc -l))); }; then
                best[$way]=$m
            fi
        done
    done
    ratio_get=$(printf '%.2f' "$(echo "${best[get]} / ${seconds[qelto:get]}" | bc -l)")
    ratio_put=$(printf '%.2f' "$(echo "${best[put]} / ${seconds[qelto:put]}" | bc -l)")
fi

ratio_tree=n/a
if [[ -n $do_tree ]]; then
    # The tree is served from the sshd's root; uploads go to $root/put, downloads to $work/get.
    /usr/bin/python3 "$here/bench/make_tree.py" "$root"

    relay=
    start_relay() { # round trip in ms; sets relay to the relay's port
        local relay_log=$work/relay$1.log # a log of its own, never one where an earlier relay's port is still read
        /usr/bin/python3 - "$here/tests/fixtures" "$port" "$1" >"$relay_log" 2>&1 <<'PY' &
import socket, sys
sys.path.insert(0, sys.argv[1])
import fault_relay
target, delay = int(sys.argv[2]), float(sys.argv[3]) / 2000
fault_relay.exit_with_parent()
listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", 0))
listener.listen(16)
print("LISTENING %d" % listener.getsockname()[1], flush=True)
while True:
    client, _ = listener.accept()
    fault_relay.DelayedPipe(client, socket.create_connection(("127.0.0.1", target)), delay).start()
PY
        relay_pid=$!
        for _ in $(seq 1 100); do grep -q '^LISTENING' "$relay_log" && break; sleep 0.1; done
        relay=$(sed -n 's/^LISTENING //p' "$relay_log")
        [[ -n $relay ]] || { log "the relay did not start"; cat "$relay_log" >&2; exit 1; }
    }
    stop_relay() { kill "$relay_pid"; wait "$relay_pid" 2>/dev/null || true; relay_pid=; }

    # The window finds its table templates beside the build; it logs in with the key in $HOME/.ssh only.
    window() { # download|upload folder name target
        local out rc=0
        out="$(cd "$build" && env -u SSH_AUTH_SOCK HOME="$work/home" \
            "$jobs" "$relay" "$@" keep parallel=4 "sftp=$user" 2>"$work/window.err")" || rc=$?
        if ((rc == 0)); then
            sed -n 's/^seconds=//p' <<<"$out"
            return 0
        fi
        log "bench_jobs $* failed ($rc):"
        grep -v '^QStandardPaths\|^This plugin' "$work/window.err" >&2 || true
        return 1
    }
    connect_program="ssh -a -x -i $key -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR"
    source "$here/bench/lftp_timed.sh"
    lftp_run() { # command: its seconds in a session already logged in
        lftp_timed "set sftp:connect-program '$connect_program'; open -u $user, -p $relay sftp://127.0.0.1; cls $root >/dev/null" "$1"
    }
    measure() { # window|lftp down|up: prints seconds
        case $1:$2 in
        window:down) window download "$root" tree "$work/get" ;;
        window:up) window upload "$root" tree "$root/put" ;;
        lftp:down) lftp_run "mirror --parallel=4 $root/tree $work/get/tree" ;;
        lftp:up) lftp_run "mirror -R --parallel=4 $root/tree $root/put/tree" ;;
        esac
    }
    fresh() { # down|up: an empty target
        if [[ $1 == down ]]; then rm -rf "$work/get" && mkdir -p "$work/get"; else rm -rf "$root/put" && mkdir -p "$root/put"; fi
    }
    same() { # down|up
        local copy=$work/get/tree
        [[ $1 == up ]] && copy=$root/put/tree
        diff -r "$root/tree" "$copy" >/dev/null || { log "copy differs: $copy"; exit 1; }
    }

    results=$work/results
    : >"$results"
    log "sshd on port $port; tree round trips ${rtts[*]} ms; $runs runs each, alternating"
    for rtt in "${rtts[@]}"; do
        start_relay "$rtt"
        for i in $(seq 1 "$runs"); do
            for method in window lftp; do
                for dir in down up; do
                    fresh "$dir"
                    rc=0
                    took="$(measure "$method" "$dir")" || rc=$?
                    if ((rc != 0)) && [[ $method == lftp ]]; then
                        # lftp retries nothing here (net:max-retries 1): a passing error of the machine
                        # ends its run, which is taken again once, into an empty target.
                        log "taking that lftp run again"
                        fresh "$dir"
                        rc=0
                        took="$(measure "$method" "$dir")" || rc=$?
                    fi
                    ((rc == 0)) || exit 1
                    log "$(printf '%3d ms run %d: %-6s %-4s %7.2f s' "$rtt" "$i" "$method" "$dir" "$took")"
                    echo "$rtt $dir $method $took" >>"$results"
                    if ((i == 1)); then same "$dir"; fi
                done
            done
        done
        stop_relay
    done
    rm -rf "$root/put" "$work/get"

    /usr/bin/python3 - "$results" "$work/tree_ratio" "${rtts[@]}" <<'PY'
import collections, statistics, sys
times = collections.defaultdict(list)
for line in open(sys.argv[1]):
    rtt, direction, method, seconds = line.split()
    times[(int(rtt), direction, method)].append(float(seconds))
rtts = [int(r) for r in sys.argv[3:]]
print("median seconds (runs) of 100 x 4 KiB in 4 folders + 2 x 8 MiB over SFTP:")
print(" " * 20 + f"{'window N=4':>14s}{'lftp p=4':>14s}{'lftp/window':>14s}")
for direction, name in (("down", "download"), ("up", "upload")):
    for rtt in rtts:
        w = statistics.median(times[(rtt, direction, "window")])
        l = statistics.median(times[(rtt, direction, "lftp")])
        n = len(times[(rtt, direction, "window")])
        print(f"{name:9s} RTT {rtt:3d} ms{w:10.2f} ({n}){l:10.2f} ({n}){l / w:14.2f}")
def both(method):
    return sum(statistics.median(times[(50, d, method)]) for d in ("down", "up"))
with open(sys.argv[2], "w") as out:
    out.write(f"{both('lftp') / both('window'):.2f}\n" if 50 in rtts else "n/a\n")
PY
    ratio_tree=$(cat "$work/tree_ratio")
fi

printf 'sftp_download_vs_best=%s sftp_upload_vs_best=%s sftp_tree_50ms_vs_lftp4=%s\n' "$ratio_get" "$ratio_put" "$ratio_tree"

#!/bin/bash
# Throughput of SftpSession against OpenSSH's sftp client and curl on one local sshd.
#
# Starts OpenSSH's sshd through tests/fixtures/sshd_server.py (unpacked from its package into
# $BUILD/test-servers, as scripts/test does; never installed as a service) on 127.0.0.1 and a free
# port with a temporary root and a key login, makes a 1 GiB file (sparse: the line carries every byte
# all the same) and times, alternating, a download with bench_sftp_copy, `sftp -b` and `curl sftp://`,
# then the same uploads, RUNS times each (default 3). Every time covers the whole program, connect
# and login included. Prints the medians in MB/s and, as its last line:
#   sftp_download_vs_best=<best peer time / ours> sftp_upload_vs_best=<…>
# (1.0 or more: at least as fast as the faster peer). curl is left out when it lacks sftp.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-3}
big_mib=${BIG_MIB:-1024}
build="$(realpath -m "${BUILD:-$here/build}")"
bench=$build/bench/bench_sftp_copy

log() { echo "$@" >&2; }

work=$(mktemp -d /tmp/qelto-bench-sftp.XXXXXX)
server_pid=
cleanup() {
    if [[ -n $server_pid ]]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

QELTO_BUILD=$build
source "$here/scripts/common.sh"
qelto_install_missing time curl openssh-client libssh-dev >&2
qelto_unpack_test_server "$build/test-servers" openssh-server usr/sbin/sshd >&2
sshd=$build/test-servers/openssh-server/usr/sbin/sshd
if [[ ! -f $build/CMakeCache.txt ]]; then
    log "configuring $build (Release)"
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
if ! cmake --build "$build" --target bench_sftp_copy -j2 >"$work/build.log" 2>&1; then
    [[ -x $bench ]] || { cat "$work/build.log" >&2; exit 1; }
    log "warning: rebuilding bench_sftp_copy failed; timing the existing one"
fi

mkdir -p "$work/root" "$work/ssh" "$work/local"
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
cp "$key" "$work/ssh/id_ed25519"
cp "$key.pub" "$work/ssh/id_ed25519.pub"
root=$(realpath "$work/root")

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
    qelto:get) "$bench" get "$port" "$user" "$work/ssh" "$root/big" "$work/local/big" >/dev/null ;;
    qelto:put) "$bench" put "$port" "$user" "$work/ssh" "$root/up" "$work/local/big" >/dev/null ;;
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

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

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
printf 'sftp_download_vs_best=%.2f sftp_upload_vs_best=%.2f\n' \
    "$(echo "${best[get]} / ${seconds[qelto:get]}" | bc -l)" "$(echo "${best[put]} / ${seconds[qelto:put]}" | bc -l)"
